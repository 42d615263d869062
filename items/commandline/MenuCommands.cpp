#include "MenuCommands.h"

#include "DropdownScript.h"
#include "HtmlPages.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkReport.h"
#include "ScriptSurvey.h"
#include "SitePages.h"
#include "Win1251.h"

#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>

namespace zorvik {

namespace {

// The window's message for a failure, after the name of the file it is about.
CommandResult Failure(const std::exception& error, const std::string& menuPath)
{
    std::string path = menuPath;
    if (const auto* io = dynamic_cast<const IoError*>(&error); io && !io->path().empty())
        path = io->path();
    const std::string message = dynamic_cast<const std::bad_alloc*>(&error)
        ? "Не хватило памяти, чтобы прочитать файл."
        : WithFullStop(error.what());
    return { {}, ForTerminal(path) + ": " + message + "\n", CannotRead };
}

// What a read left aside, one line each: items that did not fit, the end of a file that was
// not read.
std::string ReadNotes(const ScriptReadResult& read)
{
    std::string notes;
    if (read.leftOut > 0)
        notes += "В файле больше " + std::to_string(MaxItems) + " элементов: прочитаны первые "
            + std::to_string(MaxItems) + ", не вошло " + std::to_string(read.leftOut) + ".\n";
    if (const std::string stopped = StoppedEarlyNote(read); !stopped.empty())
        notes += stopped + "\n";
    if (const std::string further = FurtherItemsNote(read); !further.empty())
        notes += further + "\n";
    return notes;
}

// Hands the rows on to the sink, or gathers them.
class Rows {
public:
    Rows(const OutputSink& sink, std::string& gathered)
        : m_sink(sink)
        , m_gathered(gathered)
    {
    }

    // One row of fields in the menu's encoding, each as the terminal should get it.
    void Row(std::initializer_list<std::string_view> fields, MenuEncoding encoding)
    {
        bool first = true;
        for (const std::string_view field : fields) {
            if (!first)
                Put("\t");
            first = false;
            Field(field, encoding);
        }
        Put("\n");
    }

private:
    // Pieces of about this size; one is cut before a UTF-8 sequence rather than inside it.
    static constexpr std::size_t PieceSize = 64 * 1024;

    void Field(std::string_view text, MenuEncoding encoding)
    {
        while (!text.empty()) {
            std::size_t size = std::min(text.size(), PieceSize);
            // A continuation byte begins no character: back to the lead byte of its sequence,
            // which is at most three bytes back in valid UTF-8.
            for (int back = 0; back < 3 && size < text.size() && size > 1
                 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80;
                 ++back)
                --size;
            Put(ForTerminal(MenuTextToUtf8(text.substr(0, size), encoding)));
            text.remove_prefix(size);
        }
    }

    void Put(std::string_view bytes)
    {
        if (m_sink)
            m_sink(bytes);
        else
            m_gathered.append(bytes);
    }

    const OutputSink& m_sink;
    std::string& m_gathered;
};

// One row of UTF-8 fields (or file names as bytes), each as the terminal should get it.
std::string Line(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty())
            line += '\t';
        line += ForTerminal(field);
    }
    line += '\n';
    return line;
}

} // namespace

std::string ForTerminal(std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char code) {
        switch (code) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\x";
            out += Hex[code >> 4];
            out += Hex[code & 15];
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                escape(byte);
            else
                out += text[i];
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t code = DecodeUtf8(text, i);
        const std::string_view sequence = text.substr(start, i - start);
        if (code == 0xFFFD && sequence != "\xEF\xBF\xBD") {
            // No UTF-8: a terminal would take a lone byte 9B for CSI, and others for whatever
            // its own encoding makes of them.
            for (const char c : sequence)
                escape(static_cast<unsigned char>(c));
        } else if (code <= 0x9F) {
            // U+0080 to U+009F: the C1 controls, among them the terminal's CSI and OSC.
            escape(static_cast<unsigned char>(code));
        } else if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
            // The bidirectional embeddings, overrides and isolates: they would turn what
            // follows them around on the screen, a name or a whole row.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += Hex[(code >> shift) & 15];
        } else {
            out += sequence;
        }
    }
    return out;
}

