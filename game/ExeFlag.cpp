// Recognising the game executable and toggling its large-address flag.
#include "ui/BrimvaleMain.h"

#include "backup/SaveSlots.h"
#include "game/ExeIdentity.h"
#include "platform/FileTimes.h"

#include <wx/button.h>
#include <wx/log.h>

void BrimvaleFrame::ApplyIdentification(bool recognised, const wxString& tooltip,
                                        uint32_t flagByte) {
    if (!recognised)
        return;
    Button2->SetToolTip(tooltip);
    // A value that is neither set nor clear leaves the button's label and enabled state as they
    // were. OnUseLargeAddressClick relies on this: it disables the button first and then checks
    // whether it came back on.
    if (flagByte == exe::FlagSet) {
        LargeAddressSet = true;
        Button1->SetLabel(_("Remove LargeAddress"));
        Button1->Enable();
    } else if (flagByte == exe::FlagClear) {
        LargeAddressSet = false;
        Button1->SetLabel(_("(Beta!) Use LargeAddress"));
        Button1->Enable();
    }
}

void BrimvaleFrame::IdentifyGameExe() {
    const wxString path = saves::JoinPath(InstallFolder(), "gta_sa.exe");
    // Path and identity are recorded before the contents are read, so a file replaced during the
    // read differs from the record at the next click.
    IdentifiedExePath = path;
    IdentifiedExe = platform::FileIdentity(path);
    ExeChecksum = 0;
    ExeUnrecognised = true;
    // A file that cannot be opened leaves the sum at 0, which belongs to no known build, so it
    // ends in the same error as an unknown one.
    exe::AddChecksum(path, ExeReadBuffer, ExeChecksum);
    // Keeps the magnitude of the sum read as a signed number: 0xFFFFFFFF becomes 1. BuildOfSum
    // folds its argument the same way.
    if (static_cast<int32_t>(ExeChecksum) < 0)
        ExeChecksum = 0u - ExeChecksum;
    const exe::Build build = exe::BuildOfSum(ExeChecksum);
    if (build != exe::Build::Unknown)
        ExeUnrecognised = false;
    if (ExeUnrecognised) {
        wxLogError(_("Unknown gta_sa.exe file, can't use LargeAddress on it!"));
        return;
    }
    const int byte = exe::ReadFlagByte(path);
    ExeFlagByte = byte < 0 ? 0 : static_cast<uint32_t>(byte);
    // When the byte cannot be read, 0xFFFFFFFF is passed because no byte can equal it: the tooltip
    // is set, but the button is not enabled.
    ApplyIdentification(true, exe::BuildTooltip(build), byte < 0 ? 0xFFFFFFFFu : ExeFlagByte);
}

void BrimvaleFrame::OnUseLargeAddressClick(wxCommandEvent&) {
    if (!wxDirExists(InstallFolder())) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }
    const wxString path = saves::JoinPath(InstallFolder(), "gta_sa.exe");
    // Only a recognised build is ever written: a file other than the one recognised (another
    // folder, or the file replaced since) is identified first.
    if (path != IdentifiedExePath || platform::FileIdentity(path) != IdentifiedExe) {
        // Reset before identifying, so nothing learned from the earlier file carries over. If
        // identification succeeds, LargeAddressSet reflects the new file and the same click goes
        // on to toggle it.
        LargeAddressSet = false;
        Button1->SetLabel(_("Incompatible file!"));
        Button1->Disable();
        IdentifyGameExe();
        if (ExeUnrecognised || !Button1->IsEnabled())
            return;
    }
    // The game reads its executable while it runs; it is not changed under it.
    const bool inUse = GameRunning && ProcessExists(GameProcess->GetPid());
    if (LargeAddressSet) {
        // The running check comes first, so nothing is written while the game is in use. Label and
        // state change only after a successful write, and otherwise still describe the file.
        if (!inUse && exe::WriteFlagByte(path, exe::FlagClear)) {
            Button1->SetLabel(_("Use LargeAddress"));
            LargeAddressSet = false;
        } else {
            wxLogError(_("Remove LargeAddress failed!"));
        }
    } else {
        if (!inUse && exe::WriteFlagByte(path, exe::FlagSet)) {
            Button1->SetLabel(_("Remove LargeAddress"));
            LargeAddressSet = true;
        } else {
            wxLogError(_("Use LargeAddress failed!"));
        }
    }
    // Our own write can change the file's identity. Without this update the next click could take
    // it for a replaced file and identify it again.
    IdentifiedExe = platform::FileIdentity(path);
}
