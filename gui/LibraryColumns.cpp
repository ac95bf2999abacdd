/*
 * Keeps the backup list's columns in one static table, with the lookups that search it. A row's
 * place in the table is its column number in the model, so the order here also decides which cell,
 * saved width and header click belong together. Each lookup walks the table and has a fallback
 * value for what it doesn't find.
 */
#include "gui/LibraryColumns.h"

#include <wx/intl.h>

const std::vector<LibraryColumnRow>& LibraryColumns() {
    using K = saves::LibraryKey;
    using C = LibraryColumn;
    static const std::vector<LibraryColumnRow> columns = {
        {C::Slot, wxTRANSLATE("Slot"), 44, wxALIGN_CENTER, K::Slot, "Slot", true, "8"},
        // (A session's heading shows here too.)
        {C::Mission, wxTRANSLATE("Mission"), 250, wxALIGN_LEFT, K::Mission, "Mission", true,
         "â¾ Yesterday 19:09â"
         "20:00, 23 backups"},
        {C::InGame, wxTRANSLATE("In-game date"), 140, wxALIGN_LEFT, K::InGame, "InGame", true,
         "September 30, 23:59"},
        {C::Completion, wxTRANSLATE("Completion"), 90, wxALIGN_RIGHT, K::Completion, "Completion",
         false, "100.0 %"},
        {C::Pinned, wxTRANSLATE("Pinned"), 60, wxALIGN_CENTER, K::Pinned, "Pinned", false,
         "Pinned"},
        {C::Note, wxTRANSLATE("Note"), 150, wxALIGN_LEFT, K::Note, "Note", true, ""},
        {C::Made, wxTRANSLATE("Made"), 130, wxALIGN_LEFT, K::Made, "Made", false, ""},
        {C::Size, wxTRANSLATE("Size"), 76, wxALIGN_RIGHT, K::Size, "Size", false, "999.9 KB"},
        {C::Whole, wxTRANSLATE("Whole save"), 84, wxALIGN_CENTER, K::Whole, "Whole", true, "Yes"},
    };
    return columns;
}

// A column without a row gives 0, which is also the first row's number.
unsigned LibraryModelColumnOf(LibraryColumn column) {
    const auto& columns = LibraryColumns();
    for (unsigned i = 0; i < columns.size(); ++i) {
        if (columns[i].column == column)
            return i;
    }
    return 0;
}

// The match is exact, case included: "Pinned" gives the pin order, but "pinned" falls back to the
// made time.
saves::LibraryKey LibraryKeyFromSetting(const wxString& setting) {
    for (const LibraryColumnRow& row : LibraryColumns()) {
        if (setting == row.setting)
            return row.key;
    }
    return saves::LibraryKey::Made;
}

// Gives the same text that LibraryKeyFromSetting compares with, so a saved order reads back as the
// same key.
wxString LibraryKeySetting(saves::LibraryKey key) {
    for (const LibraryColumnRow& row : LibraryColumns()) {
        if (row.key == key)
            return row.setting;
    }
    return "Made";
}
