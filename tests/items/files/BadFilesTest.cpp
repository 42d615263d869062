/*
 * Checks how damaged menu files are read, and what a save that fails leaves on disk. The reading
 * half takes each case from badfiles::Cases(), makes its file in a fresh temporary folder and
 * reads it into tables that already hold a list, so leftovers and unwanted changes both show. The
 * saving half crosses two tables: a SavedFiles entry supplies the expected bytes and the save, a
 * SaveFaults entry the state of the folder, the size limit and the expected error code. Each test
 * builds its own folder and tables, so the order of the tests does not matter.
 */
#include "BadFiles.h"
#include "DropdownScript.h"
#include "IoError.h"
#include "Settings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zorvik;
using testfiles::ListFolder;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// Texts of up to 50 MB: compare them without printing them.
testing::AssertionResult SameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // One long side is enough to report sizes alone, as a short text may stand against one of
    // megabytes.
    if (expected.size() > 200 || actual.size() > 200)
        return testing::AssertionFailure()
            << "a text of " << actual.size() << " bytes where " << expected.size() << " belong";
    return testing::AssertionFailure()
        << testing::PrintToString(actual) << " instead of " << testing::PrintToString(expected);
}

// Builds the list that stands in the tables before a read. Links run one index ahead of captions:
// Captions[0] belongs with Links[1]. Each call returns a new, equal object, so a second call gives
// an untouched copy to compare with.
std::unique_ptr<ItemTables> ShownList()
{
    auto t = std::make_unique<ItemTables>();
    t->Captions[0] = "old A";
    t->Links[1] = "a.htm";
    t->Captions[1] = "old B";
    t->Links[2] = "b.htm";
    t->SelectedNo = 2;
    return t;
}

class BadFileRead : public testing::TestWithParam<std::size_t> { };

TEST_P(BadFileRead, EndsInItsResultOrAnErrorThatKeepsTheList)
{
    const badfiles::BadFile& c = badfiles::Cases()[GetParam()];
    TempDir dir;
    const std::string path = c.make(dir.path());
    // The path stays in use after the file is gone, as when a file vanishes between being chosen
    // and being read.
    if (c.removedAfterChoice)
        std::filesystem::remove(path);
    auto tables = ShownList();

    // A non-zero code means the read must throw. The tables are compared after the catch, so a
    // partly filled list is caught as well as a wrong error.
    if (c.error != 0) {
        const auto before = ShownList();
        try {
            ReadDropdownScript(path, *tables);
            // Reached only when nothing was thrown; it records the failure without leaving the
            // test, so the tables are still compared.
            ADD_FAILURE() << "read " << path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), c.error);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.path(), path);
        }
        EXPECT_EQ(tables->Captions, before->Captions);
        EXPECT_EQ(tables->Links, before->Links);
        EXPECT_EQ(tables->SelectedNo, before->SelectedNo);
        return;
    }

    const ScriptReadResult result = ReadDropdownScript(path, *tables);
    EXPECT_EQ(result.count, c.count);
    EXPECT_EQ(result.leftOut, c.leftOut);
    EXPECT_EQ(result.furtherItems, c.furtherItems);
    // A case says only whether the reading stopped early, so the amount left unread is not
    // compared.
    EXPECT_EQ(result.notRead > 0, c.endsEarly);
    EXPECT_EQ(tables->SelectedNo, c.selected);
    for (std::size_t p = 0; p < c.items.size(); ++p) {
        EXPECT_TRUE(SameText(tables->Captions[p], c.items[p].caption)) << "caption " << p;
        EXPECT_TRUE(SameText(tables->Links[p + 1], c.items[p].link)) << "link " << p + 1;
    }
    // Nothing of the list shown before lives on behind the new one.
    for (int p = result.count; p < MaxItems; ++p) {
        // Starts at the count just read: after 1 item, Captions[1] and Links[2], filled by
        // ShownList, must be empty again.
        EXPECT_EQ(tables->Captions[p], "") << p;
        EXPECT_EQ(tables->Links[p + 1], "") << p + 1;
    }
}

// The range excludes its end, so the indexes run from 0 to size - 1. The case's name becomes part
// of the test's name, so it must be unique and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(BadFiles, BadFileRead,
    testing::Range<std::size_t>(0, badfiles::Cases().size()),
    [](const auto& test) { return std::string(badfiles::Cases()[test.param].name); });

// Both files the program writes, each saved over an old copy while something goes wrong.
// The old bytes must survive every failure, no temporary file may stay behind, and the
// error must say what happened.
struct SaveFault {
    const char* name;
    // RLIMIT_FSIZE for the save, from the size of the new content; no limit when null.
    long (*limit)(long size);
    // Folder has an old copy at the target, MissingFolder saves into a folder that does not exist,
    // and FolderInPlace has a directory under the file's own name.
    enum class Place { Folder, MissingFolder, FolderInPlace } place = Place::Folder;
    // The code the save must end with; 0 means it must succeed.
    int error = 0;
};

