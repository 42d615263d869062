// What a save compares, the same on every system.
#include "SafeSave.h"
#include "platform/Platform.h"

namespace zorvik {

std::size_t SizeOf(std::span<const std::string_view> pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    return size;
}

bool SameBytes(std::string_view bytes, std::span<const std::string_view> pieces)
{
    // Equal totals first: once every piece has matched in turn, no bytes can be left over.
    if (bytes.size() != SizeOf(pieces))
        return false;
    for (const std::string_view piece : pieces) {
        if (!bytes.starts_with(piece))
            return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    platform::Facts first, second;
    // A path whose facts cannot be had is the same as none, so two missing files, or one missing
    // path given twice, give false.
    return platform::FactsAt(a, true, first) == 0 && platform::FactsAt(b, true, second) == 0
        && first.device == second.device && first.id == second.id;
}

} // namespace zorvik
