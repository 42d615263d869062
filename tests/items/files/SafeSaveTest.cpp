// What a save does to the file it replaces: the file stays what it was (owner, mode, links,
// a special file refused), nothing is left behind, and a save killed at any moment leaves
// the old or the new bytes.
#include "SafeSave.h"
#include "DropdownScript.h"
#include "FileHandle.h"
#include "IoError.h"
#include "LineReader.h"
#include "Settings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace zorvik;
using testfiles::ErrorCodeOf;
using testfiles::ListFolder;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;
const std::string OldBytes = "document.writeln('<option value=\"old.htm\">old</option>');\r\n";
const std::string NewBytes = [] {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "document.writeln('<option value=\"new" + std::to_string(i)
            + ".htm\">new</option>');\r\n";
    return bytes;
}();

// The file as a save writing newBytes in place over oldBytes leaves it when killed after the
// first written bytes: room reserved for the larger of the two, the rest still old (or zero).
std::string TornBytes(const std::string& oldBytes, const std::string& newBytes, std::size_t written)
{
    std::string torn = oldBytes;
    torn.resize(std::max(oldBytes.size(), newBytes.size()), '\0');
    torn.replace(0, written, newBytes, 0, written);
    return torn;
}

struct stat StatOf(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

struct Child {
    bool asNobody = false;
    // RLIMIT_FSIZE of the save, SIGXFSZ ignored; none when negative.
    long fileSizeLimit = -1;
    mode_t umask = 022;
};

// Waits for the child to end, but not for ever: one that runs on past limitSeconds is killed.
// Returns its status as waitpid gives it.
int WaitFor(pid_t pid, int limitSeconds = 120)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (useconds_t pause = 100;; pause = std::min<useconds_t>(pause * 2, 20000)) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "child " << pid << " still running after " << limitSeconds << " s";
            ::kill(pid, SIGKILL);
        }
        ::usleep(pause);
    }
}

// Whether the child comes to wait in flock(): true once it does, false when it ends first.
// Told by the system call it is in, so that no timing decides.
bool WaitsInFlock(pid_t pid)
{
    const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        // Looked at, not collected: WaitFor collects it.
        siginfo_t ended {};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0
            && ended.si_pid == pid)
            return false;
        std::ifstream in(syscall);
        long number = -1;
        if (in >> number && number == SYS_flock)
            return true;
        ::usleep(1000);
    }
    ADD_FAILURE() << "child " << pid << " neither ended nor waited";
    return false;
}

