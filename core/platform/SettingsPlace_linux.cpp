// The store is a file in the user's configuration folder.
#include "core/platform/SettingsPlace.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/UserPaths.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace platform {

wxConfigBase* OpenSettingsStore() {
    const wxString local = SettingsFilePath();
    wxFileName::Mkdir(wxFileName(local).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A damaged file must not greet the player with parser messages or the toolkit's assertion
    // boxes: what can be read is kept, the rest reads as the defaults, and the next close writes
    // the settings again.
    wxLogNull quiet;
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    wxConfigBase* store =
        new wxFileConfig("Brimvale", "Quenlyn's Lab Software", local, GlobalSettingsFilePath(),
                         wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    wxSetAssertHandler(previous);
    return store;
}

wxString SettingsStorePlaceLine() {
    return wxString::Format(_("The program settings are saved in the file %s,"),
                            SettingsFilePath());
}

Result RemoveSettingsStore() {
    const wxString local = SettingsFilePath();
    if (!ExistsNoFollow(local))
        return Result::Success();
    if (const Result removed = RemoveFile(local); !removed)
        return Result::Failure(removed.Code(), local + ": " + removed.Words());
    // The vendor's folder goes too when nothing else is left in it; one that holds anything
    // stays as it is, which is no failure of the removal.
    (void)RemoveFolderIfEmpty(wxFileName(local).GetPath());
    return Result::Success();
}

} // namespace platform
