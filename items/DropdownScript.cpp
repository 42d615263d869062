#include "DropdownScript.h"

#include "LineReader.h"
#include "SafeSave.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace zorvik {

namespace {

constexpr std::string_view LineStart = "document.writeln('<option ";
constexpr std::string_view SelectedPiece = "selected ";
constexpr std::string_view ValuePiece = "value=\"";
constexpr std::string_view LineEnd = "</option>');";

// The texts stand inside a single-quoted JavaScript string: an apostrophe or a
// backslash would end it early or swallow the next character and break the whole menu.
void AppendEscaped(std::string& out, std::string_view text)
{
    // Copied run by run: captions can be megabytes, and most hold nothing to escape.
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find_first_of("'\\", from);
        out.append(text.substr(from, at - from));
        if (at == std::string_view::npos)
            return;
        out.push_back('\\');
        out.push_back(text[at]);
        from = at + 1;
    }
}

// Undoes exactly the two escapes above; any other backslash stays: a file edited by hand
// may hold a lone backslash (a Windows path in a caption, say), and that text must come
// back as the author wrote it.
std::string Unescape(std::string_view text)
{
    std::size_t at = text.find('\\');
    if (at == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0;;) {
        out.append(text.substr(from, at - from));
        if (at == std::string_view::npos)
            return out;
        from = at + 1;
        // The backslash goes only before the two characters it escapes, and an escaped
        // backslash is not looked at again.
        if (from < text.size() && (text[from] == '\'' || text[from] == '\\')) {
            out.push_back(text[from]);
            ++from;
        } else {
            out.push_back('\\');
        }
        at = text.find('\\', from);
    }
}

bool IsQuotEntity(std::string_view text, std::size_t at)
{
    static constexpr std::string_view Entity = "&quot;";
    if (text.size() - at < Entity.size())
        return false;
    for (std::size_t k = 0; k < Entity.size(); ++k) {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != Entity[k])
            return false;
    }
    return true;
}

std::string ReplaceQuotEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0;;) {
        std::size_t at = text.find('&', from);
        while (at != std::string_view::npos && !IsQuotEntity(text, at))
            at = text.find('&', at + 1);
        out.append(text.substr(from, at - from));
        if (at == std::string_view::npos)
            return out;
        out.push_back('"');
        from = at + 6;
    }
}

// Takes the script apart line by line. It is built for our own output and parses
// neither JavaScript nor HTML: it looks for a few fixed pieces in each line.
class ScriptParser {
public:
    explicit ScriptParser(ItemTables& tables)
        : m_tables(tables)
    {
    }

    void Line(std::string_view line)
    {
        if (line.find("option") == std::string_view::npos)
            return;
        if (m_result.count == MaxItems) {
            ++m_result.leftOut;
            return;
        }
        const int n = ++m_result.count;
        if (line.find("selected") != std::string_view::npos)
            m_tables.SelectedNo = n;
        if (const auto value = line.find(ValuePiece); value != std::string_view::npos) {
            const auto start = value + ValuePiece.size();
            // A link without its closing quote runs to the end of the line.
            auto end = line.find('"', start);
            if (end == std::string_view::npos)
                end = line.size();
            m_tables.Links[n] = Unescape(line.substr(start, end - start));
        }
        if (const auto gt = line.find('>'); gt != std::string_view::npos) {
            const auto close = line.find("</");
            std::string_view caption;
            if (close != std::string_view::npos && close > gt)
                caption = line.substr(gt + 1, close - gt - 1);
            m_tables.Captions[n - 1] = Unescape(caption.find('&') == std::string_view::npos
                    ? std::string(caption)
                    : ReplaceQuotEntities(caption));
        }
    }

    bool Full() const { return m_result.count == MaxItems; }
    void LeftOut() { ++m_result.leftOut; }
    ScriptReadResult Result() const { return m_result; }

private:
    ItemTables& m_tables;
    ScriptReadResult m_result;
};

} // namespace

std::string ScriptLine(const ItemTables& tables, int n)
{
    std::string line;
    line.reserve(LineStart.size() + SelectedPiece.size() + ValuePiece.size() + LineEnd.size()
        + tables.Links[n].size() + tables.Captions[n - 1].size() + 8);
    line += LineStart;
    if (n == tables.SelectedNo)
        line += SelectedPiece;
    line += ValuePiece;
    AppendEscaped(line, tables.Links[n]);
    line += "\">";
    AppendEscaped(line, tables.Captions[n - 1]);
    line += LineEnd;
    return line;
}

std::string DropdownScriptText(const ItemTables& tables, int count)
{
    count = std::clamp(count, 0, MaxItems);
    // Sized once up front: a full menu is larger than the allocator keeps on its heap, so
    // growing it step by step maps, copies and unmaps fresh pages on every save.
    std::size_t size = 0;
    for (int n = 1; n <= count; ++n)
        size += LineStart.size() + SelectedPiece.size() + ValuePiece.size() + LineEnd.size()
            + tables.Links[n].size() + tables.Captions[n - 1].size() + 4;
    std::string content;
    content.reserve(size);
    for (int n = 1; n <= count; ++n) {
        content += ScriptLine(tables, n);
        content += "\r\n";
    }
    return content;
}

void WriteDropdownScript(const std::string& path, int count, const ItemTables& tables)
{
    SafeSave(path, DropdownScriptText(tables, count));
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
    auto fresh = std::make_unique<ItemTables>();
    ScriptParser parser(*fresh);
    LineReader reader(path);
    const auto tell = [&](std::uint64_t done, std::uint64_t size) {
        if (!progress(done, size))
            throw ReadCancelled();
    };
    if (progress)
        reader.SetProgress(tell);
    std::string_view line;
    while (!parser.Full() && reader.ReadLineWith("option", line))
        parser.Line(line);
    // Lines that no longer fit are only counted: none of them is held, however long.
    while (reader.SkipLineWith("option"))
        parser.LeftOut();
    if (progress) {
        // A file that grew while it was read, or ended early at byte 1A, still ends full.
        const std::uint64_t size = std::max(reader.FileSize(), reader.BytesRead());
        tell(size, size);
    }
    // Moving strings cannot fail, so the list is replaced whole or not at all.
    static_assert(std::is_nothrow_move_assignable_v<ItemTables>);
    tables = std::move(*fresh);
    return parser.Result();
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
    return parser.Result();
}

} // namespace zorvik
