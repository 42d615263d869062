#include "DropdownScript.h"

#include "LineReader.h"
#include "SafeSave.h"
#include "ScriptSurvey.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

namespace zorvik {

namespace {

constexpr std::string_view LineStart = "document.writeln('<option ";
static_assert(LineStart.find(ItemStart) != std::string_view::npos);
constexpr std::string_view SelectedPiece = "selected ";
constexpr std::string_view ValuePiece = "value=\"";
constexpr std::string_view LineEnd = "</option>');";

// Undoes exactly the escapes a save writes (\' \\ \r \n, and \x with two small hexadecimal
// digits for the other control characters); any other backslash stays: a file edited by hand
// may hold a lone backslash (a Windows path in a caption, say), and that text must come back
// as the author wrote it. Which backslashes stood alone is noted, so that a save can write
// them so again. Takes the text in pieces, as a long line comes.
class Unescaper {
public:
    explicit Unescaper(std::string& out)
        : m_out(out)
    {
    }

    void Put(std::string_view text)
    {
        std::size_t from = 0;
        // An escape begun at the end of the pieces before, told from the start of this one.
        if (!m_pending.empty()) {
            const std::size_t had = m_pending.size();
            std::string joint = m_pending + std::string(text.substr(0, Longest - had));
            const std::size_t used = Escape(joint, false);
            if (used == 0) {
                m_pending = std::move(joint);
                return;
            }
            m_pending.clear();
            // A backslash that escaped nothing: what followed it is looked at again.
            if (used < had) {
                Put(std::string_view(joint).substr(used, had - used));
                Put(text);
                return;
            }
            from = used - had;
        }
        while (from < text.size()) {
            const std::size_t at = text.find('\\', from);
            m_out.append(text.substr(from, at - from));
            if (at == std::string_view::npos)
                return;
            const std::size_t used = Escape(text.substr(at), false);
            if (used == 0) {
                m_pending = text.substr(at);
                return;
            }
            from = at + used;
        }
    }

    void Finish()
    {
        while (!m_pending.empty()) {
            const std::string pending = std::move(m_pending);
            m_pending.clear();
            const std::size_t used = Escape(pending, true);
            Put(std::string_view(pending).substr(used));
        }
    }

    // Whether the text held a backslash, and which of them stood alone.
    bool backslashes = false;
    LoneBackslashes::Ordinals alone;

private:
    // The longest escape undone, \x and two digits.
    static constexpr std::size_t Longest = 4;

    // Takes the backslash at the start of text with what it escapes, and tells how many bytes
    // that was; 0 when more of the text is needed to tell, unless last.
    std::size_t Escape(std::string_view text, bool last)
    {
        if (text.size() < 2) {
            if (!last)
                return 0;
            // One at the very end is doubled on saving: alone, it would escape the quote or
            // the tag that closes the text.
            Backslash(false);
            return 1;
        }
        switch (text[1]) {
        case '\'':
            m_out.push_back('\'');
            return 2;
        case '\\':
            Backslash(false);
            return 2;
        case 'r':
            m_out.push_back('\r');
            return 2;
        case 'n':
            m_out.push_back('\n');
            return 2;
        case 'x':
            if (text.size() < Longest && !last)
                return 0;
            if (const auto value = HexEscapeValue(text.substr(2, 2))) {
                m_out.push_back(static_cast<char>(*value));
                return Longest;
            }
            break;
        default:
            break;
        }
        Backslash(true);
        return 1;
    }

    void Backslash(bool lone)
    {
        backslashes = true;
        // Past four thousand million of them in one text, the rest are written doubled.
        if (m_count == ~std::uint32_t(0))
            lone = false;
        if (lone)
            alone.push_back(m_count);
        m_count += m_count == ~std::uint32_t(0) ? 0 : 1;
        m_out.push_back('\\');
    }

