/*
 * Holds the backup commands in one table and finds a row by its command or by the id an event
 * carries; the menus list commands only and leave ids, keys and rules to that table. The tables
 * are function statics, built on first use and constant after, so the references and pointers
 * handed out stay good while the program runs.
 */
#include "gui/BackupCommands.h"

#include <wx/accel.h>
#include <wx/defs.h>

namespace {

// The ids the commands send, from the first on (a range of their own in the window).
constexpr int FirstId = 6100;

} // namespace

const std::vector<BackupCommandRow>& BackupCommands() {
    using C = BackupCommand;
    static const std::vector<BackupCommandRow> rows = {
        {C::Restore, FirstId + 0, true, false, 0, 0},
        {C::Delete, FirstId + 1, true, false, wxACCEL_NORMAL, WXK_DELETE},
        {C::Pin, FirstId + 2, true, true, wxACCEL_CTRL, 'P'},
        {C::Note, FirstId + 3, true, true, wxACCEL_NORMAL, WXK_F2},
        {C::OpenFolder, FirstId + 4, true, true, 0, 0},
        {C::KeepNewest, FirstId + 5, false, false, 0, 0},
        {C::DeleteAll, FirstId + 6, false, false, 0, 0},
        {C::Reload, FirstId + 7, false, false, wxACCEL_NORMAL, WXK_F5},
        {C::Library, FirstId + 8, false, true, wxACCEL_CTRL, 'L'},
    };
    return rows;
}

// Searched by command because the rows do not follow the enum's order: DeleteAll is third in the
// enum and seventh in the table. A command without a row would get the first one, Restore.
const BackupCommandRow& CommandRow(BackupCommand command) {
    for (const BackupCommandRow& row : BackupCommands()) {
        if (row.command == command)
            return row;
    }
    return BackupCommands().front();
}

const BackupCommandRow* CommandWithId(int id) {
    for (const BackupCommandRow& row : BackupCommands()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

const std::vector<MenuPlace>& BackupMenu() {
    using C = BackupCommand;
    static const std::vector<MenuPlace> menu = {
        {C::Restore},    {C::Delete},           {C::Pin},           {C::Note},
        {C::OpenFolder}, {C::KeepNewest, true}, {C::Library, true},
    };
    return menu;
}

const std::vector<MenuPlace>& LibraryMenu() {
    using C = BackupCommand;
    static const std::vector<MenuPlace> menu = {
        {C::Restore}, {C::Delete}, {C::Pin}, {C::Note}, {C::OpenFolder}, {C::KeepNewest, true},
    };
    return menu;
}
