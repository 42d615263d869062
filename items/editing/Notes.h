#pragma once

#include "TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>

// The sentences a window tells the user in a message or a line, made from what a command
// answered, so that every window says the same words. UTF-8.
namespace zorvik::notes {

// The text, at most characters long: its beginning and its end around an ellipsis.
std::string ShortenedInTheMiddle(std::string_view utf8, std::size_t characters);

// The tooltip of a caption field showing only the beginning of a caption of bytes bytes.
std::string LongCaption(std::size_t bytes);
// The link picker's file lies outside the site folder.
std::string OutsideSite();
// A file was too large to read into memory.
std::string OutOfMemory();
// A file held more items than a menu: leftOut of them were not read.
std::string FileItemsLeftOut(int leftOut);
// A paste of pasted items left out leftOut.
std::string PasteLeftOut(int pasted, int leftOut);
// The menu cannot be written in Windows-1251: item refused (its caption as the list shows it)
// has a character that encoding lacks.
std::string EncodingRefused(const Unwritable& refused, std::string_view caption);
// Every link names a file that is there; unchecked says which were not looked at.
std::string AllLinksFound(std::string_view unchecked);
// A page holds no drop-down to import.
std::string NoSelectOnPage();
// An imported drop-down held more options than a menu: leftOut were not taken.
std::string ImportLeftOut(int leftOut);
// Every page of the site is linked from the menu.
std::string NoUnlistedPages();
// The page at path (as shown) has a character a Windows-1251 menu cannot hold.
std::string PageRefused(std::string_view path, char32_t character);
// The menu had no room for leftOut of the pages.
std::string PagesLeftOut(int leftOut);
// The system's browser would not open the preview.
std::string BrowserFailed();

} // namespace zorvik::notes
