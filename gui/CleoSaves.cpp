#include "gui/CleoSaves.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "gui/Reasons.h"

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/log.h>

using platform::JoinPath;

wxString CleoSavesFolder(const wxString& installFolder) {
    if (installFolder.empty() || !wxDirExists(installFolder))
        return wxString();
    return JoinPath(JoinPath(installFolder, "cleo"), "cleo_saves");
}

CleoSaves::CleoSaves(wxCheckBox* box) : box_(box) {}

void CleoSaves::BeforeRun(const wxString& installFolder) {
    if (!box_->GetValue())
        return;
    const wxString folder = CleoSavesFolder(installFolder);
    if (folder.empty() || !wxDirExists(folder))
        return;
    if (const platform::Result removed = platform::RemoveFolderTree(folder); !removed)
        wxLogError("%s", WithReason(_("Can't delete the CLEO saves!"), removed.Words()));
}