int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts body in a child process set up as asked, which ends with body's return value and
// never returns into the test framework, whatever body does.
pid_t StartChild(const Child& how, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int code = 99;
    try {
        ::umask(how.umask);
        if (how.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { static_cast<rlim_t>(how.fileSizeLimit),
                static_cast<rlim_t>(how.fileSizeLimit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (how.asNobody && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(98);
        code = body();
    } catch (...) {
    }
    ::_exit(code);
}

// Runs body in a child process set up as asked; returns its exit code.
int RunInChild(const Child& how, const std::function<int()>& body)
{
    const pid_t pid = StartChild(how, body);
    return pid < 0 ? -1 : ExitCodeOf(WaitFor(pid));
}

struct TargetCase {
    const char* name;
    // Makes the target in dir (a folder the other user may enter) and returns the path saved to.
    std::function<std::string(const fs::path& dir)> make;
    Child child;
    // The IoError code of the save; 0 when it succeeds.
    int code;
    // What dir must hold afterwards, beyond the listing.
    std::function<void(const fs::path& dir)> check;
    std::string listing = "menu.js";
};

std::string Path(const fs::path& dir, const char* name)
{
    return (dir / name).string();
}

std::string OldFile(const fs::path& dir, uid_t owner, mode_t mode)
{
    const std::string path = Path(dir, "menu.js");
    WriteBytes(path, OldBytes);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

void ExpectFile(const fs::path& dir, const std::string& bytes, uid_t owner, mode_t mode)
{
    const std::string path = Path(dir, "menu.js");
    EXPECT_EQ(ReadBytes(path), bytes);
    const struct stat info = StatOf(path);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, owner);
    EXPECT_EQ(info.st_mode & 07777, mode);
}

// The null device's numbers: a device node the save must never replace or write into.
std::string NullDevice(const fs::path& dir, const char* name)
{
    const std::string path = Path(dir, name);
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, StatOf("/dev/null").st_rdev), 0);
    return path;
}

void ExpectNullDevice(const fs::path& dir, const char* name)
{
    const struct stat info = StatOf(Path(dir, name));
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, StatOf("/dev/null").st_rdev);
}

// A user attribute, and an access list that lets the other user read the file, in the
// kernel's own form: version 2, then tag, permissions and id of each entry.
const std::pair<std::string, std::string> Attributes[] = {
    { "user.origin", "site editor" },
    { "system.posix_acl_access",
        [] {
            std::string bytes;
            const auto put = [&](std::uint32_t value, int size) {
                for (int i = 0; i < size; ++i)
                    bytes.push_back(static_cast<char>(value >> (8 * i)));
            };
            put(2, 4);
            const std::uint32_t entries[][3] = { { 0x01, 6, ~0u }, { 0x02, 4, Nobody },
                { 0x04, 4, ~0u }, { 0x10, 4, ~0u }, { 0x20, 0, ~0u } };
            for (const auto& e : entries) {
                put(e[0], 2);
                put(e[1], 2);
                put(e[2], 4);
            }
            return bytes;
        }() },
};

std::string AttributeOf(const std::string& path, const std::string& name)
{
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

const TargetCase TargetCases[] = {
    { "RootKeepsAnotherOwnerAndMode",
        [](const fs::path& dir) { return OldFile(dir, Nobody, 0600); }, {}, 0,
        [](const fs::path& dir) { ExpectFile(dir, NewBytes, Nobody, 0600); } },
    { "AttributesAndAccessListKept",
        [](const fs::path& dir) {
            const std::string path = OldFile(dir, 0, 0600);
            for (const auto& [name, value] : Attributes)
                EXPECT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
                    << name;
            return path;
        },
        {}, 0,
        [](const fs::path& dir) {
            ExpectFile(dir, NewBytes, 0, 0640);
            for (const auto& [name, value] : Attributes)
                EXPECT_EQ(AttributeOf(Path(dir, "menu.js"), name), value) << name;
        } },
    { "NewFileGetsTheModeUnderTheUmask", [](const fs::path& dir) { return Path(dir, "menu.js"); },
        { .umask = 027 }, 0, [](const fs::path& dir) { ExpectFile(dir, NewBytes, 0, 0640); } },
    { "HardLinkStaysOneFile",
        [](const fs::path& dir) {
            const std::string path = OldFile(dir, 0, 0644);
            fs::create_hard_link(path, dir / "other.js");
            return path;
        },
        {}, 0,
        [](const fs::path& dir) {
            EXPECT_EQ(ReadBytes(Path(dir, "other.js")), NewBytes);
            EXPECT_EQ(StatOf(Path(dir, "menu.js")).st_ino, StatOf(Path(dir, "other.js")).st_ino);
        },
        "menu.js other.js" },
    { "PipeIsRefused",
        [](const fs::path& dir) {
            const std::string path = Path(dir, "menu.js");
            EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
            return path;
        },
        {}, 5, [](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(dir / "menu.js")); } },
    { "DeviceIsRefused", [](const fs::path& dir) { return NullDevice(dir, "menu.js"); }, {}, 5,
        [](const fs::path& dir) { ExpectNullDevice(dir, "menu.js"); } },
    { "LinkToADeviceIsRefused",
        [](const fs::path& dir) {
            NullDevice(dir, "null");
            fs::create_symlink("null", dir / "menu.js");
            return Path(dir, "menu.js");
        },
        {}, 5,
        [](const fs::path& dir) {
            ExpectNullDevice(dir, "null");
            EXPECT_TRUE(fs::is_symlink(dir / "menu.js"));
        },
        "menu.js null" },
    { "DanglingLinkCreatesItsTarget",
        [](const fs::path& dir) {
            fs::create_directory(dir / "site");
            fs::create_symlink("site/real.js", dir / "menu.js");
            return Path(dir, "menu.js");
        },
        {}, 0,
        [](const fs::path& dir) {
            EXPECT_TRUE(fs::is_symlink(dir / "menu.js"));
            EXPECT_EQ(ReadBytes(Path(dir, "site/real.js")), NewBytes);
            EXPECT_EQ(ListFolder(dir / "site"), "real.js");
        },
        "menu.js site" },
    { "LinkLoopIsAnInvalidName",
        [](const fs::path& dir) {
            fs::create_symlink("loop.js", dir / "menu.js");
            fs::create_symlink("menu.js", dir / "loop.js");
            return Path(dir, "menu.js");
        },
        {}, 3,
        [](const fs::path& dir) {
            // One cause, one code: opening says the same.
            EXPECT_EQ(ErrorCodeOf([&] { LineReader reader(Path(dir, "menu.js")); }), 3);
        },
        "loop.js menu.js" },
    // The other user may write the file but not the folder: no new file can be made there.
    { "FolderTakesNoNewFileWriteInPlace", [](const fs::path& dir) { return OldFile(dir, 0, 0666); },
        { .asNobody = true }, 0, [](const fs::path& dir) { ExpectFile(dir, NewBytes, 0, 0666); } },
    { "FullDiskInPlaceKeepsTheOldBytes", [](const fs::path& dir) { return OldFile(dir, 0, 0666); },
        { .asNobody = true, .fileSizeLimit = 1000 }, 101,
        [](const fs::path& dir) { ExpectFile(dir, OldBytes, 0, 0666); } },
    // The folder takes new files, but the other user could not give one the owner.
    { "OwnerTheUserCannotGiveWriteInPlace",
        [](const fs::path& dir) {
            ::chmod(dir.c_str(), 0777);
            return OldFile(dir, 0, 0666);
        },
        { .asNobody = true }, 0, [](const fs::path& dir) { ExpectFile(dir, NewBytes, 0, 0666); } },
};

void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveTarget : public testing::TestWithParam<TargetCase> { };

TEST_P(SaveTarget, KeepsWhatTheFileIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: owners, device nodes and a second user";
    const TargetCase& c = GetParam();
    TempDir temp;
    const fs::path dir = temp.path() / "site-folder";
    fs::create_directory(dir);
    ::chmod(temp.path().c_str(), 0755);
    ::chmod(dir.c_str(), 0755);
    const std::string path = c.make(dir);
    const int code
        = RunInChild(c.child, [&] { return ErrorCodeOf([&] { SafeSave(path, NewBytes); }); });
    EXPECT_EQ(code, c.code);
    c.check(dir);
    EXPECT_EQ(ListFolder(dir), c.listing) << "nothing added, nothing removed";
}

INSTANTIATE_TEST_SUITE_P(SafeSave, SaveTarget, testing::ValuesIn(TargetCases),
    [](const auto& test) { return std::string(test.param.name); });

// A symbolic link planted where the program saves, pointing at a file only root may read:
// saved through by root, it must be followed only as the kernel would follow it, and the
// settings only through root's own links.
struct LinkCase {
    const char* name;
    mode_t folderMode; // the folder the link stands in
    uid_t folderOwner;
    uid_t linkOwner;
    bool settings; // saved as Options.ini; else as a menu
    bool followed;
    // The path saved is a link of root's own that leads to the planted one.
    bool throughOwnLink = false;
};

const LinkCase LinkCases[] = {
    { "OthersLinkInStickyFolderRefused", 01777, 0, Nobody, false, false },
    { "OthersLinkBehindOwnLinkRefused", 01777, 0, Nobody, false, false, true },
    { "SettingsThroughOthersLinkInStickyFolderRefused", 01777, 0, Nobody, true, false },
    { "OwnLinkInStickyFolderFollowed", 01777, 0, 0, false, true },
    { "SettingsThroughOwnLinkFollowed", 01777, 0, 0, true, true },
    { "FolderOwnersLinkInStickyFolderFollowed", 01777, Nobody, Nobody, false, true },
    { "SettingsThroughFolderOwnersLinkRefused", 01777, Nobody, Nobody, true, false },
    { "OthersLinkInFolderWithoutStickyBitFollowed", 0777, 0, Nobody, false, true },
    { "SettingsThroughOthersLinkInOthersFolderRefused", 0755, Nobody, Nobody, true, false },
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

// The folder control as the settings see it, at a fixed folder.
class FixedSite : public SiteDirectory {
public:
    std::string Directory() const override { return "/srv/site"; }
    void SetDirectory(const std::string&) override { }
};

class PlantedLink : public testing::TestWithParam<LinkCase> { };

TEST_P(PlantedLink, FollowedOnlyAsTheKernelWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root and a second user";
    const LinkCase& c = GetParam();
    TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    const fs::path secretDir = temp.path() / "private";
    const fs::path shared = temp.path() / "shared";
    fs::create_directory(secretDir);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(secretDir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const std::string secret = Path(secretDir, "secret");
    WriteBytes(secret, "root only");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);

    const char* name = c.settings ? "Options.ini" : "menu.js";
    const std::string planted = Path(shared, c.throughOwnLink ? "planted" : name);
    const auto plant = [&] { return ::symlink(secret.c_str(), planted.c_str()) == 0 ? 0 : 1; };
    ASSERT_EQ(c.linkOwner == 0 ? plant() : RunInChild({ .asNobody = true }, plant), 0);
    if (c.throughOwnLink)
        fs::create_symlink("planted", shared / name);
    const std::string listing = ListFolder(shared);

    const std::string saved = c.settings ? "LocalHomeDir=/srv/site\r\n" : NewBytes;
    const int code = ErrorCodeOf([&] {
        if (c.settings)
            SaveSettings(shared.string(), FixedSite());
        else
            SafeSave(Path(shared, name), saved);
    });
    // The settings leave another user's Options.ini in a folder others may write alone
    // before any save is tried.
    const bool leftAlone = c.settings && (c.folderMode & S_IWOTH) != 0 && c.linkOwner != 0;
    EXPECT_EQ(code, c.followed || leftAlone ? 0 : 5);
    EXPECT_EQ(ReadBytes(secret), c.followed ? saved : "root only");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(ListFolder(shared), listing) << "nothing added, nothing removed";
}

INSTANTIATE_TEST_SUITE_P(SafeSave, PlantedLink, testing::ValuesIn(LinkCases),
    [](const auto& test) { return std::string(test.param.name); });

// Our files in dir: temporaries and kept copies.
std::size_t CountOurFiles(const fs::path& dir)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename().string().starts_with(".zorvik-");
    return count;
}

TEST(SafeSave, RemovesOrphanedTemporariesButNotOneBeingWritten)
{
    TempDir dir;
    const std::string orphan = dir.file(".zorvik-Ab3xQ9");
    const std::string writing = dir.file(".zorvik-busy42");
    WriteBytes(orphan, "left by a killed save");
    WriteBytes(writing, "a save under way");
    WriteBytes(dir.file(".zorvik-notes.txt"), "not ours");
    // A save under way holds the lock on its file.
    const int busy = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    SafeSave(dir.file("menu.js"), NewBytes);
    EXPECT_EQ(ListFolder(dir.path()), ".zorvik-busy42 .zorvik-notes.txt menu.js");
    ::close(busy);
    SafeSave(dir.file("menu.js"), OldBytes);
    EXPECT_EQ(ListFolder(dir.path()), ".zorvik-notes.txt menu.js");
}

// A save makes its named temporary file and then locks it, holding the folder's lock in
// between. Meanwhile, another save's clean-up must wait rather than take the file, not yet
// locked, for an orphan.
TEST(SafeSave, CleanUpWaitsWhileATemporaryIsBeingMade)
{
    if (!fs::exists("/proc/self/syscall"))
        GTEST_SKIP() << "needs /proc/PID/syscall to see a save wait";
    TempDir dir;
    const FileHandle folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(folder.get(), LOCK_SH), 0);
    const std::string making = dir.file(".zorvik-new123");
    WriteBytes(making, "");
    const pid_t pid = StartChild({}, [&] {
        SafeSave(dir.file("menu.js"), NewBytes);
        return 0;
    });
    ASSERT_GE(pid, 0);
    EXPECT_TRUE(WaitsInFlock(pid)) << "cleaned up without waiting";
    EXPECT_TRUE(fs::exists(making));
    ::flock(folder.get(), LOCK_UN);
    EXPECT_EQ(ExitCodeOf(WaitFor(pid)), 0);
}

