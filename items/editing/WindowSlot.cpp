#include "WindowSlot.h"

#include "KeptMenus.h"
#include "platform/Platform.h"

#include <exception>
#include <optional>

namespace zorvik {

std::string WindowSlot::DefaultFolder()
{
    if (const std::string runtime = platform::RuntimeFolder(); !runtime.empty())
        return runtime + "/zorvik-windows";
    // Beside the kept menus: the user's own data folder.
    std::string folder = KeptMenus::DefaultFolder();
    return folder.substr(0, folder.rfind('/')) + "/windows";
}

WindowSlot::WindowSlot(const std::string& folder)
{
    // Another user's folder, or one others may write, could hold a lock on every place.
    std::optional<platform::PrivateFolder> places;
    try {
        places = platform::PrivateFolder::Open(folder, true);
    } catch (...) {
        return;
    }
    for (int index = 0; index < Slots; ++index) {
        if (FileHandle file = places->LockFile("slot-" + std::to_string(index))) {
            m_file = std::move(file);
            m_index = index;
            return;
        }
    }
}

} // namespace zorvik
