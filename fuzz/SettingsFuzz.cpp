// Feeds arbitrary bytes to the settings reader as a real Options.ini at the top of a small
// scratch tree of folders, with a site directory that enters folders by the real rules.
// The values the line rules (written out byte by byte here) find in the file are entered
// one by one with EnterDirectory; the reader must end where they end, stop where one
// fails, tell the site once at most, release the file on every path, and a folder saved
// must come back as the one folder read.
#include "FuzzFiles.h"
#include "IoError.h"
#include "Settings.h"
#include "Win1251.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zorvik;
using fuzzfiles::Fail;

namespace {

class EnteringSite : public SiteDirectory {
public:
    explicit EnteringSite(std::string directory)
        : m_directory(std::move(directory))
    {
    }
    int told = 0;

    std::string Directory() const override { return m_directory; }
    void SetDirectory(const std::string& value) override
    {
        ++told;
        m_directory = EnterDirectory(m_directory, value);
    }

private:
    std::string m_directory;
};

// The program folder, with some folders to move between (names with '=', '*', '?',
// Cyrillic letters, a character Windows-1251 has not and a byte that is no UTF-8 among them)
// and a file that stands for its folder.
const std::string& Tree()
{
    static const std::string root = [] {
        const std::string top = fuzzfiles::WorkDir() + "/tree";
        for (const char* dir : { "", "/a", "/b", "/b/sub", "/x=y", "/what?", "/a*b",
                 "/\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "/\xE2\x98\x95", "/start\xFF" })
            if (::mkdir((top + dir).c_str(), 0700) != 0)
                Fail("cannot make the scratch tree");
        fuzzfiles::WriteBytes(top + "/a/page.htm", "");
        return top;
    }();
    return root;
}

void GoHome()
{
    if (::chdir(Tree().c_str()) != 0)
        Fail("cannot enter the scratch tree");
}

// The line rules and the "LocalHomeDir" rule as plainly as they can be put, one byte at a
// time, independent of the reader under test.
std::vector<std::string> ExpectedValues(std::string_view bytes)
{
    std::vector<std::string> values;
    std::string line;
    bool atStart = true;
    bool skipping = false;
    const auto endLine = [&] {
        // A line marked as UTF-8 holds the folder's bytes as they are.
        const bool marked = line.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (marked)
            line.erase(0, 3);
        if (line.size() >= 12 && line.compare(0, 12, "LocalHomeDir") == 0) {
            const auto equals = line.find('=');
            const std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
            values.push_back(marked ? value : Cp1251ToUtf8(value));
        }
        line.clear();
        atStart = true;
        skipping = false;
    };
    for (const char c : bytes) {
        if (c == '\n') {
            endLine();
            continue;
        }
        if (atStart && c == '\x1A')
            return values;
        atStart = false;
        if (skipping || c == '\r')
            continue;
        if (c == '\x1A')
            skipping = true;
        else
            line.push_back(c);
    }
    if (!atStart)
        endLine();
    return values;
}

struct Outcome {
    std::string reached;
    std::string current;
    int code = 0; // of the IoError that stopped the reading
};

// The values entered one by one, from the program folder, as the reader must enter them.
// Options.ini is held open meanwhile, as the reader holds it, so that a value naming an
// open file through /proc sees the same files.
Outcome Expected(const std::vector<std::string>& values)
{
    GoHome();
    const int fd = ::open(SettingsPath(Tree()).c_str(), O_RDONLY | O_CLOEXEC);
    Outcome o;
    o.reached = Tree();
    try {
        for (const std::string& value : values)
            o.reached = EnterDirectory(o.reached, value);
    } catch (const IoError& e) {
        o.code = e.code();
    }
    o.current = CurrentDirectory();
    if (fd >= 0)
        ::close(fd);
    return o;
}

// Loads the settings into a fresh site standing in the program folder.
Outcome Load(EnteringSite& site)
{
    GoHome();
    const int freeFd = fuzzfiles::LowestFreeFd();
    Outcome o;
    try {
        LoadSettings(Tree(), site);
    } catch (const IoError& e) {
        o.code = e.code();
    }
    if (fuzzfiles::LowestFreeFd() != freeFd)
        Fail("Options.ini not released");
    o.reached = site.Directory();
    o.current = CurrentDirectory();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzfiles::WriteBytes(SettingsPath(Tree()), bytes);

    const Outcome want = Expected(ExpectedValues(bytes));
    EnteringSite site(Tree());
    const Outcome got = Load(site);
    if (got.code != want.code)
        Fail("reading stopped otherwise than entering the values one by one");
    if (got.reached != want.reached || got.current != want.current)
        Fail("the site ends elsewhere than the values lead");
    if (site.told != (want.reached != Tree() ? 1 : 0))
        Fail("the site was told other than once, of the folder reached");

    // A folder of the tree, saved, is the one folder the next run reads.
    if (got.code == 0 && got.reached.starts_with(Tree() + "/")) {
        SaveSettings(Tree(), site);
        EnteringSite next(Tree());
        const Outcome again = Load(next);
        if (again.code != 0 || again.reached != got.reached || next.told != 1)
            Fail("saved settings do not read back as the folder saved");
    }
    GoHome();
    return 0;
}
