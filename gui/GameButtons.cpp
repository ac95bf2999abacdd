#include "gui/GameButtons.h"

#include "core/game/GameLaunch.h"
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/Priority.h"
#include "core/platform/ProgramLookout.h"
#include "gui/Reasons.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

GameButtons::GameButtons(wxButton* runButton, wxSpinCtrl* priorityInput, game::GameProcess& game,
                         std::function<wxString()> installFolder)
    : runButton_(runButton), priorityInput_(priorityInput), game_(game),
      installFolder_(std::move(installFolder)) {
    runButton_->Bind(wxEVT_BUTTON, &GameButtons::OnRun, this);
    game_.SetEndHandler([this](const game::GameEnd& end) { OnGameEnded(end); });
    game_.SetProblemHandler([](const wxString& what, const platform::Result& why) {
        wxLogError("%s", WithReason(what, why.Words()));
    });
    lookTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LookForGameStartedElsewhere(); });
    lookTimer_.Start(game::LookElsewhereIntervalMs);
}

const game::LaunchRoute& GameButtons::RouteOf(const wxString& installFolder) {
    if (installFolder != routeFolder_) {
        route_ = game::RouteFor(installFolder, wxGetHomeDir());
        routeFolder_ = installFolder;
        LookOftenAgain();
    }
    return route_;
}

void GameButtons::LookOftenAgain() {
    if (quietLooks_ >= game::LookElsewhereQuickLooks && lookTimer_.IsRunning())
        lookTimer_.Start(game::LookElsewhereIntervalMs);
    quietLooks_ = 0;
}

void GameButtons::LookForGameStartedElsewhere() {
    const wxString installFolder = installFolder_();
    if (game_.IsRunning() || closing_)
        return;
    // A game an earlier Brimvale started (and did not see end) is ours again, as it was.
    const bool folderSet = !installFolder.empty() && wxDirExists(installFolder);
    const game::LaunchSpec launch =
        folderSet ? game::SpecFor(RouteOf(installFolder), ExePath(), installFolder, 50)
                  : game::LaunchSpec();
    if (game_.TakeBack(launch)) {
        SetRunLabel(_("Kill GTASA Process"));
        if (onStarted_)
            onStarted_();
        return;
    }
    if (!folderSet)
        return;
    const game::LaunchRoute& route = RouteOf(installFolder);
    std::shared_ptr<platform::ProcessInHand> found;
    const long pid =
        game::FindGameStartedElsewhere(lookout_, installFolder, route, wxGetHomeDir(), &found);
    // (A game that ended since it was found, its id gone to another process, is not followed.)
    if (pid <= 0 || !game_.Adopt(pid, launch, found)) {
        if (++quietLooks_ == game::LookElsewhereQuickLooks)
            lookTimer_.Start(game::LookElsewhereSlowIntervalMs);
        return;
    }
    SetRunLabel(_("Kill GTASA Process"));
    if (onStarted_)
        onStarted_();
}

wxString GameButtons::ExePath() const {
    return game::GameExe(installFolder_());
}

void GameButtons::SetRunLabel(const wxString& label) {
    if (runButton_->GetLabel() != label)
        runButton_->SetLabel(label);
}

void GameButtons::OnRun(wxCommandEvent&) {
    RunOrKill();
}

void GameButtons::RunOrKill() {
    const wxString installFolder = installFolder_();
    if (installFolder.empty() || !wxDirExists(installFolder)) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }
    // What has to happen first at every press, a start or a kill (the CLEO saves go).
    if (onPress_)
        onPress_(installFolder);

    if (game_.IsRunning()) {
        // The window goes on while the kill is awaited; the label comes back with the game's
        // end, once the game and everything it started are gone.
        game_.Stop([](const platform::Result& stopped) {
            // Still running: the backups go on for as long as it does.
            if (!stopped)
                wxLogError("%s", WithReason(_("Error killing the GTASA process! Aborting..."),
                                            stopped.Words()));
        });
        return;
    }

    // Through Proton or Wine in the game's own prefix where it has one, so that it saves
    // where the user-files folder is watched.
    game::LaunchSpec launch =
        game::SpecFor(RouteOf(installFolder), ExePath(), installFolder, priorityInput_->GetValue());
    // A raise above normal may be refused to an ordinary user: the game then runs at normal
    // priority, and the player is told so.
    if (!launch.argv.empty() && !platform::MayStartAtPriority(launch.priority))
        wxLogError(_("The game's priority could not be raised: it runs at normal priority."));
    if (const platform::Result started = game_.Start(launch); !started) {
        wxLogError("%s", WithReason(_("Error during game execution!"), started.Words()));
        SetRunLabel(_("Run GTA San Andreas"));
        if (onStopped_)
            onStopped_();
        return;
    }
    SetRunLabel(_("Kill GTASA Process"));
    if (onStarted_)
        onStarted_();
}

void GameButtons::OnGameEnded(const game::GameEnd& end) {
    LookOftenAgain();
    // What the player sees of the end is in place before anyone hears of it: a question may
    // come then.
    SetRunLabel(_("Run GTA San Andreas"));
    // An end the player asked for (Kill, the close) is no error, whatever code the kill left; an
    // end nobody here asked for (a crash, a kill from outside, the game's own failure) is.
    if (end.exitCode != 0 && !end.byStop && !closing_)
        wxLogError(_("An error as occurred!\nExit code: %d"), end.exitCode);
    if (onStopped_)
        onStopped_();
}

void GameButtons::WindowClosing() {
    closing_ = true;
    lookTimer_.Stop();
}

void GameButtons::ShowBuild(exe::Build build) {
    runButton_->SetToolTip(exe::BuildTooltip(build));
}
