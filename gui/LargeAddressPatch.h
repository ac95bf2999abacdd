// The LargeAddress button: it recognises the install folder's executable and, for a known
// build, sets or clears the flag that lets the game use more than 2 GB of memory.
#pragma once

#include "core/game/ExeIdentity.h"

#include <wx/string.h>

#include <functional>

class wxButton;
class wxCommandEvent;

class LargeAddressPatch {
public:
    // `gameRunning` tells whether the game runs (its executable is then left alone).
    LargeAddressPatch(wxButton* button, std::function<wxString()> installFolder,
                      std::function<bool()> gameRunning);

    // Told the build the executable was recognised as, each time it is.
    void SetOnRecognised(std::function<void(exe::Build)> handler) {
        onRecognised_ = std::move(handler);
    }

    // Recognise the install folder's executable and set up the button for it.
    void IdentifyExe();

private:
    void OnPress(wxCommandEvent& event);
    void ShowFlag(bool set);
    wxString ExePath() const;

    wxButton* button_;
    std::function<wxString()> installFolder_;
    std::function<bool()> gameRunning_;
    std::function<void(exe::Build)> onRecognised_;

    // The executable that the last identification looked at, so that the toggle never writes
    // into a file that was not recognised.
    wxString identifiedPath_;
    exe::Identification identified_;
    bool flagSet_ = false;
};
