#include "MenuCommands.h"

#include "DropdownScript.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkReport.h"
#include "ScriptSurvey.h"

#include <memory>
#include <stdexcept>

namespace zorvik {

namespace {

// The window's message for a failure, after the name of the file it is about.
CommandResult Failure(const std::exception& error, const std::string& menuPath)
{
    std::string path = menuPath;
    if (const auto* io = dynamic_cast<const IoError*>(&error); io && !io->path().empty())
        path = io->path();
    return { {}, path + ": " + WithFullStop(error.what()) + "\n", CannotRead };
}

std::string LeftOutNote(const ScriptReadResult& read)
{
    if (read.leftOut == 0)
        return {};
    return "В файле больше " + std::to_string(MaxItems) + " элементов: прочитаны первые "
        + std::to_string(MaxItems) + ", не вошло " + std::to_string(read.leftOut) + ".\n";
}

std::string Line(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty())
            line += '\t';
        line += field;
    }
    line += '\n';
    return line;
}

} // namespace

CommandResult CheckCommand(const std::string& menuPath, const std::string& siteDir)
{
    try {
        // Some 70 KB: kept off the stack.
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        const LinkReport report = CheckAllLinks(*tables, read.count, siteDir, encoding);

        CommandResult result;
        for (const MissingLink& item : report.missing)
            result.out += Line({ std::to_string(item.number), MenuTextToUtf8(item.link, encoding),
                MenuTextToUtf8(item.caption, encoding) });
        result.err = LeftOutNote(read) + LinkReportSummary(report) + "\n";
        // External and empty links are no files to miss: a site's build passes with them.
        result.status = report.missing.empty() ? AllTargetsPresent : SomeTargetsMissing;
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

CommandResult ListCommand(const std::string& menuPath)
{
    try {
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(menuPath, *tables);
        const MenuEncoding encoding = read.format.encoding;
        CommandResult result;
        for (int n = 1; n <= read.count; ++n)
            result.out += Line({ std::to_string(n), n == tables->SelectedNo ? "*" : "-",
                MenuTextToUtf8(tables->Links[n], encoding),
                MenuTextToUtf8(tables->Captions[n - 1], encoding) });
        result.err = LeftOutNote(read);
        if (const std::string note = SkippedLinesNote(read.skippedLines); !note.empty())
            result.err += note + "\n";
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

} // namespace zorvik
