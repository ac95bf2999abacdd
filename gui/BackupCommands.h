// The actions on the backups, each one command: its rule for when it may run and its key. The
// backups panel does what each one does; its buttons, the items of a backup's menu and the keys
// all name a command, so that a new action is one row here (and what it does in the panel), and
// a new place for one is one line.
#pragma once

#include <vector>

enum class BackupCommand {
    Restore,
    Delete,
    DeleteAll,
    Reload,
    Pin,
    Note,
    OpenFolder,
    KeepNewest,
    Library, // the backups library, showing the chosen backup
};

struct BackupCommandRow {
    BackupCommand command;
    // The id its menu item and its key send (wxEVT_MENU).
    int id;
    // It acts on the chosen backup: without one the player is told to choose one first (its
    // button), or it is off (its menu item).
    bool actsOnChosen;
    // It may run while long work on the backups (reading, checking, deleting) goes on.
    bool whileBusy;
    // Its key in the list (wxAcceleratorEntry's flags and key code); 0 for none.
    int keyFlags;
    int keyCode;
};

const std::vector<BackupCommandRow>& BackupCommands();
const BackupCommandRow& CommandRow(BackupCommand command);
// The row of the command `id` sends, or nullptr.
const BackupCommandRow* CommandWithId(int id);

// A backup's menu, in order: its commands, with a separator before each one marked so.
struct MenuPlace {
    BackupCommand command;
    bool separatorBefore = false;
};
const std::vector<MenuPlace>& BackupMenu();
// A backup's menu in the library, which is the library: the same commands but that one.
const std::vector<MenuPlace>& LibraryMenu();
