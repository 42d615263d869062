#include "HtmlEntities.h"

#include <gtest/gtest.h>

#include <string>

using namespace zorvik;

TEST(HtmlEntities, CaptionsReadAsABrowserShowsThem)
{
    const struct {
        std::string written;
        std::string shown;
    } cases[] = {
        { "", "" },
        { "Новости", "Новости" },
        { "&nbsp;&nbsp;Архив", "\u00A0\u00A0Архив" },
        { "Tom &amp; Jerry", "Tom & Jerry" },
        { "&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'" },
        { "&laquo;Цитата&raquo; &mdash; &ndash; &copy; &hellip; &euro; &numero;5",
            "«Цитата» — – © … € №5" },
        { "&Omega;&omega;&sigmaf;&Sigma;", "ΩωςΣ" },
        { "&#8212; &#x2014; &#X2014; &#169;", "— — — ©" },
        // Without their ';', the names that browsers take so, and numbers.
        { "&nbsp Архив &ampx &copy2024 &#8212x", "\u00A0 Архив &x ©2024 —x" },
        { "&notin; &notin &noti", "∉ ¬in ¬i" },
        // What is no reference stays as written.
        { "&mdash &unknown; & &; &# &#x; &#;", "&mdash &unknown; & &; &# &#x; &#;" },
        { "&Amp; &NBSP;", "&Amp; &NBSP;" },
        { "a&&amp;b", "a&&b" },
        { "&amp;nbsp;", "&nbsp;" },
        // Numbers that name no character, and those that browsers read as Windows-1252.
        { "&#0;&#xD800;&#1114112;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "&#150;&#151;&#128;&#x81;", "–—€\u0081" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(c.written), c.shown) << c.written;

    // A long run of letters after '&' costs no more than a short one.
    const std::string letters = "&" + std::string(1 << 20, 'a') + ";";
    EXPECT_EQ(DecodeHtmlEntities(letters), letters);
}
