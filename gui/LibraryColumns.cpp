#include "gui/LibraryColumns.h"

#include <wx/intl.h>

const std::vector<LibraryColumnRow>& LibraryColumns() {
    using K = saves::LibraryKey;
    using C = LibraryColumn;
    static const std::vector<LibraryColumnRow> columns = {
        {C::Slot, wxTRANSLATE("Slot"), 44, wxALIGN_CENTER, K::Slot, "Slot", true},
        {C::Mission, wxTRANSLATE("Mission"), 230, wxALIGN_LEFT, K::Mission, "Mission", true},
        {C::InGame, wxTRANSLATE("In-game date"), 120, wxALIGN_LEFT, K::InGame, "InGame", true},
        {C::Completion, wxTRANSLATE("Completion"), 84, wxALIGN_RIGHT, K::Completion, "Completion",
         false},
        {C::Pinned, wxTRANSLATE("Pinned"), 60, wxALIGN_CENTER, K::Pinned, "Pinned", false},
        {C::Note, wxTRANSLATE("Note"), 170, wxALIGN_LEFT, K::Note, "Note", true},
        {C::Made, wxTRANSLATE("Made"), 140, wxALIGN_LEFT, K::Made, "Made", false},
        {C::Size, wxTRANSLATE("Size"), 76, wxALIGN_RIGHT, K::Size, "Size", false},
        {C::Whole, wxTRANSLATE("Whole save"), 84, wxALIGN_CENTER, K::Whole, "Whole", true},
    };
    return columns;
}

unsigned LibraryModelColumnOf(LibraryColumn column) {
    const auto& columns = LibraryColumns();
    for (unsigned i = 0; i < columns.size(); ++i) {
        if (columns[i].column == column)
            return i;
    }
    return 0;
}

saves::LibraryKey LibraryKeyFromSetting(const wxString& setting) {
    for (const LibraryColumnRow& row : LibraryColumns()) {
        if (setting == row.setting)
            return row.key;
    }
    return saves::LibraryKey::Made;
}

wxString LibraryKeySetting(saves::LibraryKey key) {
    for (const LibraryColumnRow& row : LibraryColumns()) {
        if (row.key == key)
            return row.setting;
    }
    return "Made";
}