// A menu of about size bytes, its captions made of letter.
std::string MakeMenu(std::size_t size, char letter)
{
    std::string menu;
    for (std::size_t i = 0; menu.size() < size; ++i)
        menu += "document.writeln('<option value=\"page" + std::to_string(i) + ".htm\">"
            + std::string(1 + i % 40, letter) + "</option>');\r\n";
    return menu;
}

// Two menus of different sizes, so that a file torn between them shows: large ones, for
// saves long enough to be killed in the middle, and small ones, for many saves at once.
const std::string& Menu(int n)
{
    static const std::string menus[2] = { MakeMenu(1u << 20, 'a'), MakeMenu(700u << 10, 'b') };
    return menus[n];
}

const std::string& SmallMenu(int n)
{
    static const std::string menus[2] = { MakeMenu(48u << 10, 'c'), MakeMenu(32u << 10, 'd') };
    return menus[n];
}

// The file as the program reads it: its lines, each given back its CR LF.
std::string AsRead(const std::string& path)
{
    std::string bytes;
    LineReader reader(path);
    std::string_view line;
    while (reader.ReadLine(line))
        bytes.append(line).append("\r\n");
    return bytes;
}

bool IsAMenu(const std::string& bytes)
{
    return bytes == Menu(0) || bytes == Menu(1);
}

