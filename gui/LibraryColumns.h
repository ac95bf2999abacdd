// The backups library's columns, one row each, in the order they show: the model's column
// number is a row's place in the table. The library adds them, its model fills them, a click on
// a header orders by the row's key, and the settings keep that order by the row's name.
#pragma once

#include "core/saves/BackupLibrary.h"

#include <wx/defs.h>

#include <vector>

enum class LibraryColumn { Slot, Mission, InGame, Completion, Pinned, Note, Made, Size, Whole };

struct LibraryColumnRow {
    LibraryColumn column;
    const char* header; // marked for translation (wxTRANSLATE)
    int designWidth;    // at 96 DPI with the default font
    wxAlignment align;
    saves::LibraryKey key; // what a click on its header orders by
    const char* setting;   // how the settings name that order
    bool startsAscending;  // a first click orders from the start (names, slots) or newest first
    // A long value it shows, whose text in the list's font it is at least as wide as (with the
    // header's); the made time's is made of a date in the player's format.
    const char* sample;
};

const std::vector<LibraryColumnRow>& LibraryColumns();
unsigned LibraryModelColumnOf(LibraryColumn column);
// The order kept in the settings as `setting`, and back; the made time for anything else.
saves::LibraryKey LibraryKeyFromSetting(const wxString& setting);
wxString LibraryKeySetting(saves::LibraryKey key);
