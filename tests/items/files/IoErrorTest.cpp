// What the user is told when a file cannot be read or written: each failure brought about for
// real, through the script reader and writer, in a child process set up for it.
#include "IoError.h"
#include "DropdownScript.h"
#include "ItemTables.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvik;
using testfiles::TempDir;

namespace {

constexpr uid_t Nobody = 65534;

// The code and the message, full stop included, of the IoError that action throws in a child
// process after setUp; "none" when it throws none, "set-up failed" when setUp returns false.
std::string ToldInChild(const std::function<bool()>& setUp, const std::function<void()>& action)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const int code = testfiles::RunInChild([&] {
        ::close(pipeFds[0]);
        std::string told = "set-up failed";
        if (setUp()) {
            told = "none";
            try {
                action();
            } catch (const IoError& e) {
                told = std::to_string(e.code()) + " " + WithFullStop(e.what());
            }
        }
        const bool sent
            = ::write(pipeFds[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
        return sent ? 0 : 1;
    });
    ::close(pipeFds[1]);
    std::string told;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        told.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    return code == 0 ? told : "child ended with " + std::to_string(code);
}

// Root may read and write anything: the failures of an ordinary user are met as one.
bool AsOrdinaryUser()
{
    return ::geteuid() != 0 || (::setgid(Nobody) == 0 && ::setuid(Nobody) == 0);
}

struct FailureCase {
    const char* name;
    std::function<bool()> setUp;
    // Reads or writes under dir.
    std::function<void(const TempDir& dir)> action;
    const char* told;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class IoErrorTold : public testing::TestWithParam<FailureCase> { };

TEST_P(IoErrorTold, NamesWhatWentWrong)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ItemTables tables;
    for (int p = 0; p < 100; ++p) {
        tables.Captions[p] = "Item " + std::to_string(p);
        tables.Links[p + 1] = "page" + std::to_string(p) + ".htm";
    }
    WriteDropdownScript(dir.file("menu.js"), 100, tables);
    testfiles::WriteBytes(dir.file("secret.js"), "<option value=\"a\">A</option>\r\n");
    ::chmod(dir.file("secret.js").c_str(), 0);

    EXPECT_EQ(ToldInChild(c.setUp, [&] { c.action(dir); }), c.told);
}

const auto NoSetUp = [] { return true; };

void Read(const std::string& path)
{
    auto tables = std::make_unique<ItemTables>();
    ReadDropdownScript(path, *tables);
}

INSTANTIATE_TEST_SUITE_P(IoError, IoErrorTold,
    testing::Values(
        FailureCase { "MissingFile", NoSetUp,
            [](const TempDir& dir) { Read(dir.file("missing.js")); }, "2 File not found." },
        FailureCase { "MissingFolder", NoSetUp,
            [](const TempDir& dir) { Read(dir.file("nowhere/menu.js")); }, "3 Invalid filename." },
        FailureCase { "FileTheUserMayNotRead", AsOrdinaryUser,
            [](const TempDir& dir) { Read(dir.file("secret.js")); }, "5 File access denied." },
        // The next descriptor the process would get is the first one over its limit.
        FailureCase { "NoDescriptorLeft",
            [] {
                // The sanitizers check an object's type through a pipe the first time they
                // meet it, which takes descriptors: they meet the error here, while there are.
                try {
                    throw IoError::FromErrno(EMFILE, "/");
                } catch (const IoError& e) {
                    if (WithFullStop(e.what()).empty() || e.code() != 4)
                        return false;
                }
                const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (next < 0 || ::close(next) != 0)
                    return false;
                rlimit limit {};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = static_cast<rlim_t>(next);
                return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
            },
            [](const TempDir& dir) { Read(dir.file("menu.js")); }, "4 Too many open files." },
        // A file-size limit below the menu's size fails the write as a full disk does.
        FailureCase { "NoRoomForTheFile",
            [] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit { 1000, 1000 };
                return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            [](const TempDir& dir) {
                auto tables = std::make_unique<ItemTables>();
                ReadDropdownScript(dir.file("menu.js"), *tables);
                WriteDropdownScript(dir.file("copy.js"), 100, *tables);
            },
            "101 Disk full." }),
    [](const auto& test) { return std::string(test.param.name); });

// A system error that has no code of its own is told by its number, never as one of the
// named ones: EIO is 5, which would otherwise read "File access denied".
TEST(IoError, ASystemErrorWithoutACodeIsToldByItsNumber)
{
    for (const int err : { EIO, ENETDOWN, ENETUNREACH, EISCONN }) {
        const IoError error = IoError::FromErrno(err, "/site/menu.js");
        EXPECT_EQ(WithFullStop(error.what()),
            "I/O error " + std::to_string(IoError::UnnamedErrnoBase + err) + ".")
            << err;
        EXPECT_EQ(error.path(), "/site/menu.js");
    }
}

} // namespace
