#include "LineRules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvik {

namespace {

// The scans go sixteen bytes at a time where the processor has SSE2, and eight at a time in
// plain integer arithmetic elsewhere and at a block's end; both are fast at every
// optimisation level, where loops left to the compiler's vectoriser ran ten times slower in
// the build with debug information than in the release build.
using Word = std::uint64_t;
constexpr Word Low7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr Word Ones = 0x0101010101010101ULL;

Word Load(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The top bit of every byte of word that equals c, and no other bit.
Word BytesEqual(Word word, char c)
{
    const Word x = word ^ (Ones * static_cast<unsigned char>(c));
    return ~(((x & Low7) + Low7) | x | Low7);
}

// The index within a word of the first byte that mask (from BytesEqual) marks.
std::size_t FirstMarked(Word mask)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

void DropCarriageReturns(std::string_view bytes, std::string& scratch)
{
    scratch.clear();
    std::copy_if(
        bytes.begin(), bytes.end(), std::back_inserter(scratch), [](char c) { return c != '\r'; });
}

} // namespace

std::size_t FindOddByte(const char* data, std::size_t from, std::size_t end)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const auto load
        = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // The byte after each is loaded too, to tell a CR before an LF.
    for (; i + 16 < end; i += 16) {
        const __m128i v = load(data + i);
        const __m128i lfAfter = _mm_cmpeq_epi8(load(data + i + 1), _mm_set1_epi8('\n'));
        const __m128i strayCr = _mm_andnot_si128(lfAfter, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
        const __m128i odd = _mm_or_si128(strayCr, _mm_cmpeq_epi8(v, _mm_set1_epi8(EndOfText)));
        if (const int mask = _mm_movemask_epi8(odd))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; i + sizeof(Word) < end; i += sizeof(Word)) {
        const Word word = Load(data + i);
        const Word odd = BytesEqual(word, EndOfText)
            | (BytesEqual(word, '\r') & ~BytesEqual(Load(data + i + 1), '\n'));
        if (odd)
            return i + FirstMarked(odd);
    }
    for (; i < end; ++i)
        if (data[i] == EndOfText || (data[i] == '\r' && (i + 1 == end || data[i + 1] != '\n')))
            return i;
    return end;
}

std::size_t FindWordStart(const char* data, std::size_t from, std::size_t to, std::string_view word)
{
    const char first = word.front(), second = word[1], last = word.back();
    const std::size_t lastAt = word.size() - 1;
    std::size_t i = from;
    for (; i + sizeof(Word) <= to; i += sizeof(Word)) {
        const Word hit = BytesEqual(Load(data + i), first) & BytesEqual(Load(data + i + 1), second)
            & BytesEqual(Load(data + i + lastAt), last);
        if (hit)
            return i + FirstMarked(hit);
    }
    for (; i < to; ++i)
        if (data[i] == first && data[i + 1] == second && data[i + lastAt] == last)
            return i;
    return to;
}

bool CleanLine(std::string_view raw, std::string_view& line, std::string& scratch, bool plain)
{
    if (plain) {
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        line = raw;
        return true;
    }
    if (!raw.empty() && raw.front() == EndOfText)
        return false;
    LinePieces pieces;
    line = pieces.Keep(raw, scratch);
    return true;
}

std::string_view LinePieces::Keep(std::string_view piece, std::string& scratch)
{
    if (m_cut)
        return {};
    if (const void* eot = std::memchr(piece.data(), EndOfText, piece.size())) {
        piece = piece.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(eot) - piece.data()));
        m_cut = true;
    }
    // Trimmed in place, so that only a CR inside the piece costs a copy.
    while (!piece.empty() && piece.back() == '\r')
        piece.remove_suffix(1);
    if (!std::memchr(piece.data(), '\r', piece.size()))
        return piece;
    DropCarriageReturns(piece, scratch);
    return scratch;
}

} // namespace zorvik
