// Where each control of the main window sits: at the positions and sizes of the Windows look,
// and on GTK with the room its controls need (a spin control there is 32 pixels high, a
// folder button 28 wide), keeping the same arrangement.
#pragma once

#include <wx/gdicmn.h>

struct MainLayout {
    wxSize client;
    wxRect optionsBox;
    wxRect autoBackupBox;
    wxRect deleteCleoBox;
    wxRect largeAddressButton;
    wxRect runButton;
    wxRect userFolderPicker;
    wxRect installFolderText;
    wxRect installFolderPicker;
    wxRect userFolderText;
    wxRect installHeading;
    wxRect userHeading;
    wxRect quitButton;
    wxRect aboutButton;
    wxRect title;
    wxRect backupsList;
    wxRect priorityLabel;
    wxRect priorityInput;
    wxRect delayInput;
    wxRect delayLabel;
    wxRect restoreButton;
    wxRect deleteButton;
    wxRect deleteAllButton;
    wxRect installFolderMark;
    wxRect userFolderMark;
    wxRect reloadButton;
};

const MainLayout& MainWindowLayout();
