#include "tests/TestFiles.h"

#include "core/saves/BackupOps.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace testing_files {
TempDir::TempDir() {
    char name[] = "/tmp/brimvale-test-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempDir::~TempDir() {
    // Files made immutable by a test would stay: clear the flag first.
    std::system(("chattr -R -i '" + std::string(path_.fn_str()) + "' 2>/dev/null").c_str());
    saves::RemoveFolderTree(path_);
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

std::set<std::string> Entries(const wxString& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

bool SetImmutable(const wxString& path, bool immutable) {
    const std::string command = std::string("chattr ") + (immutable ? "+i" : "-i") + " '" +
                                std::string(path.fn_str()) + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void WriteScript(const wxString& path, const std::string& body) {
    WriteFile(path, body);
    ::chmod(path.fn_str(), 0755);
}

} // namespace testing_files