// Starts a child set up as how that saves the two menus into target in turn, over and over,
// and kills it at a random moment.
testing::AssertionResult KillASaveAtRandom(
    const Child& how, const std::string& target, std::mt19937& random)
{
    const pid_t pid = StartChild(how, [&] {
        for (int n = 1;; n ^= 1)
            SafeSave(target, Menu(n));
        return 0;
    });
    if (pid < 0)
        return testing::AssertionFailure() << "no child: " << std::strerror(errno);
    ::usleep(static_cast<useconds_t>(random() % 20000));
    ::kill(pid, SIGKILL);
    if (ExitCodeOf(WaitFor(pid)) != 128 + SIGKILL)
        return testing::AssertionFailure() << "a save failed before the kill";
    return testing::AssertionSuccess();
}

// How the saves below reach the disk.
struct SaveWay {
    const char* name;
    bool namedTemporaries; // as on a file system without unnamed temporary files
    bool inPlace; // the target has a second hard link, so it is written in place
};

const SaveWay SaveWayCases[] = {
    { "UnnamedTemporary", false, false },
    { "NamedTemporary", true, false },
    { "InPlace", false, true },
};

void PrintTo(const SaveWay& way, std::ostream* out)
{
    *out << way.name;
}

class SaveWays : public testing::TestWithParam<SaveWay> {
protected:
    SaveWays() { UseNamedTemporariesOnly(GetParam().namedTemporaries); }
    ~SaveWays() override { UseNamedTemporariesOnly(false); }

