#include "ClipboardText.h"

#include "DropdownScript.h"
#include "HtmlPages.h"

#include <algorithm>
#include <memory>

namespace zorvik {

namespace {

constexpr std::string_view ItemMark = "<option";

// The lines of a text, without their line ends.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool Blank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::vector<ClipItem> ScriptItems(const std::vector<std::string_view>& lines)
{
    // Taken one line at a time, so that a clipboard of more items than a menu holds still
    // gives every one of them and the paste can say how many did not fit.
    std::vector<ClipItem> items;
    auto tables = std::make_unique<ItemTables>();
    for (const std::string_view line : lines) {
        if (line.find(ItemMark) == std::string_view::npos)
            continue;
        if (ParseDropdownScript(line, *tables).count != 1)
            continue;
        items.push_back({ std::move(tables->Captions[0]), std::move(tables->Links[1]),
            tables->SelectedNo == 1 });
    }
    return items;
}

} // namespace

std::string ItemsAsText(
    const ItemTables& tables, const std::vector<int>& rows, MenuEncoding encoding)
{
    std::string text;
    for (const int row : rows) {
        if (row < 0 || row >= MaxItems)
            continue;
        text += MenuTextToUtf8(ScriptLine(tables, row + 1, encoding), encoding);
        text += '\n';
    }
    return text;
}

std::vector<ClipItem> ItemsFromText(std::string_view utf8)
{
    const std::vector<std::string_view> lines = LinesOf(utf8);
    if (std::any_of(lines.begin(), lines.end(),
            [](std::string_view line) { return line.find(ItemMark) != std::string_view::npos; }))
        return ScriptItems(lines);
    std::vector<ClipItem> items;
    for (const std::string_view line : lines) {
        if (Blank(line))
            continue;
        // Text from another program is text, not markup: a "<script>" line must show as it
        // reads, as an imported page's text does. The link is written safely as it stands.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            items.push_back({ CaptionFromText(line), {}, false });
        else
            items.push_back(
                { CaptionFromText(line.substr(0, tab)), std::string(line.substr(tab + 1)), false });
    }
    return items;
}

} // namespace zorvik
