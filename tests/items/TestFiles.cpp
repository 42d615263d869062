/*
 * Gives tests their temporary folders, changed environment variables, files with exact bytes and
 * filled menus. TempDir and ScopedEnv undo in the destructor what the constructor did, so a test
 * that returns early is tidied up too. The file helpers throw runtime_error on failure, and
 * ErrorCodeOf catches only IoError, so a failed preparation is not mistaken for a result.
 */
#include "TestFiles.h"

#include "IoError.h"
#include "Menu.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace testfiles {

TempDir::TempDir()
{
#ifdef _WIN32
    // A name of letters and digits only: the standard library takes a narrow path's bytes
    // one by one there, not as UTF-8.
    thread_local std::mt19937_64 random { std::random_device {}() };
    // create_directory returns false for a folder that already exists, so another number is drawn
    // until the folder is a new one; other failures throw and leave the loop.
    for (;;) {
        m_path
            = std::filesystem::temp_directory_path() / ("zorvik-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(m_path))
            break;
    }
#else
    // mkdtemp writes the final name over the six X characters, so it needs the string's own
    // buffer, and pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
#endif
}

TempDir::~TempDir()
{
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Only the pointer to the name is kept, so its text must outlive the object, as a literal does.
ScopedEnv::ScopedEnv(const char* name, const std::string& value)
    : m_name(name)
{
    // The old value is copied before the change, which may invalidate the pointer from getenv. On
    // POSIX an empty m_old means the variable was not set, and the destructor then removes it.
    if (const char* old = std::getenv(name))
        m_old = old;
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

ScopedEnv::~ScopedEnv()
{
#ifdef _WIN32
    ::_putenv_s(m_name, m_old ? m_old->c_str() : "");
#else
    if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
    else
        ::unsetenv(m_name);
#endif
}

std::filesystem::path Path(const std::string& utf8)
{
    return zorvik::platform::PathOf(utf8);
}

void MakeFolders(const std::string& utf8)
{
    std::filesystem::create_directories(Path(utf8));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteSparse(const std::string& path, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // One zero byte at size - 1 sets the length: at 999 for a size of 1000. For size 0 the
    // subtraction would wrap round. The pieces come afterwards, so one that reaches the last byte
    // is not overwritten.
    if (size > 0) {
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\0');
    }
    for (const auto& [at, bytes] : pieces) {
        out.seekp(static_cast<std::streamoff>(at));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int ErrorCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const zorvik::IoError& e) {
        return e.code();
    }
    return 0;
}

std::string ListFolder(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // UTF-8 on Windows too, where string() would give the ANSI code page's bytes.
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // The directory iterator has no set order; sorted, the names can be compared as one string,
    // such as "a.js b.js".
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

void FillMenu(zorvik::Menu& menu, const std::vector<std::string>& captions, int selected)
{
    auto tables = std::make_unique<zorvik::ItemTables>();
    // The texts go in without conversion: a first caption A fills Captions[0] with A and Links[1]
    // with A.htm.
    for (std::size_t p = 0; p < captions.size(); ++p) {
        tables->Captions[p] = captions[p];
        tables->Links[p + 1] = captions[p] + ".htm";
    }
    tables->SelectedNo = selected;
    menu.Replace(std::move(*tables), static_cast<int>(captions.size()));
}

} // namespace testfiles
