#include "core/platform/Folders.h"

namespace platform {

std::vector<Subfolder> ListSubfolders(const wxString& folder) {
    std::vector<Subfolder> found;
    ForEachSubfolder(folder, 0, false, false, [&found](Subfolder& subfolder) {
        found.push_back(std::move(subfolder));
        return true;
    });
    return found;
}

} // namespace platform
