/*
 * Formats the trailer that closes a kept copy, and later judges from copy and file whether the old
 * bytes are still needed. ReadTrailer must come first: the sizes it returns tell TornBySave where
 * the old bytes end and the new ones begin in the copy. Both read through ReadExactly, and any
 * failed read counts as no copy or not torn. Nothing here writes, locks or keeps state between
 * calls.
 */
#include "KeptCopy.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string_view>

namespace zorvik::keptcopy {

namespace {

constexpr std::string_view Prefix = ".zorvik-old-";
constexpr std::string_view Mark = "zorvik-kept-copy";
// A line end, the mark, four numbers of sixteen hexadecimal digits after a space each, and a
// line end.
constexpr std::size_t TrailerSize = 1 + Mark.size() + 4 * 17 + 1;

} // namespace

std::string Name(std::uint64_t device, std::uint64_t id)
{
    // Two numbers of at most sixteen digits, the dash and the end byte take 34 bytes, so the name
    // is never cut.
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "%" PRIx64 "-%" PRIx64, device, id);
    return std::string(Prefix) + numbers;
}

std::string Trailer(
    std::uint64_t device, std::uint64_t id, std::uint64_t oldSize, std::uint64_t newSize)
{
    char text[TrailerSize + 1];
    std::snprintf(text, sizeof text,
        "\n%.*s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n",
        static_cast<int>(Mark.size()), Mark.data(), oldSize, newSize, device, id);
    return text;
}

bool ReadExactly(const FileHandle& file, char* to, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        int err = 0;
        const std::int64_t n = platform::ReadAt(file, to, size, offset, err);
        // A short read goes round again for the rest; the end of the file and an error both end it
        // here, the error code dropped.
        if (n <= 0)
            return false;
        to += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::optional<Sizes> ReadTrailer(const FileHandle& copy, std::uint64_t device, std::uint64_t id)
{
    platform::Facts facts;
    if (platform::FactsOf(copy, facts) != 0 || facts.kind != platform::Kind::Regular
        || facts.size < TrailerSize)
        return std::nullopt;
    // The spare zero byte ends the text for sscanf.
    char trailer[TrailerSize + 1] {};
    if (!ReadExactly(copy, trailer, TrailerSize, facts.size - TrailerSize))
        return std::nullopt;
    const std::string expectedStart = "\n" + std::string(Mark) + " ";
    Sizes sizes;
    std::uint64_t copyDevice = 0, copyId = 0;
    // Each size is held to the copy's own before they are added, so that huge numbers cannot wrap
    // round to a match. Old 100 and new 150 need a copy of 100 + 150 + 86 = 336 bytes.
    if (std::string_view(trailer, expectedStart.size()) != expectedStart
        || std::sscanf(trailer + expectedStart.size(),
               "%16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %16" SCNx64, &sizes.old, &sizes.incoming,
               &copyDevice, &copyId)
            != 4
        // Read back as written, so that no other spelling of the numbers passes.
        || Trailer(device, id, sizes.old, sizes.incoming) != std::string_view(trailer, TrailerSize)
        || sizes.old > facts.size || sizes.incoming > facts.size
        || sizes.old + sizes.incoming + TrailerSize != facts.size)
        return std::nullopt;
    return sizes;
}

bool TornBySave(const FileHandle& file, const FileHandle& copy, Sizes sizes)
{
    platform::Facts facts;
    if (platform::FactsOf(file, facts) != 0)
        return false;
    const std::uint64_t size = facts.size;
    const std::uint64_t oldSize = sizes.old, newSize = sizes.incoming;
    if (size != oldSize && size != newSize && size != std::max(oldSize, newSize))
        return false;
    constexpr std::size_t Block = 64 * 1024;
    const auto buffers = std::make_unique_for_overwrite<char[]>(3 * Block);
    char* const now = buffers.get();
    char* const before = now + Block;
    char* const after = before + Block;
    // Starts false when the size is not the new one: a file of 150 bytes whose new content is 100
    // is still torn, even if its first 100 bytes are all new.
    bool wholeNew = size == newSize;
    for (std::uint64_t at = 0; at < size; at += Block) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(Block, size - at));
        // Zero once the block lies past the old end; ReadExactly then succeeds without reading.
        const auto oldLength = static_cast<std::size_t>(
            at < oldSize ? std::min<std::uint64_t>(length, oldSize - at) : 0);
        const auto newLength = static_cast<std::size_t>(
            at < newSize ? std::min<std::uint64_t>(length, newSize - at) : 0);
        if (!ReadExactly(file, now, length, at) || !ReadExactly(copy, before, oldLength, at)
            || !ReadExactly(copy, after, newLength, oldSize + at))
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            const bool isNew = i < newLength && now[i] == after[i];
            wholeNew = wholeNew && isNew;
            // With old 100 and new 150, byte 120 must be the new one or zero; anything else was
            // written by someone since, and the old bytes must not replace it.
            if (!isNew && now[i] != (i < oldLength ? before[i] : '\0'))
                return false;
        }
    }
    return !wholeNew;
}

} // namespace zorvik::keptcopy
