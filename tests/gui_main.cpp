// The test program for the windows: a test app that starts the toolkit, turns failed toolkit
// assertions into test failures, and ends any dialog that no test expected so that a run
// without a screen can never hang on one.
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/modalhook.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class FailOnUnexpectedDialog : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle().utf8_str() << " / "
                      << dialog->GetLabel().utf8_str();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    // Several children ending at once (as when a test's processes are all killed) can wake the
    // event loop twice before it reads its wake-up pipe; the toolkit asserts on that, harmlessly.
    if (msg == "Too many writes to wake-up pipe?")
        return;
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_str() << ": "
                                          << cond.utf8_str() << " " << msg.utf8_str();
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_processes::InstallProcessGuard();
    if (!wxEntryStart(argc, argv))
        return 2;
    if (!wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    wxInitAllImageHandlers();
    FailOnUnexpectedDialog hook;
    hook.Register();
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