    // The target in a folder of its own, holding the first menu.
    std::string MakeTarget()
    {
        fs::create_directory(dir.path() / "site");
        const std::string target = dir.file("site/menu.js");
        SafeSave(target, Menu(0));
        if (GetParam().inPlace)
            fs::create_hard_link(target, dir.path() / "other.js");
        return target;
    }

    TempDir dir;
};

// A child saves the two menus in turn, over and over, and is killed at a random moment.
// What a read then gets is one of them whole: the file itself, or, where it was killed while
// it wrote in place, its kept copy. At most one file of ours is left beside it (the killed
// save's temporary or kept copy), and the next save leaves none.
TEST_P(SaveWays, KilledAtRandomMomentsLeavesOldOrNewBytes)
{
    const std::string target = MakeTarget();
    const fs::path folder = dir.path() / "site";
    std::mt19937 random(1251);
    int torn = 0;
    for (int kill = 0; kill < 30; ++kill) {
        ASSERT_TRUE(KillASaveAtRandom({}, target, random)) << "kill " << kill;
        const std::string bytes = ReadBytes(target);
        if (!IsAMenu(bytes)) {
            ++torn;
            const std::string copy = KeptCopyPath(folder.string(), StatOf(target));
            ASSERT_TRUE(fs::exists(copy)) << "kill " << kill << ": torn without a kept copy";
            // The copy holds the old bytes whole, then the new ones and what tells them apart.
            const std::string kept = ReadBytes(copy);
            ASSERT_TRUE(kept.starts_with(Menu(0)) || kept.starts_with(Menu(1))) << "kill " << kill;
        }
        ASSERT_TRUE(IsAMenu(AsRead(target))) << "kill " << kill << ": read neither menu";
        ASSERT_LE(CountOurFiles(folder), 1u) << "kill " << kill << ": " << ListFolder(folder);
    }
    SafeSave(target, Menu(0));
    EXPECT_EQ(ReadBytes(target), Menu(0));
    EXPECT_EQ(ListFolder(folder), "menu.js");
    if (!GetParam().inPlace) {
        EXPECT_EQ(torn, 0);
    }
}

// Two children save at once, over and over: the two menus into one file, or each its own
// file in one folder, so that each clears the other's orphans while it saves. No save may
// fail, and each file must end as one menu whole.
TEST_P(SaveWays, SavesAtOnceNeverInterleave)
{
    const std::string target = MakeTarget();
    const std::string neighbour = dir.file("site/other-menu.js");
    for (const bool sameFile : { true, false }) {
        for (int round = 0; round < 10; ++round) {
            pid_t pids[2];
            for (int n = 0; n < 2; ++n) {
                const std::string& path = sameFile || n == 0 ? target : neighbour;
                pids[n] = StartChild({}, [&] {
                    for (int i = 0; i < 30; ++i)
                        SafeSave(path, SmallMenu((n + i) % 2));
                    return 0;
                });
                ASSERT_GE(pids[n], 0);
            }
            const std::string what
                = (sameFile ? "same file, round " : "two files, round ") + std::to_string(round);
            for (const pid_t pid : pids)
                EXPECT_EQ(ExitCodeOf(WaitFor(pid)), 0) << what << ": a save failed";
            const std::string bytes = ReadBytes(target);
            ASSERT_TRUE(bytes == SmallMenu(0) || bytes == SmallMenu(1))
                << what << ": " << bytes.size() << " bytes of neither menu";
        }
    }
    EXPECT_EQ(ListFolder(dir.path() / "site"), "menu.js other-menu.js");
}

