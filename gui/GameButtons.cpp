#include "gui/GameButtons.h"

#include "core/game/GameLaunch.h"
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/platform/Priority.h"
#include "core/platform/Processes.h"
#include "core/saves/BackupOps.h"
#include "gui/Reasons.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

using platform::JoinPath;

GameButtons::GameButtons(wxButton* runButton, wxButton* largeAddressButton,
                         wxCheckBox* deleteCleoSavesBox, wxSpinCtrl* priorityInput,
                         game::GameProcess& game, std::function<wxString()> installFolder)
    : runButton_(runButton), largeAddressButton_(largeAddressButton),
      deleteCleoSavesBox_(deleteCleoSavesBox), priorityInput_(priorityInput), game_(game),
      installFolder_(std::move(installFolder)) {
    runButton_->Bind(wxEVT_BUTTON, &GameButtons::OnRun, this);
    largeAddressButton_->Bind(wxEVT_BUTTON, &GameButtons::OnLargeAddress, this);
    game_.SetEndHandler([this](int exitCode) { OnGameEnded(exitCode); });
    game_.SetProblemHandler([](const wxString& text) { wxLogError("%s", text); });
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
    if (deleteCleoSavesBox_->GetValue()) {
        const wxString cleoSaves = JoinPath(JoinPath(installFolder, "cleo"), "cleo_saves");
        if (wxDirExists(cleoSaves))
            platform::RemoveFolderTree(cleoSaves);
    }
    if (!wxDirExists(installFolder)) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }

    if (game_.IsRunning()) {
        // The window goes on while the kill is awaited; the label comes back once the game and
        // everything it started are gone.
        game_.Stop([this](bool stopped) {
            if (!stopped) {
                // Still running: the backups go on for as long as it does.
                wxLogError("%s", WithReason(_("Error killing the GTASA process! Aborting..."),
                                            game_.StopFailureReason()));
                return;
            }
            SetRunLabel(_("Run GTA San Andreas"));
            if (onStopped_)
                onStopped_();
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
    if (!game_.Start(launch)) {
        wxLogError(_("Error during game execution!"));
        SetRunLabel(_("Run GTA San Andreas"));
        if (onStopped_)
            onStopped_();
        return;
    }
    SetRunLabel(_("Kill GTASA Process"));
    if (onStarted_)
        onStarted_();
}

void GameButtons::OnGameEnded(int exitCode) {
    LookOftenAgain();
    if (onStopped_)
        onStopped_();
    if (exitCode != 0 && !closing_)
        wxLogError(_("An error as occurred!\nExit code: %d"), exitCode);
    SetRunLabel(_("Run GTA San Andreas"));
}

void GameButtons::WindowClosing() {
    closing_ = true;
    lookTimer_.Stop();
}

void GameButtons::ShowLargeAddress(bool set) {
    largeAddressSet_ = set;
    largeAddressButton_->SetLabel(set ? _("Remove LargeAddress") : _("(Beta!) Use LargeAddress"));
    largeAddressButton_->Enable();
}

void GameButtons::IdentifyExe() {
    identifiedPath_ = ExePath();
    identified_ = exe::Identify(identifiedPath_);
    if (identified_.build == exe::Build::Unknown) {
        wxLogError(_("Unknown gta_sa.exe file, can't use LargeAddress on it!"));
        return;
    }
    runButton_->SetToolTip(exe::BuildTooltip(identified_.build));
    if (identified_.flagByte == static_cast<int>(exe::FlagSet))
        ShowLargeAddress(true);
    else if (identified_.flagByte == static_cast<int>(exe::FlagClear))
        ShowLargeAddress(false);
}

namespace {
// The failure of a press that was to set the flag (`set`) or clear it, and why.
void ReportLargeAddressFailure(bool set, const wxString& why) {
    wxLogError(
        "%s",
        WithReason(set ? _("Use LargeAddress failed!") : _("Remove LargeAddress failed!"), why));
}
} // namespace

void GameButtons::OnLargeAddress(wxCommandEvent&) {
    if (!wxDirExists(installFolder_())) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }
    const wxString path = ExePath();
    // Only a recognised build is ever written: a file other than the one recognised (another
    // folder, or the file replaced since) is identified first.
    if (path != identifiedPath_ || platform::FileIdentity(path) != identified_.fileIdentity) {
        largeAddressSet_ = false;
        largeAddressButton_->SetLabel(_("Incompatible file!"));
        largeAddressButton_->Disable();
        IdentifyExe();
        if (identified_.build == exe::Build::Unknown || !largeAddressButton_->IsEnabled())
            return;
    }
    // The game reads its executable while it runs; it is not changed under it.
    const bool set = !largeAddressSet_;
    if (game_.IsRunning()) {
        ReportLargeAddressFailure(
            set, _("The game is running: its executable is not changed under it."));
    } else if (const platform::Result patched =
                   exe::WriteFlagByte(path, set ? exe::FlagSet : exe::FlagClear)) {
        largeAddressButton_->SetLabel(set ? _("Remove LargeAddress") : _("Use LargeAddress"));
        largeAddressSet_ = set;
    } else {
        ReportLargeAddressFailure(set, patched.Words());
    }
    identified_.fileIdentity = platform::FileIdentity(path);
}
