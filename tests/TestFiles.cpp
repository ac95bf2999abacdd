#include "tests/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace testing_files {
namespace {
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

TempDir::TempDir() {
    char name[] = "/tmp/brimvale-test-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempDir::~TempDir() {
    // Files made immutable by a test would stay: clear the flag first.
    std::system(("chattr -R -i '" + std::string(path_.fn_str()) + "' 2>/dev/null").c_str());
    ::nftw(path_.fn_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const wxString& path, const std::string& bytes) {
    std::ofstream out(std::string(path.fn_str()), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + std::string(path.utf8_str()));
}

std::string ReadFile(const wxString& path) {
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Exists(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

void MakeDirs(const wxString& path) {
    wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL);
}

void WriteScript(const wxString& path, const std::string& body) {
    WriteFile(path, body);
    ::chmod(path.fn_str(), 0755);
}

} // namespace testing_files