// Someone else holds the lock on the file, as `flock menu.js sleep 30` run by another user
// does: the save gives up after a short wait as "Файл занят другой программой", the file
// untouched and nothing of ours left beside it.
TEST_P(SaveWays, ALockHeldByAnotherGivesUpAsBusy)
{
    const std::string target = MakeTarget();
    const bool root = ::geteuid() == 0;
    if (root) {
        ::chmod(dir.path().c_str(), 0755);
        ::chmod((dir.path() / "site").c_str(), 0755);
    }
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = StartChild({ .asNobody = root }, [&] {
        ::close(release[1]);
        const FileHandle file(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file || ::flock(file.get(), LOCK_EX) != 0)
            return 1;
        char byte = 0;
        if (::write(locked[1], &byte, 1) != 1)
            return 1;
        // Held until the test lets go.
        return ::read(release[0], &byte, 1) >= 0 ? 0 : 1;
    });
    ASSERT_GE(holder, 0);
    ::close(locked[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1) << "the other program took no lock";
    const int code = ErrorCodeOf([&] { SafeSave(target, Menu(1)); });
    ::close(release[1]);
    EXPECT_EQ(ExitCodeOf(WaitFor(holder)), 0);
    ::close(locked[0]);
    EXPECT_EQ(code, IoError::FileBusy);
    EXPECT_EQ(ReadBytes(target), Menu(0));
    EXPECT_EQ(ListFolder(dir.path() / "site"), "menu.js");
}

// A child saves the two menus in turn while this process reads the file over and over: each
// read gets one menu whole, whichever way the save goes, in place too.
TEST_P(SaveWays, AReadDuringSavesGetsOneMenuWhole)
{
    const std::string target = MakeTarget();
    SafeSave(target, SmallMenu(0));
    const pid_t pid = StartChild({}, [&] {
        for (int i = 1; i <= 60; ++i)
            SafeSave(target, SmallMenu(i % 2));
        return 0;
    });
    ASSERT_GE(pid, 0);
    int reads = 0, mixed = 0;
    for (;;) {
        siginfo_t ended {};
        const bool done
            = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0
            && ended.si_pid == pid;
        const std::string bytes = AsRead(target);
        ++reads;
        if (bytes != SmallMenu(0) && bytes != SmallMenu(1))
            ++mixed;
        if (done)
            break;
    }
    EXPECT_EQ(ExitCodeOf(WaitFor(pid)), 0) << "a save failed";
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
}

INSTANTIATE_TEST_SUITE_P(SafeSave, SaveWays, testing::ValuesIn(SaveWayCases),
    [](const auto& test) { return std::string(test.param.name); });

// A save killed while writing in place, as it leaves things: the file torn, the old bytes
// whole in the kept copy beside it. A read takes the copy; the next save puts the old bytes
// back first, so that even when it then fails the file is whole.
TEST(SafeSave, ATornFileIsReadFromItsCopyAndPutBackFirst)
{
    TempDir dir;
    const std::string target = dir.file("menu.js");
    WriteBytes(target, TornBytes(OldBytes, NewBytes, 500));
    const std::string copy = KeptCopyPath(dir.path().string(), StatOf(target));
    WriteBytes(copy, KeptCopyBytes(StatOf(target), OldBytes, NewBytes));
    EXPECT_EQ(AsRead(target), OldBytes);

    const int code = testfiles::RunWithFileSizeLimit(
        200, [&] { return ErrorCodeOf([&] { SafeSave(target, NewBytes); }); });
    EXPECT_EQ(code, 101) << "Disk full";
    EXPECT_EQ(ReadBytes(target), OldBytes);
    EXPECT_EQ(ListFolder(dir.path()), "menu.js");
}

// Points the user's data home, where kept copies go when a folder takes no new file, at a
// folder of the test's while it lives.
class DataHome : public testfiles::ScopedEnv {
public:
    explicit DataHome(const fs::path& folder)
        : ScopedEnv("XDG_DATA_HOME", folder.string())
    {
    }
};

// The same from the user's own folder of kept copies, where a save writing in place puts the
// copy when the file's folder takes no new file; a folder of copies that others may write is
// not trusted, as anyone could have put bytes of theirs there.
TEST(SafeSave, ATornFileIsReadFromItsCopyInTheUsersFolder)
{
    for (const mode_t keptMode : { 0700, 0777 }) {
        TempDir dir;
        const DataHome home(dir.path() / "data");
        const fs::path kept = dir.path() / "data/zorvik/kept";
        fs::create_directories(kept);
        ::chmod(kept.c_str(), 0700);
        fs::create_directory(dir.path() / "site");
        const std::string target = dir.file("site/menu.js");
        const std::string torn = TornBytes(OldBytes, NewBytes, 500);
        WriteBytes(target, torn);
        const std::string copy = KeptCopyFallbackPath(dir.file("site"), StatOf(target));
        ASSERT_TRUE(copy.starts_with(kept.string() + "/")) << copy;
        WriteBytes(copy, KeptCopyBytes(StatOf(target), OldBytes, NewBytes));
        ::chmod(kept.c_str(), keptMode);
        const bool trusted = keptMode == 0700;
        // The torn file's last line, zero bytes to the end, is read as a line.
        EXPECT_TRUE(AsRead(target) == (trusted ? OldBytes : torn + "\r\n")) << std::oct << keptMode;

        const int code = testfiles::RunWithFileSizeLimit(
            200, [&] { return ErrorCodeOf([&] { SafeSave(target, NewBytes); }); });
        if (trusted) {
            EXPECT_EQ(code, 101) << "Disk full";
            EXPECT_EQ(ReadBytes(target), OldBytes);
            EXPECT_FALSE(fs::exists(copy));
        }
        EXPECT_EQ(ListFolder(dir.path() / "site"), "menu.js");
    }
}

// A shared file in a folder the user may not add to is written in place, its kept copy in the
// user's own folder: a save killed there is undone all the same, and nothing is ever added
// to the shared folder.
TEST(SafeSave, KilledInAFolderThatTakesNoNewFileLeavesACopyInTheUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a second user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path data = dir.path() / "data";
    fs::create_directory(data);
    ASSERT_EQ(::chown(data.c_str(), Nobody, Nobody), 0);
    const DataHome home(data);
    const fs::path site = dir.path() / "site";
    fs::create_directory(site);
    ::chmod(site.c_str(), 0755);
    const std::string target = (site / "menu.js").string();
    WriteBytes(target, Menu(0));
    ::chmod(target.c_str(), 0666);

    const auto readsAMenu = [&] { return IsAMenu(AsRead(target)) ? 0 : 1; };
    std::mt19937 random(1251);
    for (int kill = 0; kill < 30; ++kill) {
        ASSERT_TRUE(KillASaveAtRandom({ .asNobody = true }, target, random)) << "kill " << kill;
        ASSERT_EQ(RunInChild({ .asNobody = true }, readsAMenu), 0)
            << "kill " << kill << ": read neither menu";
        ASSERT_EQ(ListFolder(site), "menu.js") << "kill " << kill;
    }
    ASSERT_EQ(RunInChild({ .asNobody = true },
                  [&] { return ErrorCodeOf([&] { SafeSave(target, Menu(0)); }); }),
        0);
    EXPECT_EQ(ReadBytes(target), Menu(0));
    EXPECT_EQ(ListFolder(data / "zorvik/kept"), "") << "the copy goes with the save";
}

// What a read tells of the file besides its items (encoding, lines passed over) comes from
// the same bytes as the items: the copy, not the torn file.
TEST(SafeSave, ATornFileIsSurveyedFromItsCopy)
{
    TempDir dir;
    const std::string target = dir.file("menu.js");
    const std::string copyBytes
        = "\xEF\xBB\xBF"
          "document.writeln('<option value=\"a.htm\">\xD0\xB0</option>');\r\n";
    const std::string newBytes = "// \xE0\r\nvar x;\r\n" + OldBytes;
    WriteBytes(target, TornBytes(copyBytes, newBytes, 12));
    WriteBytes(KeptCopyPath(dir.path().string(), StatOf(target)),
        KeptCopyBytes(StatOf(target), copyBytes, newBytes));
    ItemTables tables;
    const ScriptReadResult read = ReadDropdownScript(target, tables);
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(tables.Captions[0], "\xD0\xB0");
    EXPECT_EQ(read.format.encoding, MenuEncoding::Utf8);
    EXPECT_TRUE(read.format.byteOrderMark);
    EXPECT_EQ(read.skippedLines, 0u);
}

// A copy is taken only from the user, root or the file's owner: anyone else could plant one
// to put bytes of theirs into the file. The next save removes it all the same.
TEST(SafeSave, AKeptCopyOfAnotherUserIsNotTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    const struct {
        uid_t fileOwner, copyOwner;
        bool taken;
    } cases[] = { { 0, 0, true }, { Nobody, Nobody, true }, { 0, Nobody, false } };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string target = dir.file("menu.js");
        const std::string torn = TornBytes(OldBytes, NewBytes, 500);
        WriteBytes(target, torn);
        ASSERT_EQ(::chown(target.c_str(), c.fileOwner, c.fileOwner), 0);
        const std::string copy = KeptCopyPath(dir.path().string(), StatOf(target));
        WriteBytes(copy, KeptCopyBytes(StatOf(target), OldBytes, NewBytes));
        ASSERT_EQ(::chown(copy.c_str(), c.copyOwner, c.copyOwner), 0);
        EXPECT_TRUE(AsRead(target) == (c.taken ? OldBytes : torn + "\r\n"))
            << c.fileOwner << " " << c.copyOwner;
        // Once the file is whole again, a copy not taken is stale.
        SafeSave(target, NewBytes);
        EXPECT_EQ(ReadBytes(target), NewBytes);
        EXPECT_EQ(ListFolder(dir.path()), "menu.js");
    }
}

