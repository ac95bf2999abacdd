#include "core/platform/Folders.h"

namespace platform {

std::vector<Subfolder> ListSubfolders(const wxString& folder, size_t headBytes,
                                      bool noteTemporaries, bool details) {
    std::vector<Subfolder> found;
    ForEachSubfolder(folder, headBytes, noteTemporaries, details, [&found](Subfolder& subfolder) {
        found.push_back(std::move(subfolder));
        return true;
    });
    return found;
}

} // namespace platform
