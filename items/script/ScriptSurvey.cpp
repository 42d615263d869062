#include "ScriptSurvey.h"

#include "DropdownScript.h"
#include "IoError.h"
#include "LineReader.h"
#include "LineRules.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvik {

namespace {

constexpr std::string_view Blank = " \t\v\f";

const char* Find(const char* from, const char* end, char byte)
{
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

} // namespace

bool ScriptSurveyor::Feed(std::string_view bytes)
{
    if (m_ended)
        return false;
    if (!m_started) {
        const std::size_t take = std::min(Utf8ByteOrderMark.size() - m_head.size(), bytes.size());
        m_head.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_head.size() < Utf8ByteOrderMark.size())
            return true;
        Start();
    }
    Process(bytes);
    return !m_ended;
}

void ScriptSurveyor::Start()
{
    m_started = true;
    if (m_head == Utf8ByteOrderMark) {
        m_survey.byteOrderMark = true;
        // The mark is a byte of the first line, though no text: a 1A after it cuts the
        // line rather than ending the input.
        m_lineStart = false;
        m_utf8.Feed(m_head);
    } else {
        Process(m_head);
    }
    m_head.clear();
}

void ScriptSurveyor::Process(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end && !m_ended) {
        if (m_lineStart)
            p = PlainLines(p, end);
        if (p < end)
            p = LineStep(p, end);
    }
}

// One line, or the part of it that the bytes hold, by the line rules. Returns where the
// next step begins.
const char* ScriptSurveyor::LineStep(const char* p, const char* end)
{
    if (m_lineStart && *p == EndOfText) {
        m_ended = true;
        return p;
    }
    const char* const from = p;
    const char* lf = Find(p, end, '\n');
    const char* pieceEnd = lf ? lf : end;
    if (!m_pieces.Cut())
        LinePiece(m_pieces.Keep({ p, static_cast<std::size_t>(pieceEnd - p) }, m_scratch));
    m_lineStart = false;
    if (lf)
        EndLine();
    p = lf ? lf + 1 : end;
    // Validity is a property of the file's bytes up to the input's end, line ends and cut
    // tails included.
    m_utf8.Feed({ from, static_cast<std::size_t>(p - from) });
    return p;
}

namespace {

// Facts about 64 bytes, one bit per byte.
struct ChunkBits {
    std::uint64_t lf = 0; // line feeds
    std::uint64_t text = 0; // neither blank nor a line-end byte
    std::uint64_t word = 0; // where the item word may begin: its first two bytes
    bool high = false; // a byte of 0x80 or above
};

#if !defined(__SSE2__)
bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bits one byte at a time, where the processor has no SSE2. p[0..64] must be readable:
// byte 64 tells whether an 'o' at 63 begins the word.
ChunkBits ChunkBitsOneByOne(const char* p)
{
    ChunkBits bits;
    for (int k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        const std::uint64_t bit = std::uint64_t { 1 } << k;
        bits.lf |= c == '\n' ? bit : 0;
        bits.text |= IsBlank(c) ? 0 : bit;
        bits.word |= (c == ItemWord[0] && p[k + 1] == ItemWord[1]) ? bit : 0;
        bits.high = bits.high || c >= 0x80;
    }
    return bits;
}
#endif

ChunkBits ChunkBitsAt(const char* p)
{
#if defined(__SSE2__)
    // A menu of megabytes is mostly lines that are no items; looking at them sixteen bytes
    // at a time keeps this second pass over the file well below the item reader's own time.
    const auto mask = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
    };
    const auto load
        = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    ChunkBits bits;
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i v = load(p + 16 * i);
        const __m128i after = load(p + 16 * i + 1);
        const __m128i isLf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        // Tab, LF, VT, FF and CR are 9 to 13.
        const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
        const __m128i blank = _mm_or_si128(inRange, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        const __m128i word = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(ItemWord[0])),
            _mm_cmpeq_epi8(after, _mm_set1_epi8(ItemWord[1])));
        const int shift = 16 * i;
        bits.lf |= mask(isLf) << shift;
        bits.text |= (~mask(blank) & 0xFFFF) << shift;
        bits.word |= mask(word) << shift;
        any = _mm_or_si128(any, v);
    }
    bits.high = mask(any) != 0;
    return bits;
