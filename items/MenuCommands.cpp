/*
 * Runs the menu commands of a shell and returns their text and exit status without printing
 * anything itself. A command that starts from a menu file reads it into ItemTables, converts links
 * and captions to UTF-8 by the encoding the read found, and builds tab-separated rows in out,
 * while remarks and counts go to err. Import goes the other way, from a list on an HTML page to
 * the text of a menu script. No state is kept between calls, and a standard exception thrown on
 * the way becomes a result with CannotRead.
 */
#include "MenuCommands.h"

#include "DropdownScript.h"
#include "HtmlPages.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkReport.h"
#include "ScriptSurvey.h"
#include "SitePages.h"

#include <memory>
#include <new>
#include <stdexcept>

namespace zorvik {

namespace {

// The window's message for a failure, after the name of the file it is about.
CommandResult Failure(const std::exception& error, const std::string& menuPath)
{
    std::string path = menuPath;
    // The path inside an IoError wins over menuPath, because the failure may concern another file,
    // such as the site folder.
    if (const auto* io = dynamic_cast<const IoError*>(&error); io && !io->path().empty())
        path = io->path();
    // The what() of bad_alloc is a library's own wording, so it gets a readable sentence instead.
    const std::string message = dynamic_cast<const std::bad_alloc*>(&error)
        ? "Не хватило памяти, чтобы прочитать файл."
        : WithFullStop(error.what());
    // The result is built anew, so rows gathered before the failure are not printed.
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
    return notes;
}

// One row of fields, each as the terminal should get it.
std::string Line(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        // The tab depends on line already holding text, so the first field must not be empty;
        // callers pass a number or a page path there. Later fields may be empty: "3", "", "x"
        // gives 3, two tabs, x.
        if (!line.empty())
            line += '\t';
        // A tab or line feed inside a field becomes two visible characters here, so the raw ones
        // are left to mark columns and rows.
        line += ForTerminal(field);
    }
    line += '\n';
    return line;
}

} // namespace

// Makes control characters visible and lets other bytes through, UTF-8 letters included. A
// backslash in the text is not doubled, so the result is for reading and not for turning back.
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
            // Two hex digits, high half first: 0x1B gives 1 and 11, written as \x1b.
            out += Hex[code >> 4];
            out += Hex[code & 15];
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte above 0x7F would be negative and pass the test below 0x20,
        // so Cyrillic text would come out escaped.
        const auto byte = static_cast<unsigned char>(text[i]);
        // The C1 pair handled further down is consumed as one: C2 9B is U+009B, its second byte
        // equals the code, and the output is \x9b. A C2 at the very end of the text is copied as
        // it is.
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size()
            && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: the C1 controls, among them the terminal's CSI and OSC.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

CommandResult CheckCommand(const std::string& menuPath, const std::string& siteDir)
{
    try {
        // Some 70 KB: kept off the stack.
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        const LinkReport report = CheckAllLinks(*tables, read.count, siteDir, encoding);

        // Filled only after both the read and the link check have succeeded.
        CommandResult result;
        for (const MissingLink& item : report.missing)
            result.out += Line({ std::to_string(item.number), MenuTextToUtf8(item.link, encoding),
                MenuTextToUtf8(item.caption, encoding) });
        result.err = ReadNotes(read) + LinkReportSummary(report) + "\n";
        // External and empty links are no files to miss: a site's build passes with them.
        result.status = report.missing.empty() ? AllTargetsPresent : SomeTargetsMissing;
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

// The status stays 0 once the file is read, even when items were left out or lines skipped; those
// only add notes to err.
CommandResult ListCommand(const std::string& menuPath)
{
    try {
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        CommandResult result;
        // Links counts from 1 and Captions from 0: item 3 is Links[3] with Captions[2].
        for (int n = 1; n <= read.count; ++n)
            result.out += Line({ std::to_string(n), n == tables->SelectedNo ? "*" : "-",
                MenuTextToUtf8(tables->Links[n], encoding),
                MenuTextToUtf8(tables->Captions[n - 1], encoding) });
        result.err = ReadNotes(read);
        if (const std::string note = SkippedLinesNote(read.skippedLines); !note.empty())
            result.err += note + "\n";
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

// Lists the site's pages that no menu item leads to. It borrows the statuses of CheckCommand: 0
// when there are none, 1 when at least one page is found.
CommandResult UnlistedCommand(const std::string& menuPath, const std::string& siteDir)
{
    try {
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const std::vector<SitePage> pages
            = FindUnlistedPages(*tables, read.count, read.format.encoding, siteDir);
        CommandResult result;
        result.err = ReadNotes(read);
        // PageCaption falls back to the file name when a page has no title. A page whose title
        // could not be read still gets its row and counts towards the status, and its problem goes
        // to err.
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
    const std::string& pagePath, const std::optional<std::string>& selectName)
{
    try {
        const std::vector<PageSelect> selects = ReadPageSelects(pagePath);
        // Points into selects, which must therefore stay unchanged until MenuFromSelect has run.
        const PageSelect* chosen = nullptr;
        // Without a name the first list matches at once. With one, name or id may match, and of
        // several matches the first in the vector wins.
        for (const PageSelect& select : selects)
            if (!selectName || select.name == *selectName || select.id == *selectName) {
                chosen = &select;
                break;
            }
        const std::string where = ForTerminal(pagePath) + ": ";
        // Asked before the test of chosen, which is null here too and would otherwise give a
        // message with an empty list of choices.
        if (selects.empty())
            return { {}, where + "На странице нет выпадающего списка (<select>).\n", CannotRead };
        // Two cases end here: the given name matched nothing, or no name was given and there are
        // several lists to choose from. Past this point chosen is not null.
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
        // The script goes out as it was made, without ForTerminal, which would turn its line ends
        // into visible escapes.
        result.out = DropdownScriptText(*tables, menu.count, { menu.encoding, false });
        // A cut list is still a success: the note goes to err and the status stays 0.
        if (menu.leftOut > 0)
            result.err = "В списке больше " + std::to_string(MaxItems) + " элементов: взяты первые "
                + std::to_string(MaxItems) + ", не вошло " + std::to_string(menu.leftOut) + ".\n";
        return result;
    } catch (const std::exception& error) {
        return Failure(error, pagePath);
    }
}

} // namespace zorvik