// A kept copy stands for the file only as long as the file is what the save that made it left:
// torn between the copy's old and new bytes. Changed since by anyone else (edited in place
// after the kill, or removed and made anew under the same inode number), or whole in the new
// bytes, the file is read as it is, and the next save writes over it without putting the old
// bytes back, the copy gone.
TEST(SafeSave, AKeptCopyIsTakenOnlyForTheFileTheSaveLeft)
{
    const std::string edited = "document.writeln('<option value=\"e.htm\">edited</option>');\r\n";
    // A save of a shorter menu over a longer one, and of a longer over a shorter.
    const std::string& big = NewBytes;
    std::string small;
    for (int i = 0; i < 20; ++i)
        small += OldBytes;
    std::string changed = TornBytes(big, small, 600);
    changed[3000] = '#';
    const struct {
        const char* name;
        std::string file; // what stands at the file's place when it is read
        bool removedFirst; // a new file, under the old one's inode number when it gets it
        std::string copyOld, copyNew; // what the copy says the save was writing
        bool taken;
    } cases[] = {
        { "killed before it wrote", big, false, big, small, true },
        { "killed half-way", TornBytes(big, small, 600), false, big, small, true },
        { "killed half-way, room reserved", TornBytes(OldBytes, NewBytes, 700), false, OldBytes,
            NewBytes, true },
        { "killed before the copy went", small, false, big, small, false },
        { "edited in place since", edited, false, big, small, false },
        { "one byte changed since", changed, false, big, small, false },
        { "made anew since", edited, true, big, small, false },
        { "a copy of an earlier save", small, false, edited, OldBytes, false },
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string target = dir.file("menu.js");
        if (c.removedFirst) {
            WriteBytes(target, OldBytes);
            ::unlink(target.c_str());
        }
        WriteBytes(target, c.file);
        WriteBytes(KeptCopyPath(dir.path().string(), StatOf(target)),
            KeptCopyBytes(StatOf(target), c.copyOld, c.copyNew));
        EXPECT_TRUE(AsRead(target) == (c.taken ? c.copyOld : c.file)) << c.name;
        SafeSave(target, edited + edited);
        EXPECT_TRUE(ReadBytes(target) == edited + edited) << c.name;
        EXPECT_EQ(ListFolder(dir.path()), "menu.js") << c.name;
    }
    // A copy as older versions made them, the old bytes alone, says nothing of the file.
    TempDir dir;
    const std::string target = dir.file("menu.js");
    WriteBytes(target, TornBytes(OldBytes, NewBytes, 700));
    WriteBytes(KeptCopyPath(dir.path().string(), StatOf(target)), OldBytes);
    EXPECT_TRUE(AsRead(target) == TornBytes(OldBytes, NewBytes, 700) + "\r\n");
}

