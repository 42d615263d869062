#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// A caption as a browser shows it: its character references decoded the way an HTML page's
// text has them decoded. Named ones (&nbsp; &amp; &laquo; &mdash; ...: those of HTML 4, with
// &apos; and &numero;), the Latin-1 ones and &amp; &lt; &gt; &quot; also without their ';'
// as browsers take them; numeric ones in decimal and hexadecimal (&#8212; &#x2014;), with
// 128 to 159 read as Windows-1252 and what names no character as U+FFFD. An unknown name or
// a lone '&' stays as written. Text in and out is UTF-8.
std::string DecodeHtmlEntities(std::string_view utf8);

// The numeric reference at the start of text ("&#150;", "&#x2014", ...), as DecodeHtmlEntities
// reads it: the bytes it takes, with its character, or 0 when there is none.
std::size_t NumericReference(std::string_view text, char32_t& character);

} // namespace zorvik