#else
    return ChunkBitsOneByOne(p);
#endif
}

} // namespace

namespace {

// Of the lines in a chunk whose bytes so far hold none of marks, how many get one in it: the
// lines are told by their first mark. lf are the line feeds; open tells that the line under
// way at the chunk's start holds no mark yet. Counting by additions, with no loop over the
// lines, keeps this cheap for files of short lines.
int LinesMarked(std::uint64_t marks, std::uint64_t lf, bool open)
{
    // A carry let in at each line's start runs up through the bytes that are neither mark
    // nor line feed and stops on the first that is: a mark, or the line's own end.
    const std::uint64_t plain = ~marks & ~lf;
    const std::uint64_t starts = (lf << 1) | (open ? 1 : 0);
    const std::uint64_t stops = (plain + starts) & ~plain;
    // Counted by halves and quarters: without a CPU flag for it, std::popcount is a call.
    std::uint64_t n = stops & marks;
    n = n - ((n >> 1) & 0x5555555555555555ULL);
    n = (n & 0x3333333333333333ULL) + ((n >> 2) & 0x3333333333333333ULL);
    n = (n + (n >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((n * 0x0101010101010101ULL) >> 56);
}

// Whether the line under way at the chunk's end holds a mark, given whether it did at the
// chunk's start.
bool LastLineMarked(std::uint64_t marks, std::uint64_t lf, bool before)
{
    if (lf == 0)
        return before || marks != 0;
    const int last = 63 - std::countl_zero(lf);
    return last < 63 && (marks >> (last + 1)) != 0;
}

} // namespace

// Counts the whole lines from p, which starts a line, as far as none of them needs more of
// the line rules than dropping the CR of a CR LF. Returns the start of the first line not
// counted.
const char* ScriptSurveyor::PlainLines(const char* p, const char* end)
{
    const char* next = p; // just past the last line feed counted
    // Lines are counted where their first text byte, or their first item word, is seen.
    std::int64_t textLines = 0, itemLines = 0;
    bool text = false, item = false; // about the line under way
    const char* high = nullptr; // the first chunk with a byte of 0x80 or above
    // Only the lines that end before the first byte that needs the full rules: its line takes
    // them, in LineStep.
    const char* const odd = p + FindOddByte(p, 0, static_cast<std::size_t>(end - p));
    // The item word's candidates are checked in full, which may look 4 bytes past byte 64.
    while (end - p > 64 + static_cast<std::ptrdiff_t>(ItemWord.size())) {
        ChunkBits bits = ChunkBitsAt(p);
        const bool oddHere = odd - p < 64;
        if (oddHere)
            bits.lf &= (std::uint64_t { 1 } << (odd - p)) - 1;
        std::uint64_t items = 0;
        for (std::uint64_t word = bits.word; word; word &= word - 1) {
            const int k = std::countr_zero(word);
            if (std::string_view(p + k, ItemWord.size()) == ItemWord)
                items |= std::uint64_t { 1 } << k;
        }
        textLines += LinesMarked(bits.text, bits.lf, !text);
        text = LastLineMarked(bits.text, bits.lf, text);
        // Most chunks hold no item and end no item line.
        if (items || item) {
            itemLines += LinesMarked(items, bits.lf, !item);
            item = LastLineMarked(items, bits.lf, item);
        }
        if (bits.lf)
            next = p + (64 - std::countl_zero(bits.lf));
        if (bits.high && !high)
            high = p;
        if (oddHere)
            break;
        p += 64;
    }
    // The line under way is left whole to the full rules, which count it again.
    textLines -= text ? 1 : 0;
    itemLines -= item ? 1 : 0;
    // Every item line holds text: the item word.
    m_survey.skippedLines += static_cast<std::uint64_t>(textLines - itemLines);
    // Only the lines counted are fed, and from where the first high byte may be: ASCII does
    // not change the validator's state between sequences, and a line begins between them.
    if (high && high < next)
        m_utf8.Feed({ high, static_cast<std::size_t>(next - high) });
    return next;
}

// A piece of the line under way as the rules leave it.
void ScriptSurveyor::LinePiece(std::string_view piece)
{
    if (m_text && m_item)
        return;
    if (!m_text && piece.find_first_not_of(Blank) != std::string_view::npos)
        m_text = true;
    if (m_item)
        return;
    if (!m_tail.empty()) {
        std::string joined = m_tail;
        joined.append(piece.substr(0, ItemWord.size() - 1));
        m_item = joined.find(ItemWord) != std::string::npos;
    }
    if (!m_item)
        m_item = piece.find(ItemWord) != std::string_view::npos;
    if (!m_item) {
        m_tail += piece.substr(piece.size() - std::min(piece.size(), ItemWord.size() - 1));
        m_tail.erase(0, m_tail.size() - std::min(m_tail.size(), ItemWord.size() - 1));
    }
}

void ScriptSurveyor::EndLine()
{
    if (m_text && !m_item)
        ++m_survey.skippedLines;
    m_lineStart = true;
    m_pieces.Restart();
    m_text = m_item = false;
    m_tail.clear();
}

ScriptSurvey ScriptSurveyor::Finish()
{
    if (!m_started)
        Start();
    // A last line without a line feed is still a line.
    if (!m_ended && !m_lineStart)
        EndLine();
    m_utf8.End();
    if (m_survey.byteOrderMark || (m_utf8.Valid() && m_utf8.HasNonAscii()))
        m_survey.encoding = MenuEncoding::Utf8;
    return m_survey;
}

ScriptSurvey SurveyScript(std::string_view bytes)
{
    ScriptSurveyor surveyor;
    surveyor.Feed(bytes);
    return surveyor.Finish();
}

std::string SkippedLinesNote(std::uint64_t skippedLines)
{
    if (skippedLines == 0)
        return {};
    return "Пропущено строк, которые не являются элементами меню: " + std::to_string(skippedLines)
        + ". При сохранении файла их не будет.";
}

ScriptSurvey SurveyScriptFile(
    const FileHandle& file, const std::string& path, const SurveyProgress& progress)
{
    platform::Facts facts;
    if (const int err = platform::FactsOf(file, facts); err != 0)
        throw IoError::FromErrno(err, path);
    const std::uint64_t size = facts.size;

    // A small file gets a buffer of about its own size (a byte more, to see its end in one
    // read) rather than a quarter of a megabyte for every read of a short menu; one that grows
    // meanwhile is still read whole, a block at a time.
    const auto block = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(size + 1, std::uint64_t { 4096 }, std::uint64_t { 256 * 1024 }));
    // Not zeroed: every byte looked at has been read into it first.
    const auto buffer = std::make_unique_for_overwrite<char[]>(block);
    ScriptSurveyor surveyor;
    std::uint64_t done = 0, told = 0;
    for (;;) {
        int err = 0;
        const std::int64_t got = platform::ReadAt(file, buffer.get(), block, done, err);
        if (got < 0)
            throw IoError::FromErrno(err, path);
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
        const bool more = surveyor.Feed({ buffer.get(), static_cast<std::size_t>(got) });
        if (progress && done - told >= LineReader::ProgressStep) {
            told = done;
            progress(done, size);
        }
        if (!more)
            break;
    }
    if (progress)
        progress(std::max(done, size), std::max(done, size));
    return surveyor.Finish();
}

} // namespace zorvik