// The limits close in on the exact size. For the 24 bytes of Options.ini they are 0, 23, 24 and
// 4120: the first two must give 101, the last two must let the save through.
const SaveFault SaveFaults[] = {
    { "NoRoomAtAll", [](long) { return 0L; }, SaveFault::Place::Folder, 101 },
    { "OneByteShort", [](long size) { return size - 1; }, SaveFault::Place::Folder, 101 },
    { "LimitAtTheSize", [](long size) { return size; }, SaveFault::Place::Folder, 0 },
    { "LimitAboveTheSize", [](long size) { return size + 4096; }, SaveFault::Place::Folder, 0 },
    { "MissingFolder", nullptr, SaveFault::Place::MissingFolder, 3 },
    { "FolderWhereTheFileBelongs", nullptr, SaveFault::Place::FolderInPlace, 5 },
};

class FixedSite : public SiteDirectory {
public:
    explicit FixedSite(std::string dir)
        : m_dir(std::move(dir))
    {
    }
    std::string Directory() const override { return m_dir; }
    void SetDirectory(const std::string&) override { }

private:
    std::string m_dir;
};

// One of the two files: where it lives in a folder, the bytes a save must produce, and the
// save itself.
struct SavedFile {
    const char* name;
    const char* fileName;
    std::string (*content)();
    void (*save)(const std::filesystem::path& folder);
};

// "/srv/сайт": UTF-8 in the window, Windows-1251 in the file.
const std::string SiteDir = "/srv/\xD1\x81\xD0\xB0\xD0\xB9\xD1\x82";

// Gives the same 100 items on each call, so the expected text and the saved file can each build
// their own menu and still agree.
std::unique_ptr<ItemTables> Menu()
{
    auto t = std::make_unique<ItemTables>();
    for (int p = 0; p < 100; ++p) {
        t->Captions[p] = "caption " + std::to_string(p) + std::string(20, 'c');
        t->Links[p + 1] = "page" + std::to_string(p) + ".htm";
    }
    t->SelectedNo = 3;
    return t;
}

// The expected settings bytes are spelled out rather than produced by the code under test, so a
// wrong encoding or line end shows.
const SavedFile SavedFiles[] = {
    { "Script", "menu.js", [] { return DropdownScriptText(*Menu(), 100); },
        [](const std::filesystem::path& folder) {
            WriteDropdownScript((folder / "menu.js").string(), 100, *Menu());
        } },
    { "Settings", "Options.ini",
        [] { return std::string("LocalHomeDir=/srv/\xF1\xE0\xE9\xF2\r\n"); },
        [](const std::filesystem::path& folder) {
            SaveSettings(folder.string(), FixedSite(SiteDir));
        } },
};

// The cases travel as pointers into the tables above; they print by name, not address.
void PrintTo(const SavedFile* f, std::ostream* os)
{
    *os << f->name;
}

void PrintTo(const SaveFault* f, std::ostream* os)
{
    *os << f->name;
}

class SaveFaultTest
    : public testing::TestWithParam<std::tuple<const SavedFile*, const SaveFault*>> { };

TEST_P(SaveFaultTest, OldBytesSurviveAndNothingIsLeftBehind)
{
    const auto& [file, fault] = GetParam();
    TempDir dir;
    const std::string target = dir.file(file->fileName);
    const std::string oldBytes = "old bytes\r\n";
    const std::string content = file->content();
    std::filesystem::path folder = dir.path();
    // Unless the folder is missing, the target's name is all the listing may hold, whether it is a
    // file or a directory.
    std::string expectedListing = file->fileName;
    switch (fault->place) {
    case SaveFault::Place::Folder:
        WriteBytes(target, oldBytes);
        break;
    case SaveFault::Place::MissingFolder:
        folder /= "gone";
        // The save aims at a subfolder that was never made, so the temporary folder itself must
        // stay empty: the save may not create "gone" either.
        expectedListing = "";
        break;
    case SaveFault::Place::FolderInPlace:
        std::filesystem::create_directory(target);
        break;
    }

    const auto attempt = [&] { return testfiles::ErrorCodeOf([&] { file->save(folder); }); };
    // The limit is worked out from this file's own content, so one fault entry fits both files
    // whatever their sizes.
    const int error = fault->limit
        ? testfiles::RunWithFileSizeLimit(fault->limit(long(content.size())), attempt)
        : attempt();

    EXPECT_EQ(error, fault->error);
    EXPECT_EQ(ListFolder(dir.path()), expectedListing) << "a temporary file stayed behind";
    if (fault->place == SaveFault::Place::Folder) {
        // Goes by the error that came back, not the one expected, so a wrong code does not also
        // blur the check of the bytes.
        EXPECT_EQ(ReadBytes(target), error == 0 ? content : oldBytes);
    } else if (fault->place == SaveFault::Place::FolderInPlace) {
        EXPECT_TRUE(std::filesystem::is_directory(target));
        // A temporary file could also have been left inside the directory, which the outer listing
        // would not show.
        EXPECT_EQ(ListFolder(target), "");
    }
}

// Two files by six faults make 12 tests, named like Settings_OneByteShort. The entries are listed
// by hand, so one added to either table runs only once it is named here too.
INSTANTIATE_TEST_SUITE_P(BadFiles, SaveFaultTest,
    testing::Combine(testing::Values(&SavedFiles[0], &SavedFiles[1]),
        testing::Values(&SaveFaults[0], &SaveFaults[1], &SaveFaults[2], &SaveFaults[3],
            &SaveFaults[4], &SaveFaults[5])),
    [](const auto& test) {
        return std::string(std::get<0>(test.param)->name) + "_" + std::get<1>(test.param)->name;
    });

} // namespace
