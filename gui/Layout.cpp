#include "gui/Layout.h"

namespace {

MainLayout Make() {
#ifdef __WXGTK__
    MainLayout layout;
    layout.client = wxSize(550, 290);
    layout.optionsBox = wxRect(15, 44, 221, 124);
    layout.autoBackupBox = wxRect(26, 80, 202, 20);
    layout.deleteCleoBox = wxRect(26, 60, 202, 20);
    layout.largeAddressButton = wxRect(16, 256, 259, 26);
    layout.runButton = wxRect(275, 256, 259, 26);
    layout.userFolderPicker = wxRect(506, 227, 28, 24);
    layout.installFolderText = wxRect(40, 187, 460, 24);
    layout.installFolderPicker = wxRect(506, 187, 28, 24);
    layout.userFolderText = wxRect(40, 227, 460, 24);
    layout.installHeading = wxRect(16, 170, 518, 16);
    layout.userHeading = wxRect(16, 211, 518, 16);
    layout.quitButton = wxRect(518, 8, 24, 23);
    layout.aboutButton = wxRect(8, 8, 24, 23);
    layout.title = wxRect(48, 8, 454, 34);
    layout.backupsList = wxRect(244, 46, 290, 98);
    layout.priorityLabel = wxRect(24, 141, 108, 16);
    layout.priorityInput = wxRect(132, 133, 98, 32);
    layout.delayInput = wxRect(132, 101, 98, 32);
    layout.delayLabel = wxRect(24, 109, 108, 16);
    layout.restoreButton = wxRect(268, 144, 89, 24);
    layout.deleteButton = wxRect(357, 144, 88, 24);
    layout.deleteAllButton = wxRect(445, 144, 89, 24);
    layout.installFolderMark = wxRect(16, 191, 16, 16);
    layout.userFolderMark = wxRect(16, 231, 16, 16);
    layout.reloadButton = wxRect(244, 144, 24, 24);
#else
    MainLayout layout;
    layout.client = wxSize(490, 290);
    layout.optionsBox = wxRect(15, 44, 161, 120);
    layout.autoBackupBox = wxRect(26, 88, 142, 15);
    layout.deleteCleoBox = wxRect(26, 64, 142, 15);
    layout.largeAddressButton = wxRect(16, 256, 229, 23);
    layout.runButton = wxRect(245, 256, 229, 23);
    layout.userFolderPicker = wxRect(452, 228, 22, 20);
    layout.installFolderText = wxRect(40, 187, 406, 22);
    layout.installFolderPicker = wxRect(452, 188, 22, 20);
    layout.userFolderText = wxRect(40, 227, 406, 22);
    layout.installHeading = wxRect(16, 170, 458, 16);
    layout.userHeading = wxRect(16, 210, 458, 16);
    layout.quitButton = wxRect(458, 8, 24, 23);
    layout.aboutButton = wxRect(8, 8, 24, 23);
    layout.title = wxRect(48, 8, 394, 34);
    layout.backupsList = wxRect(184, 46, 290, 98);
    layout.priorityLabel = wxRect(28, 136, 86, 16);
    layout.priorityInput = wxRect(122, 136, 42, 16);
    layout.delayInput = wxRect(110, 112, 54, 16);
    layout.delayLabel = wxRect(28, 112, 78, 16);
    layout.restoreButton = wxRect(208, 144, 89, 20);
    layout.deleteButton = wxRect(297, 144, 88, 20);
    layout.deleteAllButton = wxRect(385, 144, 89, 20);
    layout.installFolderMark = wxRect(16, 190, 16, 16);
    layout.userFolderMark = wxRect(16, 230, 16, 16);
    layout.reloadButton = wxRect(184, 144, 24, 20);
#endif
    return layout;
}

} // namespace

const MainLayout& MainWindowLayout() {
    static const MainLayout layout = Make();
    return layout;
}
