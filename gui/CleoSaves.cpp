/*
 * Finds the CLEO save folder inside an install folder and, while the box is ticked, deletes it
 * before a run; a failure is only logged, so the caller carries on.
 */
#include "gui/CleoSaves.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/saves/SaveSlots.h"
#include "gui/Reasons.h"

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/log.h>

wxString CleoSavesFolder(const wxString& installFolder) {
    if (installFolder.empty() || !wxDirExists(installFolder))
        return wxString();
    return saves::CleoSavesFolderPath(installFolder);
}

CleoSaves::CleoSaves(wxCheckBox* box) : box_(box) {}

void CleoSaves::BeforeRun(const wxString& installFolder) {
    if (!box_->GetValue())
        return;
    const wxString folder = CleoSavesFolder(installFolder);
    // No folder means nothing to delete, so a game without CLEO saves gives no error.
    if (folder.empty() || !wxDirExists(folder))
        return;
    if (const platform::Result removed = platform::RemoveFolderTree(folder); !removed)
        wxLogError("%s", WithReason(_("Can't delete the CLEO saves!"), removed.Words()));
}
