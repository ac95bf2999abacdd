#include "tests/TestFiles.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstdint>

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

EnvGuard::EnvGuard(const wxString& name) : name_(name), had_(wxGetEnv(name, &old_)) {}

EnvGuard::~EnvGuard() {
    if (had_)
        wxSetEnv(name_, old_);
    else
        wxUnsetEnv(name_);
}

void EnvGuard::Set(const wxString& value) {
    wxSetEnv(name_, value);
}

void EnvGuard::Unset() {
    wxUnsetEnv(name_);
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

std::string CompleteSave(const std::string& name, unsigned seed) {
    std::string bytes(202752, '\0');
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    const std::string field = name.substr(0, 20);
    std::copy(field.begin(), field.end(), bytes.begin() + 9);
    bytes[9 + field.size()] = '\0';
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<char>(sum >> (8 * i));
    return bytes;
}

} // namespace testing_files