    std::string& m_out;
    // Backslashes put out so far.
    std::uint32_t m_count = 0;
    // The end of the text so far from a backslash whose meaning what follows tells.
    std::string m_pending;
};

// The character references a save writes, or a hand-written file may hold where the reader
// has always undone them: a reference whose character would otherwise end the text or mark it.
struct Reference {
    std::string_view written;
    std::string_view meant;
    // In any mix of letter case, as the reader has always taken &quot; in a caption.
    bool anyCase = false;
    // Only after an 's': the 'e' of "selected".
    bool afterS = false;
};

constexpr Reference CaptionReferences[] = {
    { "&quot;", "\"", true, false },
    { "&#101;lected", "elected", false, true },
};
constexpr Reference LinkReferences[] = {
    { "&quot;", "\"", false, false },
    { "&gt;", ">", false, false },
    { "&#101;lected", "elected", false, true },
};
constexpr std::size_t LongestReference = 12;

// Replaces the references of a text by what they stand for and hands the text on. Takes the
// text in pieces, as a long line comes.
class References {
public:
    References(Unescaper& next, std::span<const Reference> references)
        : m_next(next)
        , m_references(references)
    {
    }

    void Put(std::string_view text)
    {
        // A reference begun in the pieces before: completed from this one, or the "&" stands
        // and what followed it is looked at again.
        if (!m_carry.empty()) {
            const std::string carried = std::move(m_carry);
            m_carry.clear();
            const std::string joint = carried + std::string(text.substr(0, LongestReference));
            const Match match = At(joint);
            if (match.reference) {
                Emit(match.reference->meant);
                text.remove_prefix(match.reference->written.size() - carried.size());
            } else if (match.partial && joint.size() == carried.size() + text.size()) {
                m_carry = joint;
                return;
            } else {
                Emit("&");
                Put(std::string_view(carried).substr(1));
            }
        }
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t at = text.find('&', from);
            Emit(text.substr(from, at - from));
            if (at == std::string_view::npos)
                return;
            const Match match = At(text.substr(at));
            if (match.reference) {
                Emit(match.reference->meant);
                from = at + match.reference->written.size();
            } else if (match.partial) {
                m_carry = text.substr(at);
                return;
            } else {
                Emit("&");
                from = at + 1;
            }
        }
    }

    void Finish()
    {
        while (!m_carry.empty()) {
            const std::string carried = std::move(m_carry);
            m_carry.clear();
            Emit("&");
            Put(std::string_view(carried).substr(1));
        }
        m_next.Finish();
    }

private:
    struct Match {
        const Reference* reference = nullptr;
        // The text ends inside what may be a reference.
        bool partial = false;
    };

    Match At(std::string_view text) const
    {
        Match match;
        for (const Reference& reference : m_references) {
            if (reference.afterS && m_last != 's')
                continue;
            const std::size_t size = std::min(text.size(), reference.written.size());
            bool same = true;
            for (std::size_t k = 0; k < size && same; ++k) {
                char c = text[k];
                if (reference.anyCase && c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                same = c == reference.written[k];
            }
            if (!same)
                continue;
            if (size == reference.written.size())
                return { &reference, false };
            match.partial = true;
        }
        return match;
    }

    void Emit(std::string_view text)
    {
        if (text.empty())
            return;
        m_next.Put(text);
        m_last = text.back();
    }

    Unescaper& m_next;
    std::span<const Reference> m_references;
    // The end of the text so far from an "&" that may begin a reference, shorter than one.
    std::string m_carry;
    char m_last = 0;
};

// The first place where pattern starts in a line that comes in pieces.
class FirstPlace {
public:
    explicit FirstPlace(std::string_view pattern)
        : m_pattern(pattern)
    {
    }

    // Looks at the next piece, which starts at offset at of the line, for a place at or after
    // from. last: no piece follows, so nothing of this one need be kept.
    void Look(std::string_view piece, std::size_t at, std::size_t from, bool last)
    {
        if (found)
            return;
        const std::size_t keep = m_pattern.size() - 1;
        // Across the joint with the pieces before.
        if (!m_tail.empty()) {
            const std::string joint = m_tail + std::string(piece.substr(0, keep));
            for (std::size_t k = joint.find(m_pattern); k != std::string::npos;
                 k = joint.find(m_pattern, k + 1))
                if (m_tailAt + k >= from) {
                    found = m_tailAt + k;
                    return;
                }
        }
        const std::size_t start = from > at ? from - at : 0;
        if (start < piece.size())
            if (const std::size_t k = piece.find(m_pattern, start); k != std::string_view::npos) {
                found = at + k;
                return;
            }
        if (last)
            return;
        if (piece.size() >= keep) {
            m_tail.assign(piece.substr(piece.size() - keep));
            m_tailAt = at + piece.size() - keep;
        } else {
            m_tail.append(piece);
            if (m_tail.size() > keep) {
                m_tailAt += m_tail.size() - keep;
                m_tail.erase(0, m_tail.size() - keep);
            }
        }
    }

