#pragma once

#include "FileHandle.h"

#include <string>

namespace zorvik {

// A window's place among the program's windows open at once, so that a second one opens
// beside the first rather than exactly over it: the first free of Slots places, each a file
// the window keeps locked while it is open. The lock goes with the process however it ends,
// so a window that crashed leaves its place free.
class WindowSlot {
public:
    static constexpr int Slots = 8;

    // $XDG_RUNTIME_DIR/zorvik-windows, else the user's data folder's zorvik/windows.
    static std::string DefaultFolder();

    // Takes the first free place in folder (made private if missing). The first place when
    // the folder is missing, may not be trusted, or every place is taken.
    explicit WindowSlot(const std::string& folder = DefaultFolder());

    // 0 for the first window, 1 for a second one open at the same time, and so on.
    int Index() const { return m_index; }

private:
    FileHandle m_file;
    int m_index = 0;
};

} // namespace zorvik
