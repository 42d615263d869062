// Feeds arbitrary bytes to the settings reader as a real Options.ini in a folder of its
// own, with a site directory that only records what it is told. The values it receives
// are held against the line rules written out byte by byte; the file must be released on
// every path, and a value saved must come back as the one value read.
#include "FuzzFiles.h"
#include "IoError.h"
#include "Settings.h"
#include "Win1251.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace zorvik;
using fuzzfiles::Fail;

namespace {

// A name no folder can have on the program's platform: the control refuses it, which
// lets the input reach the path where reading stops halfway.
constexpr char Refused = '|';

class RecordingSite : public SiteDirectory {
public:
    std::vector<std::string> values;
    std::string directory = "/site";

    std::string Directory() const override { return directory; }
    void SetDirectory(const std::string& value) override
    {
        values.push_back(value);
        if (value.find(Refused) != std::string::npos)
            throw IoError(3, value);
        if (!value.empty())
            directory = value;
    }
};

// The line rules and the "LocalHomeDir" rule as plainly as they can be put, one byte at a
// time, independent of the reader under test.
std::vector<std::string> ExpectedValues(std::string_view bytes)
{
    std::vector<std::string> values;
    std::string line;
    bool atStart = true;
    bool skipping = false;
    const auto endLine = [&] {
        if (line.size() >= 12 && line.compare(0, 12, "LocalHomeDir") == 0) {
            const auto equals = line.find('=');
            values.push_back(
                Cp1251ToUtf8(equals == std::string::npos ? line : line.substr(equals + 1)));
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

// Loads programDir's settings into a fresh site; false when the site refused a value.
bool Load(const std::string& programDir, RecordingSite& site)
{
    const int freeFd = fuzzfiles::LowestFreeFd();
    bool completed = true;
    try {
        LoadSettings(programDir, site);
    } catch (const IoError&) {
        completed = false;
    }
    if (fuzzfiles::LowestFreeFd() != freeFd)
        Fail("Options.ini not released");
    return completed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& programDir = fuzzfiles::WorkDir();
    fuzzfiles::WriteBytes(SettingsPath(programDir), bytes);

    RecordingSite site;
    const bool completed = Load(programDir, site);

    std::vector<std::string> expected = ExpectedValues(bytes);
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i].find(Refused) != std::string::npos) {
            expected.resize(i + 1);
            break;
        }
    if (site.values != expected)
        Fail("values read differ from the line rules");
    if (completed != (expected.empty() || expected.back().find(Refused) == std::string::npos))
        Fail("a refused value did not stop reading, or reading stopped without one");

    if (completed && !site.values.empty()) {
        site.directory = site.values.back();
        SaveSettings(programDir, site);
        RecordingSite again;
        if (!Load(programDir, again) || again.values != std::vector<std::string> { site.directory })
            Fail("saved settings do not read back as the one value saved");
    }
    return 0;
}