    std::optional<std::size_t> found;

private:
    std::string_view m_pattern;
    // The last bytes looked at, fewer than the pattern's, and the offset of the first.
    std::string m_tail;
    std::size_t m_tailAt = 0;
};

// How many times pattern stands in a line that comes in pieces. The pattern must not overlap
// itself ("<option" cannot), so that a place is counted once.
class Places {
public:
    explicit Places(std::string_view pattern)
        : m_pattern(pattern)
    {
    }

    void Look(std::string_view piece)
    {
        const std::size_t keep = m_pattern.size() - 1;
        // Across the joint with the pieces before: only places that begin before it, as the
        // piece itself counts the others.
        if (!m_tail.empty()) {
            const std::string joint = m_tail + std::string(piece.substr(0, keep));
            for (std::size_t k = joint.find(m_pattern); k < m_tail.size();
                 k = joint.find(m_pattern, k + 1))
                ++count;
        }
        for (std::size_t k = piece.find(m_pattern); k != std::string_view::npos;
             k = piece.find(m_pattern, k + m_pattern.size()))
            ++count;
        m_tail.append(piece.substr(piece.size() - std::min(piece.size(), keep)));
        m_tail.erase(0, m_tail.size() - std::min(m_tail.size(), keep));
    }

    std::uint64_t count = 0;

private:
    std::string_view m_pattern;
    std::string m_tail;
};

// A stretch of a line: from its first byte up to, not including, end.
struct Stretch {
    std::size_t begin = 0, end = 0;
    std::size_t size() const { return end - begin; }
};

// What a line means to the reader: whether it is an item, and where its parts lie.
struct ItemLine {
    bool item = false;
    bool selected = false;
    // Items that stand in the line after its first: the reader takes one item per line.
    std::uint64_t further = 0;
    std::optional<Stretch> link;
    std::optional<Stretch> caption;
};

// Finds the parts of a line in one pass over its pieces in order; a line that fits in memory
// is one piece. It is built for our own output and parses neither JavaScript nor HTML: it
// looks for a few fixed pieces, each the first of its kind in the line.
class LineLayout {
public:
    // last: the line ends with this piece.
    void Look(std::string_view piece, bool last = false)
    {
        m_option.Look(piece, m_size, 0, last);
        m_selected.Look(piece, m_size, 0, last);
        m_value.Look(piece, m_size, 0, last);
        if (m_value.found)
            m_quote.Look(piece, m_size, *m_value.found + ValuePiece.size(), last);
        m_gt.Look(piece, m_size, 0, last);
        m_close.Look(piece, m_size, 0, last);
        if (m_gt.found)
            m_closeOption.Look(piece, m_size, *m_gt.found + 1, last);
        m_starts.Look(piece);
        m_size += piece.size();
    }

    ItemLine Result() const
    {
        ItemLine line;
        line.item = m_option.found.has_value();
        line.selected = m_selected.found.has_value();
        line.further = m_starts.count > 1 ? m_starts.count - 1 : 0;
        // A link without its closing quote runs to the end of the line.
        if (m_value.found)
            line.link
                = Stretch { *m_value.found + ValuePiece.size(), m_quote.found.value_or(m_size) };
        // The caption runs to the "</option>" after it, so that a caption may hold markup of
        // its own ("<b>bold</b> tail"); a line without one ends it at its first "</", and none
        // of those after the ">" leaves it empty.
        if (m_gt.found) {
            const std::size_t start = *m_gt.found + 1;
            std::size_t end = start;
            if (m_closeOption.found)
                end = *m_closeOption.found;
            else if (m_close.found && *m_close.found > *m_gt.found)
                end = *m_close.found;
            line.caption = Stretch { start, end };
        }
        return line;
    }

private:
    std::size_t m_size = 0;
    FirstPlace m_option { ItemWord };
    FirstPlace m_selected { "selected" };
    FirstPlace m_value { ValuePiece };
    FirstPlace m_quote { "\"" };
    FirstPlace m_gt { ">" };
    FirstPlace m_close { "</" };
    FirstPlace m_closeOption { "</option>" };
    Places m_starts { ItemStart };
};

// The texts of an item line, taken from its pieces (given in order, each with its offset in
// the line) into strings sized for them up front, so that a long text is held once.
class ItemTexts {
public:
    explicit ItemTexts(const ItemLine& line)
        : m_line(line)
    {
        if (m_line.link)
            link.reserve(m_line.link->size());
        if (m_line.caption)
            caption.reserve(m_line.caption->size());
    }

