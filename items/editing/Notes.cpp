/*
 * Builds the Russian sentences shown to the user from the counts, names and characters passed in.
 * Nothing is checked or remembered here: several sentences also state what became of the menu, so
 * a caller has to pick the one that matches what it really did.
 */
#include "Notes.h"

#include "ItemTables.h"

#include <vector>

namespace zorvik::notes {

namespace {

// A count with its thousands apart, as Russian writes them: 12 345 678.
std::string Grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    // Working from the right keeps the positions still to come valid: 12345678 gets a space at 5,
    // then at 2. The space is a no-break one, so a line does not end inside the number.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, "\u00A0");
    return digits;
}

} // namespace

std::string ShortenedInTheMiddle(std::string_view utf8, std::size_t characters)
{
    // The byte where each character starts, and the end.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < utf8.size(); ++at)
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80)
            starts.push_back(at);
    if (starts.size() <= characters)
        return std::string(utf8);
    // One character goes to the ellipsis. For 60, kept is 59, head 23 and tail 36.
    const std::size_t kept = characters > 0 ? characters - 1 : 0;
    const std::size_t head = kept * 2 / 5;
    const std::size_t tail = kept - head;
    return std::string(utf8.substr(0, starts[head])) + "\u2026"
        + std::string(utf8.substr(starts[starts.size() - tail]));
}

std::string LongCaption(std::size_t bytes)
{
    return "Название из " + Grouped(bytes)
        + " знаков слишком длинное для правки: показано его начало. Оно хранится и сохраняется "
          "целиком.";
}

std::string OutsideSite()
{
    return "Файл лежит вне локального каталога сайта: ссылка не изменена.";
}

std::string OutOfMemory()
{
    return "Не хватило памяти, чтобы прочитать файл; список остался прежним.";
}

std::string FileItemsLeftOut(int leftOut)
{
    const std::string most = std::to_string(MaxItems);
    return "В файле больше " + most + " элементов: показаны первые " + most + ", не вошло "
        + std::to_string(leftOut) + ".";
}

std::string PasteLeftOut(int pasted, int leftOut)
{
    return "В меню не больше " + std::to_string(MaxItems) + " элементов: вставлено "
        + std::to_string(pasted) + ", не вошло " + std::to_string(leftOut) + ".";
}

std::string EncodingRefused(const Unwritable& refused, std::string_view caption)
{
    // The number is written as given, and the caption is cut so that a long one does not fill the
    // message.
    return "Меню нельзя записать в Windows-1251: в элементе " + std::to_string(refused.number)
        + " («" + ShortenedInTheMiddle(caption, 60) + "») есть знак "
        + DescribeCharacter(refused.character)
        + ", которого в этой кодировке нет. Кодировка осталась прежней.";
}

std::string AllLinksFound(std::string_view unchecked)
{
    std::string note = "Все ссылки указывают на существующие файлы.";
    // Appended as it comes after a space, so it has to be a sentence of its own.
    if (!unchecked.empty())
        note.append(" ").append(unchecked);
    return note;
}

std::string NoSelectOnPage()
{
    return "На странице нет выпадающего списка (<select>): меню осталось прежним.";
}

std::string ImportLeftOut(int leftOut)
{
    const std::string most = std::to_string(MaxItems);
    return "В списке больше " + most + " элементов: взяты первые " + most + ", не вошло "
        + std::to_string(leftOut) + ".";
}

std::string NoUnlistedPages()
{
    return "На все страницы сайта ведут элементы меню.";
}

std::string PageRefused(std::string_view path, char32_t character)
{
    // Says that nothing was added, so it fits only when one refused page stops the whole addition.
    return "Страницу «" + std::string(path) + "» нельзя добавить: знак "
        + DescribeCharacter(character)
        + " нельзя записать в Windows-1251. Ничего не добавлено; его сохранит Кодировка → "
          "UTF-8 (меню «Файл»).";
}

std::string PagesLeftOut(int leftOut)
{
    // With the number after a colon, the Russian noun keeps one form for any count.
    return "В меню не больше " + std::to_string(MaxItems)
        + " элементов: не вошло страниц: " + std::to_string(leftOut) + ".";
}

std::string BrowserFailed()
{
    return "Не удалось открыть страницу просмотра в браузере.";
}

} // namespace zorvik::notes
