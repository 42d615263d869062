/*
 * Gives the fuzz targets a scratch folder, input files and a descriptor probe. A failed mkdtemp,
 * open or write ends in Fail, whose abort skips static destructors, so the folder then stays on
 * disk.
 */
#include "FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fuzzfiles {

namespace {

// Made on first use and removed at exit with everything in it.
struct Folder {
    std::string path;
    Folder();
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Folder::Folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data()))
        Fail("mkdtemp");
    path = pattern;
}

} // namespace

const std::string& WorkDir()
{
    static const Folder folder;
    return folder.path;
}

void WriteBytes(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot create the input file");
    std::size_t done = 0;
    // One write may take only part: if 4 of 10 bytes go, the next starts at offset 4 with 6 left.
    // Empty input leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            Fail("cannot write the input file");
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

int LowestFreeFd()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open /dev/null");
    ::close(fd);
    // Already closed, so the number is only good for comparing.
    return fd;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzzfiles
