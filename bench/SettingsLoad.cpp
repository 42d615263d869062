// Reads PROGRAM_DIR's Options.ini the way the window does at start-up and prints how often
// the folder control was told to move and the error code (0 for none). The control here
// lists its folder each time it is told, as the directory list box does, so that a run
// shows what start-up costs in the core and in that listing.
#include "IoError.h"
#include "Settings.h"

#include <cstdio>
#include <dirent.h>
#include <exception>

namespace {

class ListingSite : public zorvik::SiteDirectory {
public:
    explicit ListingSite(std::string directory)
        : m_directory(std::move(directory))
    {
    }
    int told = 0;
    long listed = 0;

    std::string Directory() const override { return m_directory; }
    void SetDirectory(const std::string& value) override
    {
        ++told;
        m_directory = zorvik::EnterDirectory(m_directory, value);
        if (DIR* dir = ::opendir(m_directory.c_str())) {
            while (::readdir(dir))
                ++listed;
            ::closedir(dir);
        }
    }

private:
    std::string m_directory;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIR\n", argv[0]);
        return 2;
    }
    ListingSite site(zorvik::CurrentDirectory());
    int code = 0;
    try {
        zorvik::LoadSettings(argv[1], site);
    } catch (const zorvik::IoError& e) {
        code = e.code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("told %d, code %d\n", site.told, code);
    return 0;
}
