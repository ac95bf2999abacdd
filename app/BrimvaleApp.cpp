#include "app/BrimvaleApp.h"

#include "app/WrapCommand.h"

#include "core/platform/InstanceLock.h"
#include "core/platform/SettingsPlace.h"
#include "gui/MainFrame.h"
#include "gui/Reasons.h"

#include <wx/image.h>
#include <wx/intl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

wxString UsageText() {
    return "Usage: brimvale [--uninstall | --help | --version]\n"
           "       brimvale --wrap [--] COMMAND...\n"
           "A launcher and save-backup tool for Grand Theft Auto: San Andreas.\n"
           "\n"
           "  --uninstall  remove this user's settings and end\n"
           "  --help       show this text and end\n"
           "  --version    show the version and end\n"
           "  --wrap       run COMMAND (a launcher's game command: Steam's %command%) as the\n"
           "               game, back up its saves while it runs, and end with its exit\n"
           "               status; no window opens\n"
           "\n"
           "Only the first argument is looked at; any other argument is ignored\n"
           "(after --wrap, the rest is the game's command).\n";
}

bool IsUninstallRequest(int argc, const wxString* argv) {
    return argc > 1 && argv[1] == "--uninstall";
}

namespace {
// A line on the standard error (there may be no display to show a message on).
void Complain(const wxString& text) {
    std::fputs(text.utf8_str(), stderr);
    std::fputs("\n", stderr);
}

// --uninstall: the exit status.
int Uninstall() {
    // A running instance writes its settings again when it closes, which would undo the
    // removal: the lock is held while the store goes, so none can start meanwhile either.
    platform::InstanceLock lock(platform::InstanceLockName());
    if (lock.IsAnotherRunning()) {
        Complain(_("Close Brimvale first, then run --uninstall again."));
        return 1;
    }
    if (const platform::Result& taken = lock.Taken(); !taken) {
        // Nothing tells whether an instance runs: nothing is removed.
        Complain(wxString::Format(_("Can't tell whether Brimvale is running: %s"), taken.Words()));
        return 1;
    }
    if (const platform::Result removed = platform::RemoveSettingsStore(); !removed) {
        Complain(WithReason(_("Can't remove the settings!"), removed.Words()));
        return -1;
    }
    return 0;
}
} // namespace

bool BrimvaleApp::Initialize(int& argc, wxChar** argv) {
    // The toolkit's own command-line parsing is left out on purpose: only argument 1 counts
    // (after --wrap, the rest is the game's command).
    wxString arguments[2];
    for (int i = 0; i < argc && i < 2; ++i)
        arguments[i] = argv[i];
    // A launcher's game, run with no window and no display: before the toolkit opens one.
    if (argc > 1 && arguments[1] == "--wrap") {
        const std::vector<wxString> all(argv, argv + argc);
        RunWrapCommand(WrapRequest(argc, all.data()));
    }
    if (IsUninstallRequest(argc, arguments))
        std::exit(Uninstall());
    // Answered without a display, as a command-line program would.
    if (argc > 1 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        std::fputs(UsageText().utf8_str(), stdout);
        std::exit(0);
    }
    if (argc > 1 && arguments[1] == "--version") {
        std::printf("Brimvale %s\n", BRIMVALE_VERSION);
        std::exit(0);
    }
    return wxApp::Initialize(argc, argv);
}

bool BrimvaleApp::OnInit() {
    wxInitAllImageHandlers();
    auto* frame = new BrimvaleFrame(nullptr);
    frame->Show();
    SetTopWindow(frame);
    // The end of the session (Windows: a sign-out, a restart, a shut-down) is never held up by
    // a question. The toolkit's own answers would close the window as the player does, asking
    // whether the game may end, at the first message; they are replaced here.
    Bind(wxEVT_QUERY_END_SESSION, &BrimvaleApp::OnSessionMayEnd, this);
    Bind(wxEVT_END_SESSION, &BrimvaleApp::OnSessionEnds, this);
#ifdef __UNIX__
    // A request to end from outside (a sign-out, `kill`, Ctrl+C in a terminal) closes as the
    // system forces it: the settings are kept, the work on the backups is stopped and its
    // thread joined, the game ended, without a question. (The toolkit calls these from the event
    // loop, not from the signal.)
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        SetSignalHandler(signal, [](int) {
            if (wxWindow* frame = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
                frame->Close(true);
            else
                std::exit(0);
        });
#endif
    return true;
}

void BrimvaleApp::OnSessionMayEnd(wxCloseEvent&) {
    // Yes, at once, and nothing closes yet: another program may still keep the session going.
}

void BrimvaleApp::OnSessionEnds(wxCloseEvent& event) {
    // The close the system forces: the settings are kept and the game ended, without a
    // question. The toolkit then ends the program before the session takes it.
    if (wxWindow* frame = GetTopWindow())
        frame->Close(true);
    event.Skip();
}
