// The sentences both windows show: what they cut and how they write numbers.
#include "Notes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace zorvik;

TEST(Notes, ACaptionIsShortenedInItsMiddleByCharactersNotBytes)
{
    // The ellipsis counts towards the limit and the tail gets the odd character: 7 characters cut
    // to 6 leave 5, shown as 2 and 3; 6 emoji cut to 4 leave 3, shown as 1 and 2.
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        { "abcdef", 6, "abcdef" },
        { "abcdefg", 6, "ab…efg" },
        { "абвгдеж", 6, "аб…деж" },
        { "😀😀😀😀😀😀", 4, "😀…😀😀" },
        { "", 0, "" },
    };
    for (const auto& [text, characters, shown] : cases)
        EXPECT_EQ(notes::ShortenedInTheMiddle(text, characters), shown) << text;

    // The 205-character element must come out shortened with both its ends still showing.
    const std::string refusal
        = notes::EncodingRefused({ 7, U'☕' }, std::string(200, 'x') + "конец");
    EXPECT_NE(refusal.find("в элементе 7 («xxx"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("…"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("конец») есть знак"), std::string::npos) << refusal;
}

TEST(Notes, LargeCountsAreWrittenInGroupsOfThree)
{
    // Groups are joined by a no-break space, U+00A0, so an ordinary space would fail here.
    EXPECT_TRUE(notes::LongCaption(20001).starts_with("Название из 20\u00A0001 знаков"));
    EXPECT_NE(
        notes::LongCaption(268435456).find("268\u00A0435\u00A0456 знаков"), std::string::npos);
}
