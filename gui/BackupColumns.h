// The backups list's columns, one row each, in the order they show: the model's column number is
// a row's place in the table. The frame adds them, the model fills them, the layout gives them
// their widths, the panel orders the list by them, and the tests read this table. A new column is
// one row here and the model's case for what its cells show.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>

#include <vector>

// How the list is ordered: by a column, either way.
struct BackupsOrder {
    enum class By { Time, Name, Slot };
    By by = By::Time;
    bool ascending = false;
};

enum class BackupColumn { Slot, Mark, Name, Stamp };

struct BackupColumnRow {
    BackupColumn column;
    const char* header; // marked for translation (wxTRANSLATE); empty: none
    enum class Shows { Text, Picture } shows;
    // Its width: as in the design at 96 DPI, as wide as the widest stamp, what is left of the
    // list's width, or the design's or more for a picture as large as the list's text
    // (MarkPictures.h) with the design's margin.
    enum class Width { Design, WidestStamp, Rest, Picture } width;
    int designWidth;
    wxAlignment align;
    // What a click on its header orders by, and how the settings keep that order; none for a
    // column that orders nothing.
    bool orders;
    BackupsOrder::By by;
    const char* orderSetting;
};

const std::vector<BackupColumnRow>& BackupColumns();
// The model's column of `column`.
unsigned ModelColumnOf(BackupColumn column);
// The column that orders the list by `by`, or nullptr.
const BackupColumnRow* ColumnOrderingBy(BackupsOrder::By by);
// The order kept in the settings as `setting` ("Backup", "Name", "Slot"; the time for anything
// else), and back.
BackupsOrder::By OrderFromSetting(const wxString& setting);
wxString OrderSetting(BackupsOrder::By by);
