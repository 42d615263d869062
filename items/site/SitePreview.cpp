#include "SitePreview.h"

#include "IoError.h"
#include "LinkPaths.h"
#include "platform/Platform.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>

namespace zorvik {

namespace {

// A folder as a file: URL, every byte but the plainest escaped, so that the page holds it as
// ASCII whatever the folder's name, and no quote ends the script's string early. A Windows
// folder is a URL of forward slashes, its drive after one more (file:///D:/site/), a share's
// server as the URL's host (file://server/share/).
std::string FolderUrl(std::string_view dir)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const std::string_view separators = platform::Separators;
    const bool drive = separators.size() > 1 && dir.size() >= 2 && dir[1] == ':';
    if (separators.size() > 1 && dir.starts_with(R"(\\)"))
        dir.remove_prefix(2);
    std::string url = drive ? "file:///" : "file://";
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const char c = dir[i];
        const auto byte = static_cast<unsigned char>(c);
        if (separators.find(c) != std::string_view::npos || (drive && i == 1)) {
            url.push_back(c == ':' ? ':' : '/');
        } else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(Hex[byte >> 4]);
            url.push_back(Hex[byte & 15]);
        }
    }
    if (!url.ends_with('/'))
        url.push_back('/');
    return url;
}

} // namespace

std::string PreviewPage(std::string_view siteDir, MenuEncoding encoding)
{
    const std::string charset = encoding == MenuEncoding::Utf8 ? "utf-8" : "windows-1251";
    return "<!DOCTYPE html>\n"
           "<html><head><meta charset=\"utf-8\"><title>Зорвик: просмотр меню</title></head>\n"
           "<body>\n"
           "<select id=\"menu\" onchange=\"go(this)\"><script src=\"menu.js\" charset=\""
        + charset
        + "\"></script></select>\n"
          "<script>\n"
          "const site = '"
        + FolderUrl(siteDir)
        + "';\n"
          "function go(select) {\n"
          "  // A link from the site's root is from the site folder here, not the disk's.\n"
          "  const link = "
          "select.options[select.selectedIndex].value.replace(/^[\\/\\\\](?![\\/\\\\])/, '');\n"
          "  location.href = new URL(link, site).href;\n"
          "}\n"
          "</script>\n"
          "</body></html>\n";
}

std::string TemporaryDirectory()
{
    return platform::TemporaryFolder();
}

namespace {

constexpr std::string_view PreviewPrefix = "zorvik-preview-";
constexpr std::string_view PreviewFiles[] = { "menu.js", "index.html" };

} // namespace

void RemoveOldPreviews(const std::string& tempDir, std::chrono::seconds age)
{
    const std::optional<platform::Listing> listing = platform::ListFolder(tempDir, true);
    if (!listing)
        return;
    const std::time_t now = std::time(nullptr);
    for (const platform::Entry& entry : listing->entries) {
        const std::string& name = entry.name;
        // Ours: the name a preview's folder is given, a real folder of the user's, left for
        // longer than age.
        if (!name.starts_with(PreviewPrefix) || name.size() != PreviewPrefix.size() + 6
            || entry.kind != platform::Kind::Folder || !entry.facts.own
            || now - entry.facts.modified <= age.count())
            continue;
        // Only the files a preview writes go: anything else the user put there stays, and
        // with it the folder.
        const std::string folder = JoinSitePath(tempDir, name);
        for (const std::string_view file : PreviewFiles)
            platform::RemoveFile(JoinSitePath(folder, std::string(file)));
        platform::RemoveFolder(folder);
    }
}

std::string WritePreview(const std::string& scriptText, MenuEncoding encoding,
    const std::string& siteDir, const std::string& tempDir)
{
    RemoveOldPreviews(tempDir);
    const std::string folder = platform::PrivateFolder::MakeNew(tempDir, PreviewPrefix);
    const std::optional<platform::PrivateFolder> opened
        = platform::PrivateFolder::Open(folder, false);
    if (!opened)
        throw IoError::FromErrno(ENOENT, folder);
    opened->WriteNew(std::string(PreviewFiles[0]), scriptText);
    opened->WriteNew(std::string(PreviewFiles[1]), PreviewPage(siteDir, encoding));
    return JoinSitePath(folder, std::string(PreviewFiles[1]));
}

} // namespace zorvik
