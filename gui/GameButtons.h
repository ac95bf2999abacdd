// The two game buttons: Run (which becomes Kill while the game runs) and LargeAddress, which
// toggles the large-address flag of a recognised executable.
#pragma once

#include "core/game/ExeIdentity.h"

#include "core/game/LaunchRoute.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <functional>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxSpinCtrl;

namespace game {
class GameProcess;
}

class GameButtons {
public:
    GameButtons(wxButton* runButton, wxButton* largeAddressButton, wxCheckBox* deleteCleoSavesBox,
                wxSpinCtrl* priorityInput, game::GameProcess& game,
                std::function<wxString()> installFolder);

    // Told after a game was started here.
    void SetOnGameStarted(std::function<void()> handler) { onStarted_ = std::move(handler); }
    // Told when a game has ended by itself or a kill has finished, whatever its outcome.
    void SetOnGameStopped(std::function<void()> handler) { onStopped_ = std::move(handler); }

    // Recognise the install folder's executable and set up the LargeAddress button for it.
    void IdentifyExe();

    // The Run button's action: start the game, or kill the one running.
    void RunOrKill();

    // The window is closing: no game started elsewhere is taken up any more, and the end of
    // the game the close ends is not reported.
    void WindowClosing();

private:
    void OnRun(wxCommandEvent& event);
    void OnLargeAddress(wxCommandEvent& event);
    void OnGameEnded(int exitCode);
    void SetRunLabel(const wxString& label);
    // While no game runs, a game started elsewhere (Steam, a launcher, a terminal) whose program
    // is the install folder's is followed.
    void LookForGameStartedElsewhere();
    const game::LaunchRoute& RouteOf(const wxString& installFolder);
    // Back to looking often for a game started elsewhere (a game ended, the folder changed).
    void LookOftenAgain();
    void ShowLargeAddress(bool set);
    wxString ExePath() const;

    wxButton* runButton_;
    wxButton* largeAddressButton_;
    wxCheckBox* deleteCleoSavesBox_;
    wxSpinCtrl* priorityInput_;
    game::GameProcess& game_;
    std::function<wxString()> installFolder_;
    std::function<void()> onStarted_;
    std::function<void()> onStopped_;

    // The executable that the last identification looked at, so that the large-address toggle
    // never writes into a file that was not recognised.
    wxString identifiedPath_;
    exe::Identification identified_;
    bool largeAddressSet_ = false;

    wxTimer lookTimer_;
    platform::ProgramLookout lookout_{game::GameProcessNames()};
    int quietLooks_ = 0;   // looks that found nothing since the last change
    bool closing_ = false; // the window is closing
    wxString routeFolder_; // the install folder `route_` was worked out for
    game::LaunchRoute route_;
};
