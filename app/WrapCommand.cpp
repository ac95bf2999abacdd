#include "app/WrapCommand.h"

#include "core/game/Wrap.h"
#include "core/platform/Clock.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/Notifications.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/SettingsPlace.h"
#include "core/settings/FirstRun.h"
#include "core/settings/SettingsStore.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <memory>

std::vector<wxString> WrapRequest(int argc, const wxString* argv) {
    if (argc < 2 || argv[1] != "--wrap")
        return {};
    int first = 2;
    if (first < argc && argv[first] == "--")
        ++first;
    return std::vector<wxString>(argv + first, argv + argc);
}

namespace {

// Shortest and longest look at the saves: the window's delay, kept within what it allows.
constexpr long ShortestLookMs = 500;
constexpr long LongestLookMs = 600000;

void ToStandardError(const wxString& text) {
    std::fputs(("brimvale: " + text).utf8_str(), stderr);
    std::fputs("\n", stderr);
}

// A desktop notification where the desktop has a service for them; the standard error always
// (a launcher keeps the game's output in its log).
void Notify(const wxString& title, const wxString& message) {
    (void)platform::ShowNotification(title, message);
    ToStandardError(title + ": " + message);
}

// A failure of Brimvale's own around the game: the game still runs, the player is told.
void TellAround(const wxString& what, const wxString& why) {
    const wxString text = WithReason(what, why);
    ToStandardError(text);
    (void)platform::ShowNotification(_("Brimvale"), text);
}

wxString Variable(const wxString& name) {
    wxString value;
    return wxGetEnv(name, &value) ? value : wxString();
}

} // namespace

// What was found wrong before the game started, told once it has.
struct Untold {
    wxString what;
    wxString why;
};

void RunWrapCommand(const std::vector<wxString>& command) {
    // First of all: a launcher's Stop that comes at any moment from now on is seen.
    platform::Wakeups wakeups;
    // What the toolkit itself says (of the settings store, say) goes to the standard error too:
    // there is no window to show it in.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    game::WrapPlan plan;
    plan.command = command;
    if (command.empty()) {
        ToStandardError(_("--wrap needs the game's command after it (in Steam: %command%)."));
        platform::EndLike(platform::ProgramEnd{2, 0});
    }

    std::vector<Untold> untold;
    const auto tellLater = [&untold](const wxString& what, const wxString& why) {
        untold.push_back(Untold{what, why});
    };
    bool backUp = true;
    platform::InstanceLock lock(platform::InstanceLockName());
    if (lock.IsAnotherRunning()) {
        // The window that is open follows the game and backs it up; two never back up one save.
        backUp = false;
        plan.windowOwns = true;
        ToStandardError(_("Brimvale's window is open: it backs up the game's saves."));
    } else if (const platform::Result& taken = lock.Taken(); !taken) {
        backUp = false;
        tellLater(_("Can't tell whether Brimvale is running, so the saves are not backed up."),
                  taken.Words());
    }

    wxString settingsFolder;
    {
        std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
        if (store) {
            const settings::Values values = settings::LoadEntries(*store);
            settingsFolder = values.userFolder;
            plan.installFolder = values.installFolder;
            plan.lookMs =
                static_cast<int>(std::clamp(values.autoBackupDelay, ShortestLookMs, LongestLookMs));
        }
    }
    // The game the launcher names, where its command names it: its CLEO files go with its saves.
    if (const wxString named = settings::LauncherInstallFolder(plan.command); !named.empty())
        plan.installFolder = named;
    if (backUp) {
        plan.userFolder = settings::LauncherUserFolder(Variable, wxGetUserId());
        if (plan.userFolder.empty())
            plan.userFolder = settingsFolder;
        if (plan.userFolder.empty() || !wxDirExists(plan.userFolder)) {
            tellLater(_("The game's user-files folder is not known, so its saves are not backed "
                        "up."),
                      plan.userFolder.empty()
                          ? _("Open Brimvale and choose the user-files folder.")
                          : wxString::Format(_("%s is not there."), plan.userFolder));
            plan.userFolder.clear();
        }
    }

    platform::ProcessProbe probe;
    platform::SystemClock clock;
    game::WrapReports reports;
    reports.failed = TellAround;
    reports.notify = Notify;
    bool toldUntold = false;
    reports.started = [&untold, &toldUntold] {
        toldUntold = true;
        for (const Untold& failure : untold)
            TellAround(failure.what, failure.why);
    };
    game::WrapHandOver handOver;
    if (backUp) {
        lock.Listen();
        handOver.asked = [&lock] { return lock.AskedToLetGo(); };
        handOver.letGo = [&lock] { lock.Release(); };
    }
    const platform::ProgramEnd end =
        game::RunWrapped(plan, wakeups, probe, clock, reports, handOver);
    if (!toldUntold && reports.started)
        reports.started(); // (the game did not start)
    lock.Release();
    platform::ClearNotifications();
    platform::EndLike(end);
}
