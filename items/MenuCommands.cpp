#include "MenuCommands.h"

#include "DropdownScript.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkReport.h"
#include "Win1251.h"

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
        const std::vector<MissingLink> missing = CheckAllLinks(*tables, read.count, siteDir);

        CommandResult result;
        for (const MissingLink& item : missing)
            result.out += Line({ std::to_string(item.number), Cp1251ToUtf8(item.link),
                Cp1251ToUtf8(item.caption) });
        result.err = LeftOutNote(read) + "Проверено элементов: " + std::to_string(read.count)
            + (missing.empty() ? "; все ссылки указывают на существующие файлы.\n"
                               : "; ссылок на несуществующие файлы: "
                        + std::to_string(missing.size()) + ".\n");
        result.status = missing.empty() ? AllTargetsPresent : SomeTargetsMissing;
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
        CommandResult result;
        for (int n = 1; n <= read.count; ++n)
            result.out += Line({ std::to_string(n), n == tables->SelectedNo ? "*" : "-",
                Cp1251ToUtf8(tables->Links[n]), Cp1251ToUtf8(tables->Captions[n - 1]) });
        result.err = LeftOutNote(read);
        return result;
    } catch (const std::exception& error) {
        return Failure(error, menuPath);
    }
}

} // namespace zorvik