class SafeSaveTest : public testing::Test {
protected:
    TempDir dir;
    std::string target = dir.file("menu.js");
};

TEST_F(SafeSaveTest, CreatesAndReplacesWithNothingLeftBehind)
{
    SafeSave(target, "first\r\n");
    EXPECT_EQ(ReadBytes(target), "first\r\n");
    chmod(target.c_str(), 0640);
    SafeSave(target, "second");
    EXPECT_EQ(ReadBytes(target), "second");
    struct stat st { };
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(testfiles::ListFolder(dir.path()), "menu.js");
}

TEST_F(SafeSaveTest, WritesThroughASymbolicLink)
{
    WriteBytes(dir.file("real.js"), "old");
    std::filesystem::create_symlink("real.js", target);
    SafeSave(target, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    EXPECT_EQ(ReadBytes(dir.file("real.js")), "new");
}

TEST_F(SafeSaveTest, FailedWriteKeepsTheOldFile)
{
    const std::string old(4096, 'o');
    WriteBytes(target, old);
    // The limit lets the temporary file start but not finish.
    const int code = testfiles::RunWithFileSizeLimit(1000,
        [&] { return testfiles::ErrorCodeOf([&] { SafeSave(target, std::string(5000, 'n')); }); });
    EXPECT_EQ(code, 101) << "Disk full";
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(testfiles::ListFolder(dir.path()), "menu.js");
}

TEST_F(SafeSaveTest, AFileTheUserMayNotWriteIsNotReplaced)
{
    // Root may write anything: then the save runs as an ordinary user in a child process,
    // in a folder that user may write to.
    chmod(dir.path().c_str(), 0777);
    WriteBytes(target, "read-only");
    chmod(target.c_str(), 0444);
    const int code = RunInChild({ .asNobody = ::geteuid() == 0 },
        [&] { return ErrorCodeOf([&] { SafeSave(target, "replaced"); }); });
    EXPECT_EQ(code, 5) << "File access denied";
    EXPECT_EQ(ReadBytes(target), "read-only");
    EXPECT_EQ(testfiles::ListFolder(dir.path()), "menu.js");
}

TEST_F(SafeSaveTest, ANameNearTheLengthLimitSaves)
{
    const std::string longName = dir.file(std::string(250, 'n') + ".js");
    SafeSave(longName, "x");
    EXPECT_EQ(ReadBytes(longName), "x");
}

TEST_F(SafeSaveTest, BadTargetsRaiseTheirCode)
{
    std::filesystem::create_directory(dir.file("folder.js"));
    const struct {
        std::string path;
        int code;
    } cases[] = {
        { dir.file("folder.js"), 5 },
        { dir.file("missing/menu.js"), 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(testfiles::ErrorCodeOf([&] { SafeSave(c.path, "x"); }), c.code) << c.path;
    EXPECT_EQ(testfiles::ListFolder(dir.path()), "folder.js");
}

} // namespace
