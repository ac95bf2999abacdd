#include "app/BrimvaleApp.h"

#include "settings/SettingsStore.h"
#include "ui/BrimvaleMain.h"

#include <wx/image.h>

#include <cstdlib>

bool IsUninstallRequest(int argc, const wxString* argv) {
    return argc > 1 && argv[1] == "--uninstall";
}

bool BrimvaleApp::Initialize(int& argc, wxChar** argv) {
    // The toolkit's own command-line parsing is left out on purpose: only argument 1 counts.
    wxString arguments[2];
    for (int i = 0; i < argc && i < 2; ++i)
        arguments[i] = argv[i];
    if (IsUninstallRequest(argc, arguments))
        std::exit(settings::RemoveStore() ? 0 : -1);
    return wxApp::Initialize(argc, argv);
}

bool BrimvaleApp::OnInit() {
    wxInitAllImageHandlers();
    BrimvaleFrame* frame = new BrimvaleFrame(nullptr, wxID_ANY);
    frame->Show();
    SetTopWindow(frame);
    return true;
}
