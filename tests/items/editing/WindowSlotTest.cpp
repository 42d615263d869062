// Where a window opens among the program's windows open at once.
#include "WindowSlot.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

using zorvik::WindowSlot;

TEST(WindowSlot, EachWindowOpenAtOnceTakesThePlaceAfterTheOthers)
{
    testfiles::TempDir dir;
    const std::string folder = dir.file("windows");
    auto first = std::make_unique<WindowSlot>(folder);
    auto second = std::make_unique<WindowSlot>(folder);
    auto third = std::make_unique<WindowSlot>(folder);
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(third->Index(), 2);
#ifndef _WIN32
    struct stat info { };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
    // A window closed leaves its place to the next one.
    second.reset();
    EXPECT_EQ(WindowSlot(folder).Index(), 1);
#ifndef _WIN32
    // So does one whose process ended, however: the lock went with it.
    EXPECT_EQ(testfiles::RunInChild([&] { return WindowSlot(folder).Index(); }), 1);
#endif

    // With every place taken, or in a folder others may write, a window opens at the first.
    std::vector<std::unique_ptr<WindowSlot>> more;
    for (int i = 0; i < WindowSlot::Slots; ++i)
        more.push_back(std::make_unique<WindowSlot>(folder));
    EXPECT_EQ(WindowSlot(folder).Index(), 0);
    more.clear();
#ifndef _WIN32
    // A folder others may write is a POSIX mode.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(WindowSlot(folder).Index(), 0) << "the first place is still held";
#endif
}

} // namespace