CommandResult CheckCommand(
    const std::string& menuPath, const std::string& siteDir, const OutputSink& out)
{
    try {
        // Some 70 KB: kept off the stack.
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        // The rows are printed from the tables: a copy of a long caption in the report would
        // double the memory the command takes.
        const LinkReport report
            = CheckAllLinks(*tables, read.count, siteDir, encoding, MissingTexts::Left);

        CommandResult result;
        Rows rows(out, result.out);
        for (const MissingLink& item : report.missing) {
            const std::string& link = tables->Links[std::size_t(item.number)];
            const std::string& caption = tables->Captions[std::size_t(item.number) - 1];
            if (item.fixedLink.empty())
                rows.Row({ std::to_string(item.number), link, caption }, encoding);
            else {
                // The field goes out in the menu's encoding as the others do; a name it cannot
                // hold shows its other characters as '?'.
                const std::string said = MissingLinkLine(item);
                rows.Row({ std::to_string(item.number), link, caption,
                             MenuTextFromUtf8(said, encoding).value_or(Utf8ToCp1251(said)) },
                    encoding);
            }
        }
        result.err = ReadNotes(read) + LinkReportSummary(report) + "\n";
        // External and empty links are no files to miss: a site's build passes with them.
        result.status = report.missing.empty() ? AllTargetsPresent : SomeTargetsMissing;
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

CommandResult ListCommand(const std::string& menuPath, const OutputSink& out)
{
    try {
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        CommandResult result;
        Rows rows(out, result.out);
        for (int n = 1; n <= read.count; ++n)
            rows.Row({ std::to_string(n), n == tables->SelectedNo ? "*" : "-",
                         tables->Links[std::size_t(n)], tables->Captions[std::size_t(n) - 1] },
                encoding);
        result.err = ReadNotes(read);
        if (const std::string note = SkippedLinesNote(read.skippedLines); !note.empty())
            result.err += note + "\n";
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

CommandResult UnlistedCommand(const std::string& menuPath, const std::string& siteDir)
{
    try {
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const std::vector<SitePage> pages
            = FindUnlistedPages(*tables, read.count, read.format.encoding, siteDir);
        CommandResult result;
        result.err = ReadNotes(read);
        for (const SitePage& page : pages) {
            result.out += Line({ page.path, PageCaption(page) });
            if (!page.problem.empty())
                result.err += ForTerminal(page.path) + ": " + page.problem + "\n";
        }
        result.err += "Страниц сайта вне меню: " + std::to_string(pages.size()) + ".\n";
        result.status = pages.empty() ? AllTargetsPresent : SomeTargetsMissing;
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

CommandResult ImportCommand(
    const std::string& pagePath, const std::optional<std::string>& selectName, bool toTerminal)
{
    try {
        const std::vector<PageSelect> selects = ReadPageSelects(pagePath);
        const PageSelect* chosen = nullptr;
        for (const PageSelect& select : selects)
            if (!selectName || select.name == *selectName || select.id == *selectName) {
                chosen = &select;
                break;
            }
        const std::string where = ForTerminal(pagePath) + ": ";
        if (selects.empty())
            return { {}, where + "На странице нет выпадающего списка (<select>).\n", CannotRead };
        if (!chosen || (!selectName && selects.size() > 1)) {
            std::string err = where
                + (selectName ? "На странице нет списка «" + ForTerminal(*selectName) + "»."
                              : "На странице несколько списков: выберите один, --select ИМЯ.")
                + " Списки на странице:\n";
            for (const PageSelect& select : selects)
                err += "  " + ForTerminal(DescribeSelect(select)) + "\n";
            return { {}, err, CannotRead };
        }
        auto tables = std::make_unique<ItemTables>();
        const ImportedMenu menu = MenuFromSelect(*chosen, *tables);
        CommandResult result;
        result.out = DropdownScriptText(*tables, menu.count, { menu.encoding, false });
        if (toTerminal) {
            // To be read, not kept: each line as UTF-8 text, nothing in it for the terminal
            // to take as a command.
            std::string shown;
            for (std::size_t from = 0; from < result.out.size();) {
                const std::size_t end = result.out.find("\r\n", from);
                shown += ForTerminal(MenuTextToUtf8(
                             std::string_view(result.out).substr(from, end - from), menu.encoding))
                    + "\n";
                from = end + 2;
            }
            result.out = std::move(shown);
        }
        if (menu.leftOut > 0)
            result.err = "В списке больше " + std::to_string(MaxItems) + " элементов: взяты первые "
                + std::to_string(MaxItems) + ", не вошло " + std::to_string(menu.leftOut) + ".\n";
        return result;
    } catch (const std::exception& error) {
        return Failure(error, pagePath);
    }
}

} // namespace zorvik
