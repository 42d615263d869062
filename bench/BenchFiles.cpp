/*
 * Builds the inputs the benchmarks work on: a full menu, its script, that script spread through
 * filler text, and a scratch site folder for repeated saves. FillMenu fills the tables, MenuScript
 * turns them into script text, and MixedScript or StartSaveRun takes such text further. The random
 * numbers start from a fixed seed in each call that needs them, so equal arguments give equal
 * bytes whatever ran before.
 */
#include "BenchFiles.h"

#include "DropdownScript.h"
#include "LineReader.h"
#include "SafeSave.h"
#include "Win1251.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace benchfiles {

namespace {

// Deterministic, so that every run reads the same bytes.
class Random {
public:
    // Gives a number from 0 to bound - 1; bound must not be 0, as it is the divisor.
    std::uint32_t Next(std::uint32_t bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the upper 31 bits are
        // used.
        return static_cast<std::uint32_t>(m_state >> 33) % bound;
    }

private:
    std::uint64_t m_state = 20240601;
};

constexpr std::array<std::string_view, 12> Words
    = { "Новости", "Каталог", "Прайс-лист", "Доставка и оплата", "Контакты", "О компании", "Статьи",
          "Фотогалерея", "Вопросы и ответы", "Отзывы покупателей", "Вакансии", "Карта сайта" };
constexpr std::array<std::string_view, 5> Folders
    = { "news", "catalog", "articles", "gallery", "about" };

// Ordinary script around the menu: the kind of text a site's scripts hold.
constexpr std::array<std::string_view, 10> Filler = {
    "var menuWidth = %;",
    "// Navigation helpers for the page header, revision %",
    "function showBlock(id) { document.getElementById(id).style.display = 'block'; }",
    "if (window.location.hash == '#top%') { window.scrollTo(0, 0); }",
    "    document.writeln('<div class=\"nav-item\" id=\"nav%\">');",
    "    counter = counter + %; total += counter * 2;",
    "}",
    "document.writeln('<a href=\"page%.htm\" title=\"Page %\">&raquo;</a>');",
    "/* keeps the drop-down in view when the window is narrow: % px */",
    "    if (screen.width < %) { document.body.className = 'narrow'; }",
};

// One number is drawn per line and replaces each % in it, so a line with two of them shows the
// same number twice.
void AppendFiller(std::string& out, Random& random)
{
    const std::string_view text = Filler[random.Next(Filler.size())];
    const std::string number = std::to_string(random.Next(100000));
    for (char c : text) {
        if (c == '%')
            out += number;
        else
            out.push_back(c);
    }
    out += "\r\n";
}

} // namespace

void FillMenu(zorvik::ItemTables& tables)
{
    Random random;
    tables.ClearItems();
    for (int p = 0; p < ItemCount; ++p) {
        std::string caption;
        for (std::uint32_t depth = random.Next(3); depth > 0; --depth)
            caption += zorvik::IndentUnit;
        // The words are UTF-8 in this source, while the tables take Windows-1251 bytes.
        caption += zorvik::Utf8ToCp1251(Words[random.Next(Words.size())]);
        caption += ' ' + std::to_string(p + 1);
        tables.Captions[p] = caption;
        // Captions count from 0 but Links from 1: the item in Captions[0] has its link in
        // Links[1].
        tables.Links[p + 1] = std::string(Folders[random.Next(Folders.size())]) + "/page"
            + std::to_string(p + 1) + ".htm";
    }
    // Counted from 1 as well: with 1000 items this is 501, the item in Captions[500].
    tables.SelectedNo = 1 + ItemCount / 2;
}

std::string MenuScript(const zorvik::ItemTables& tables)
{
    return zorvik::DropdownScriptText(tables, ItemCount);
}

std::string MixedScript(const std::string& script, std::size_t size)
{
    // The views point into script, which must outlive them. Each keeps its line feed, and the last
    // line must have one too for the search to move on.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < script.size();) {
        const std::size_t end = script.find('\n', at) + 1;
        lines.push_back(std::string_view(script).substr(at, end - at));
        at = end;
    }
    Random random;
    std::string out;
    out.reserve(size + 256);
    std::size_t next = 0;
    while (out.size() < size) {
        if (next < lines.size() && out.size() >= next * size / lines.size())
            out += lines[next++];
        else
            AppendFiller(out, random);
    }
    // Lines still waiting when size is reached are added anyway, so the menu is complete even if
    // the result grows longer than size.
    while (next < lines.size())
        out += lines[next++];
    return out;
}

bool StartSaveRun(int argc, char** argv, const char* folderName, const char* countName,
    int defaultCount, const std::string& menu, SaveRun& run)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER [%s [unnamed|named|inplace]]\n", argv[0], countName);
        return false;
    }
    run.Folder = std::filesystem::path(argv[1]) / folderName;
    run.Count = argc >= 3 ? std::atoi(argv[2]) : defaultCount;
    run.Way = argc == 4 ? argv[3] : "unnamed";
    if (run.Way != "unnamed" && run.Way != "named" && run.Way != "inplace") {
        std::fprintf(stderr, "unknown way: %s\n", run.Way.c_str());
        return false;
    }
    // Set before the first save below, so that this one already goes the chosen way.
    zorvik::UseNamedTemporariesOnly(run.Way == "named");
    // Reached only after the arguments are checked, and limited to the subfolder folderName of the
    // folder given.
    std::filesystem::remove_all(run.Folder);
    std::filesystem::create_directories(run.Folder / "site");
    run.Target = (run.Folder / "site" / "menu.js").string();
    zorvik::SafeSave(run.Target, menu);
    // The link needs an existing target, so it comes after the first save.
    if (run.Way == "inplace")
        std::filesystem::create_hard_link(run.Target, run.Folder / "other.js");
    return true;
}

// Binary mode keeps CR LF as stored; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

const zorvik::ItemTables& FilledMenu()
{
    static const auto tables = [] {
        auto t = std::make_unique<zorvik::ItemTables>();
        FillMenu(*t);
        return t;
    }();
    return *tables;
}

std::string AsRead(const std::string& path)
{
    std::string bytes;
    zorvik::LineReader reader(path);
    std::string_view line;
    // Each line is copied before the next read, and a last line without a line end gains one here.
    while (reader.ReadLine(line))
        bytes.append(line).append("\r\n");
    return bytes;
}

} // namespace benchfiles
