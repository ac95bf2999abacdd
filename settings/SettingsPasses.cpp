// Moving the settings between the store and the window's controls.
#include "settings/SettingsStore.h"
#include "ui/BrimvaleMain.h"

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/filepicker.h>
#include <wx/spinctrl.h>

// The start-up step calls this before LoadSettings, on the same store.
void BrimvaleFrame::EnsureSettings() {
    settings::EnsureEntries(*Config);
}

void BrimvaleFrame::LoadSettings() {
    const settings::Values values = settings::LoadEntries(*Config);
    // The flag is only ever lowered here; when the store still reports a first run, it keeps the
    // value it had.
    if (!values.firstRun)
        FirstRunFlag = false;
    StayOnTopFlag = values.stayOnTop;

    CheckBox2->SetValue(values.deleteCleoSaves);
    CheckBox1->SetValue(values.autoBackupSaves);
    // With the flag off, the window keeps the style it already has.
    if (StayOnTopFlag)
        SetWindowStyleFlag(OnTopStyle);
    SpinCtrl1->SetValue(static_cast<int>(values.autoBackupDelay));
    SpinCtrl2->SetValue(static_cast<int>(values.processPriority));
    // The folders go into their rows only if they still exist (see the start-up step).
    LoadedInstallFolder = values.installFolder;
    LoadedUserFolder = values.userFolder;
}

// Reads the folders from the pickers, not from the Loaded fields, so what the rows hold at closing
// is stored. `firstRun` is not assigned and goes out with the default of Values.
void BrimvaleFrame::SaveSettings() {
    settings::Values values;
    values.deleteCleoSaves = CheckBox2->GetValue();
    values.autoBackupSaves = CheckBox1->GetValue();
    values.stayOnTop = StayOnTopFlag;
    values.autoBackupDelay = SpinCtrl1->GetValue();
    values.processPriority = SpinCtrl2->GetValue();
    values.installFolder = DirPickerCtrl2->GetPath();
    values.userFolder = DirPickerCtrl1->GetPath();
    settings::SaveEntries(*Config, values);
}
