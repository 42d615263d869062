// The search of a site of 10,000 pages for those no item reaches, every one of them titled,
// timed by bench/run.sh against `find` listing the same files.
//   bench_sitepages make DIR   writes the site: 100 folders of 100 pages, a third each in
//                              Windows-1251, KOI8-R and UTF-8, and one page of 200 MB whose
//                              title comes after its head (a sparse file)
//   bench_sitepages links DIR  writes a site of one page with a title of 1 MiB and 299 hard
//                              links to it
//   bench_sitepages run DIR    searches it with an empty menu and prints how many pages
//                              it listed
//   bench_sitepages import PAGE  reads the drop-downs of a page and prints how many it has
#include "HtmlPages.h"
#include "ItemTables.h"
#include "SitePages.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Folders = 100;
constexpr int PagesPerFolder = 100;

// "Страница" in the two 8-bit encodings.
constexpr const char* PageCp1251 = "\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0";
constexpr const char* PageKoi8 = "\xF3\xD4\xD2\xC1\xCE\xC9\xC3\xC1";

std::string Page(int n)
{
    std::string head;
    std::string title;
    switch (n % 3) {
    case 0:
        head = "<meta charset=\"windows-1251\">";
        title = PageCp1251;
        break;
    case 1:
        head = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">";
        title = PageKoi8;
        break;
    default:
        title = "Страница";
    }
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n";
    return "<!DOCTYPE html>\n<html><head>" + head + "<title>" + title + " " + std::to_string(n)
        + "</title>\n<link rel=\"stylesheet\" href=\"/style.css\"></head>\n<body>\n" + body
        + "</body></html>\n";
}

void Make(const fs::path& site)
{
    fs::remove_all(site);
    for (int f = 0; f < Folders; ++f) {
        const fs::path folder = site / ("section" + std::to_string(f));
        fs::create_directories(folder);
        for (int p = 0; p < PagesPerFolder; ++p) {
            const int n = f * PagesPerFolder + p;
            std::ofstream(folder / ("page" + std::to_string(n) + ".htm"), std::ios::binary)
                << Page(n);
        }
    }
    // Its title lies past what is read of a page: it is titled by its file name, at the cost
    // of its head.
    const fs::path huge = site / "section0" / "huge.html";
    {
        std::ofstream(huge, std::ios::binary) << "<html><head>";
    }
    fs::resize_file(huge, 200u << 20);
    std::ofstream(huge, std::ios::binary | std::ios::app) << "<title>late</title>";
}

void MakeLinks(const fs::path& site)
{
    fs::remove_all(site);
    fs::create_directories(site);
    const fs::path first = site / "page0.htm";
    std::ofstream(first, std::ios::binary)
        << "<html><head><title>" + std::string(1 << 20, 'x') + "</title></head></html>";
    for (int n = 1; n < 300; ++n)
        fs::create_hard_link(first, site / ("page" + std::to_string(n) + ".htm"));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc == 3 ? argv[1] : "";
    if (command != "make" && command != "links" && command != "run" && command != "import") {
        std::fprintf(stderr, "usage: %s make|links|run DIR, or import PAGE\n", argv[0]);
        return 2;
    }
    try {
        if (command == "make") {
            Make(argv[2]);
            return 0;
        }
        if (command == "links") {
            MakeLinks(argv[2]);
            return 0;
        }
        if (command == "import") {
            std::printf("%zu\n", zorvik::ReadPageSelects(argv[2]).size());
            return 0;
        }
        const auto tables = std::make_unique<zorvik::ItemTables>();
        const auto pages
            = zorvik::FindUnlistedPages(*tables, 0, zorvik::MenuEncoding::Windows1251, argv[2]);
        std::printf("%zu\n", pages.size());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
