// The Run button, which becomes Kill while the game runs, and the lookout for a game started
// elsewhere, which Run then kills too. It works out how the game is started from the install
// folder (the launch route) and keeps that until the folder changes.
#pragma once

#include "core/game/ExeIdentity.h"

#include "core/game/LaunchRoute.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <functional>

class wxButton;
class wxCommandEvent;
class wxSpinCtrl;

namespace game {
class GameProcess;
struct GameEnd;
} // namespace game

class GameButtons {
public:
    GameButtons(wxButton* runButton, wxSpinCtrl* priorityInput, game::GameProcess& game,
                std::function<wxString()> installFolder);

    // Told at every press of Run, once the install folder is known to be a folder, before the
    // game is started or killed.
    void SetOnPress(std::function<void(const wxString& installFolder)> handler) {
        onPress_ = std::move(handler);
    }
    // Told after a game was started here.
    void SetOnGameStarted(std::function<void()> handler) { onStarted_ = std::move(handler); }
    // Told once a game has ended (by itself, by Kill or by the close), with Run reading Run
    // again, and when a start failed.
    void SetOnGameStopped(std::function<void()> handler) { onStopped_ = std::move(handler); }

    // Run's tooltip names the game `build` that the install folder's executable is.
    void ShowBuild(exe::Build build);

    // The window is closing: no game started elsewhere is taken up any more, and no game's
    // end is reported (the program is ending).
    void WindowClosing();

private:
    void OnRun(wxCommandEvent& event);
    // Start the game, or kill the one running.
    void RunOrKill();
    void OnGameEnded(const game::GameEnd& end);
    void SetRunLabel(const wxString& label);
    // While no game runs, a game started elsewhere (Steam, a launcher, a terminal) whose program
    // is the install folder's is followed.
    void LookForGameStartedElsewhere();
    const game::LaunchRoute& RouteOf(const wxString& installFolder);
    // Back to looking often for a game started elsewhere (a game ended, the folder changed).
    void LookOftenAgain();
    wxString ExePath() const;

    wxButton* runButton_;
    wxSpinCtrl* priorityInput_;
    game::GameProcess& game_;
    std::function<wxString()> installFolder_;
    std::function<void(const wxString&)> onPress_;
    std::function<void()> onStarted_;
    std::function<void()> onStopped_;

    wxTimer lookTimer_;
    platform::ProgramLookout lookout_{game::GameProcessNames()};
    int quietLooks_ = 0;   // looks that found nothing since the last change
    bool closing_ = false; // the window is closing
    wxString routeFolder_; // the install folder `route_` was worked out for
    game::LaunchRoute route_;
};
