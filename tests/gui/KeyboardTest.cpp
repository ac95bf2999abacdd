// The window through the keyboard alone, and through what assistive technology reads.
#include "tests/GuiFixture.h"

#include "gui/Accessibility.h"

#include <wx/bmpbuttn.h>
#include <wx/filepicker.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

class Keyboard : public FrameTest {};

TEST_F(Keyboard, ControlsWithoutTextOfTheirOwnHaveNames) {
    testing_files::MakeDirs(InstallFolder());
    MakeFrame();
    PickInstallFolder(InstallFolder());
    struct Case {
        long id;
        const char* name;
    };
    const Case cases[] = {
        {BrimvaleFrame::ID_BITMAPBUTTON1, "Quit"},
        {BrimvaleFrame::ID_BITMAPBUTTON2, "About"},
        {BrimvaleFrame::ID_BITMAPBUTTON3, "Reload backups list"},
        {BrimvaleFrame::ID_SPINCTRL1, "Auto-backup delay (ms)"},
        {BrimvaleFrame::ID_SPINCTRL2, "Priority"},
        {BrimvaleFrame::ID_TEXTCTRL1, "GTA install folder"},
        {BrimvaleFrame::ID_TEXTCTRL2, "GTA user files folder"},
        // The marks say what they show, and change with it.
        {BrimvaleFrame::ID_STATICBITMAP1, "folder found"},
        {BrimvaleFrame::ID_STATICBITMAP2, "folder not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, accessibility::NameOf(frame->FindWindow(c.id))) << c.name;
    EXPECT_EQ("Choose the GTA install folder",
              accessibility::NameOf(
                  Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPickerCtrl()));
    PickInstallFolder(Root() / "gone");
    EXPECT_EQ("folder not found",
              accessibility::NameOf(frame->FindWindow(BrimvaleFrame::ID_STATICBITMAP1)));
}