    // Where the last text ends: the pieces after it are not needed.
    std::size_t End() const
    {
        return std::max(
            m_line.link ? m_line.link->end : 0, m_line.caption ? m_line.caption->end : 0);
    }

    void Take(std::string_view piece, std::size_t at)
    {
        if (m_line.link)
            m_linkIn.Put(Within(piece, at, *m_line.link));
        if (m_line.caption)
            m_captionIn.Put(Within(piece, at, *m_line.caption));
    }

    void Finish()
    {
        m_linkIn.Finish();
        m_captionIn.Finish();
    }

    // What is noted of how the two texts wrote their backslashes.
    void NoteBackslashes(LoneBackslashes& notes) const
    {
        if (m_linkOut.backslashes)
            notes.Note(link, m_linkOut.alone);
        if (m_captionOut.backslashes)
            notes.Note(caption, m_captionOut.alone);
    }

    std::string link, caption;

private:
    static std::string_view Within(std::string_view piece, std::size_t at, Stretch stretch)
    {
        const std::size_t from = std::clamp(stretch.begin, at, at + piece.size()) - at;
        const std::size_t to = std::clamp(stretch.end, at, at + piece.size()) - at;
        return piece.substr(from, to - from);
    }

    const ItemLine& m_line;
    Unescaper m_linkOut { link };
    Unescaper m_captionOut { caption };
    References m_linkIn { m_linkOut, LinkReferences };
    References m_captionIn { m_captionOut, CaptionReferences };
};

// Takes the script apart line by line into the tables.
class ScriptParser {
public:
    explicit ScriptParser(ItemTables& tables)
        : m_tables(tables)
    {
    }

    void Line(std::string_view line)
    {
        // Most lines are no item: the word is looked for alone first.
        if (line.find(ItemWord) == std::string_view::npos)
            return;
        LineLayout layout;
        layout.Look(line, true);
        const ItemLine item = layout.Result();
        const int n = Count(item);
        if (n == 0)
            return;
        ItemTexts texts(item);
        texts.Take(line, 0);
        Keep(n, item, texts);
    }

    // A line longer than the reader holds, which NextLineWith stopped at: looked over once
    // for its parts, and read again for its texts if it is an item.
    void LongLine(LineReader& reader)
    {
        LineLayout layout;
        std::string_view piece;
        while (reader.NextPiece(piece))
            layout.Look(piece);
        const ItemLine item = layout.Result();
        const int n = Count(item);
        if (n == 0 || (!item.link && !item.caption))
            return;
        ItemTexts texts(item);
        reader.RestartLine();
        for (std::size_t at = 0; at < texts.End() && reader.NextPiece(piece); at += piece.size())
            texts.Take(piece, at);
        reader.SkipRestOfLine();
        Keep(n, item, texts);
    }

    bool Full() const { return m_result.count == MaxItems; }
    void LeftOut() { ++m_result.leftOut; }
    ScriptReadResult& Result() { return m_result; }

private:
    // The item number of the line, 0 when it is none or does not fit.
    int Count(const ItemLine& item)
    {
        if (!item.item)
            return 0;
        if (Full()) {
            LeftOut();
            return 0;
        }
        m_result.furtherItems += item.further;
        const int n = ++m_result.count;
        if (item.selected)
            m_tables.SelectedNo = n;
        return n;
    }

    // A part the line lacks leaves its slot as it was.
    void Keep(int n, const ItemLine& item, ItemTexts& texts)
    {
        texts.Finish();
        texts.NoteBackslashes(m_tables.AsRead);
        if (item.link)
            m_tables.Links[n] = std::move(texts.link);
        if (item.caption)
            m_tables.Captions[n - 1] = std::move(texts.caption);
    }

