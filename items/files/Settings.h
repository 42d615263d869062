#pragma once

#include "LinkPaths.h"

#include <string>

namespace zorvik {

// The site directory control as the settings see it. The window's directory list box
// implements it; tests give their own.
class SiteDirectory {
public:
    virtual ~SiteDirectory() = default;
    virtual std::string Directory() const = 0;
    // Moves to value as the directory list box does (see EnterDirectory); throws IoError.
    virtual void SetDirectory(const std::string& value) = 0;
};

// The process's current directory (UTF-8, no trailing separator except for the root).
std::string CurrentDirectory();

// What setting a directory list box's folder to value means, from the folder current:
// an empty value, or the folder already shown, changes nothing (returns current); a
// relative value is taken from current (the process's current directory when current is
// empty); a value naming an existing file, or whose last part contains '*' or '?', means the
// folder that holds it. Returns the folder in normal form; the process's current directory
// stays where it is, so that the site folder is one value, held by its owner.
// A folder that does not exist or cannot be searched throws IoError, changing nothing; so
// does, as "Invalid filename", a value holding a NUL byte or longer than any path can be.
std::string EnterDirectory(const std::string& current, const std::string& value);

// ProgramDir + "Options.ini", with a separator between unless ProgramDir ends with one.
std::string SettingsPath(const std::string& programDir, char sep = NativeSeparator);

// When programDir's Options.ini belongs to another user (neither the user nor root, the file or
// a link in its place) and others may write programDir, as in a shared temporary folder: what
// the user is to hear, that the settings are neither read from it nor saved into it. Then
// LoadSettings and SaveSettings leave it alone. "" otherwise.
std::string ForeignSettingsNote(const std::string& programDir);

// The value is Windows-1251 in the file and UTF-8 towards site; a line that begins with a
// UTF-8 byte-order mark holds the folder's bytes as they are.
// Records and returns the program directory (the current directory), then applies every
// "LocalHomeDir" line of its Options.ini, in file order, as EnterDirectory does, each from
// where the one before left (the first from the folder site shows); site is told only the
// folder they end in, once. A missing
// file is no error; an IoError from the file or from a line stops reading and propagates,
// site then told the folder the lines before it reached.
// When it propagates, the program directory is not returned: a caller that must keep it
// through a failed read (to save the settings at close) takes CurrentDirectory() itself
// and calls the overload below.
std::string LoadSettings(SiteDirectory& site);

// Applies programDir's Options.ini to site, as above, without taking the directory. Returns
// what the user is to hear when the file's lines ended before its end (EarlyEndNote), else "".
std::string LoadSettings(const std::string& programDir, SiteDirectory& site);

// Writes "LocalHomeDir=" + the site directory into programDir's Options.ini (SafeSave, through
// none but the user's own symbolic links): in Windows-1251 where it holds the name, else
// after a UTF-8 byte-order mark as the name's bytes. A lock someone else keeps on the file
// fails it as IoError::FileBusy after about a second.
void SaveSettings(const std::string& programDir, const SiteDirectory& site);

} // namespace zorvik
