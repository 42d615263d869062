#pragma once

#include "TextEncoding.h"

#include <chrono>
#include <string>
#include <string_view>

namespace zorvik {

// A page that loads a menu's script as a page of the site does, inside a <select>, and on a
// choice goes to the entry's link below the site folder. UTF-8; the script is read in its
// own encoding. siteDir is the file system's bytes.
std::string PreviewPage(std::string_view siteDir, MenuEncoding encoding);

// The user's folder for temporary files: TMPDIR, else /tmp.
std::string TemporaryDirectory();

// Writes the preview page and the menu's script (its bytes as a save writes them) into a
// new folder of the user's own below tempDir, nothing into the site; returns the page's
// path. Throws IoError when they cannot be written. The browser may read them at any time
// after, so they stay; those older than a day go at the next preview or start.
// Removes the preview folders of the user's below tempDir older than age, with the files a
// preview writes; a folder that holds anything else stays.
void RemoveOldPreviews(
    const std::string& tempDir, std::chrono::seconds age = std::chrono::hours(24));

std::string WritePreview(const std::string& scriptText, MenuEncoding encoding,
    const std::string& siteDir, const std::string& tempDir);

} // namespace zorvik