    ItemTables& m_tables;
    ScriptReadResult m_result;
};

ScriptReadResult WithSurvey(ScriptReadResult result, const ScriptSurvey& survey)
{
    result.format = { survey.encoding, survey.byteOrderMark };
    result.skippedLines = survey.skippedLines;
    return result;
}

} // namespace

namespace {

std::size_t ScriptLineSize(const ItemTables& tables, int n)
{
    return LineStart.size() + SelectedPiece.size() + ValuePiece.size() + LineEnd.size()
        + tables.Links[n].size() + tables.Captions[n - 1].size() + 8;
}

// Straight into out: a line built apart first would be one more copy of a caption that can
// be hundreds of megabytes.
void AppendScriptLine(std::string& out, const ItemTables& tables, int n, MenuEncoding encoding)
{
    out += LineStart;
    if (n == tables.SelectedNo)
        out += SelectedPiece;
    out += ValuePiece;
    const bool utf8 = encoding == MenuEncoding::Utf8;
    const std::string& link = tables.Links[n];
    AppendScriptText(out, link, tables.AsRead.Of(link), TextPlace::Link, utf8);
    out += "\">";
    const std::string& caption = tables.Captions[n - 1];
    AppendScriptText(out, caption, tables.AsRead.Of(caption), TextPlace::Caption, utf8);
    out += LineEnd;
}

} // namespace

std::string ScriptLine(const ItemTables& tables, int n, MenuEncoding encoding)
{
    std::string line;
    line.reserve(ScriptLineSize(tables, n));
    AppendScriptLine(line, tables, n, encoding);
    return line;
}

std::string DropdownScriptText(const ItemTables& tables, int count, const ScriptFormat& format)
{
    count = std::clamp(count, 0, MaxItems);
    const bool mark = format.encoding == MenuEncoding::Utf8 && format.byteOrderMark;
    // Sized once up front: a full menu is larger than the allocator keeps on its heap, so
    // growing it step by step maps, copies and unmaps fresh pages on every save.
    std::size_t size = mark ? Utf8ByteOrderMark.size() : 0;
    for (int n = 1; n <= count; ++n)
        size += ScriptLineSize(tables, n);
    std::string content;
    content.reserve(size);
    if (mark)
        content += Utf8ByteOrderMark;
    for (int n = 1; n <= count; ++n) {
        AppendScriptLine(content, tables, n, format.encoding);
        content += "\r\n";
    }
    return content;
}

// Texts shorter than this are copied into the pieces made here: a piece of its own for each
// would write a thousand-item menu in thousands of small writes.
constexpr std::size_t ReferredText = 64 * 1024;

std::string& ScriptPieces::Own()
{
    if (!m_open) {
        m_owned.emplace_back();
        m_open = true;
    }
    return m_owned.back();
}

// The text goes into the script as it stands: a long one is referred to, between what was
// made before it and what is made after.
void ScriptPieces::Refer(std::string_view text)
{
    if (text.size() < ReferredText) {
        Own() += text;
        return;
    }
    if (m_open)
        m_pieces.push_back(m_owned.back());
    m_open = false;
    m_pieces.push_back(text);
}

ScriptPieces::ScriptPieces(const ItemTables& tables, int count, const ScriptFormat& format)
{
    count = std::clamp(count, 0, MaxItems);
    // Sized once up front for what is made here: grown step by step, a full menu's script is
    // copied over and over into fresh pages, which cost a save more than its write.
    std::size_t made = Utf8ByteOrderMark.size();
    for (int n = 1; n <= count; ++n) {
        made += ScriptLineSize(tables, n);
        for (const std::string* text : { &tables.Links[n], &tables.Captions[n - 1] })
            if (text->size() >= ReferredText)
                made -= text->size();
    }
    Own().reserve(made + made / 16);
    if (format.encoding == MenuEncoding::Utf8 && format.byteOrderMark)
        Own() += Utf8ByteOrderMark;
    for (int n = 1; n <= count; ++n) {
        std::string& head = Own();
        head += LineStart;
        if (n == tables.SelectedNo)
            head += SelectedPiece;
        head += ValuePiece;
        const bool utf8 = format.encoding == MenuEncoding::Utf8;
        for (const std::string* text : { &tables.Links[n], &tables.Captions[n - 1] }) {
            const TextPlace place = text == &tables.Links[n] ? TextPlace::Link : TextPlace::Caption;
            // A long text that goes into the file byte for byte is referred to; any other is
            // copied, escaped as it needs.
            if (text->size() >= ReferredText && WrittenAsItStands(*text, place, utf8))
                Refer(*text);
            else
                AppendScriptText(Own(), *text, tables.AsRead.Of(*text), place, utf8);
            Own() += place == TextPlace::Link ? std::string_view("\">") : LineEnd;
        }
        Own() += "\r\n";
    }
    if (m_open)
        m_pieces.push_back(m_owned.back());
    m_open = false;
}

void WriteDropdownScript(
    const std::string& path, int count, const ItemTables& tables, const ScriptFormat& format)
{
    SafeSave(path, ScriptPieces(tables, count, format).Pieces());
}

const char* ReadCancelled::what() const noexcept
{
    return "Read cancelled";
}

ScriptReadResult ReadDropdownScript(
    const std::string& path, ItemTables& tables, const ReadProgress& progress)
{
    // Read into fresh tables: a file that fails halfway must not leave the list half
    // replaced, and nothing of the list shown before may leak into the new one.
    // Not zeroed first: its constructor gives every slot its value.
    auto fresh = std::make_unique_for_overwrite<ItemTables>();
    ScriptParser parser(*fresh);
    LineReader reader(path);
    // The survey learns the encoding and the lines that are no items from the bytes as the
    // reader reads them: one pass over the file, and both judge the same bytes.
    ScriptSurveyor surveyor;
    reader.SetWatch([&surveyor](std::string_view bytes) { surveyor.Feed(bytes); });
    if (progress)
        reader.SetProgress([&](std::uint64_t done, std::uint64_t size) {
            if (!progress(done, size))
                throw ReadCancelled();
        });
    std::string_view line;
    for (bool more = true; more && !parser.Full();) {
        switch (reader.NextLineWith(ItemWord, line)) {
        case LineReader::Found::End:
            more = false;
            break;
        case LineReader::Found::Whole:
            parser.Line(line);
            break;
        case LineReader::Found::Long:
            parser.LongLine(reader);
            break;
        }
    }
    // Lines that no longer fit are only counted: none of them is held, however long.
    while (reader.SkipLineWith(ItemWord))
        parser.LeftOut();
    ScriptReadResult& result = parser.Result();
    if (const auto stopped = reader.EndedEarlyAt()) {
        result.stoppedAt = *stopped;
        result.notRead = reader.FileSize() - *stopped;
        result.stoppedAtMark = reader.EndedAtMark();
    }
    const ScriptSurvey survey = surveyor.Finish();
    // A file that grew while it was read, or ended early at byte 1A, still ends full.
    const std::uint64_t size = std::max(reader.FileSize(), reader.BytesRead());
    if (progress && !progress(size, size))
        throw ReadCancelled();
    // Moving strings cannot fail, so the list is replaced whole or not at all.
    static_assert(std::is_nothrow_move_assignable_v<ItemTables>);
    tables = std::move(*fresh);
    return WithSurvey(result, survey);
}

std::string FurtherItemsNote(const ScriptReadResult& read)
{
    if (read.furtherItems == 0)
        return {};
    return "В строках элементов нашлось ещё элементов: " + std::to_string(read.furtherItems)
        + "; из каждой строки читается только первый (в файле, где строки кончаются одним "
          "CR, все они стоят в одной строке). При сохранении файла их не будет.";
}

std::string StoppedEarlyNote(const ScriptReadResult& read)
{
    return EarlyEndNote(read.stoppedAt, read.notRead, read.stoppedAtMark);
}

ScriptReadResult ParseDropdownScript(std::string_view bytes, ItemTables& tables)
{
    tables.ClearItems();
    ScriptParser parser(tables);
    std::size_t pos = 0;
    std::string_view line;
    std::string scratch;
    while (LineSplitter::Next(bytes, pos, line, scratch))
        parser.Line(line);
    return WithSurvey(parser.Result(), SurveyScript(bytes));
}

} // namespace zorvik
