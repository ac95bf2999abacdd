// What the backups library shows of the catalogue: every backup in an order the player chose,
// narrowed by a search over mission names and notes, a slot, pinned or not and when it was
// made, and gathered into play sessions. A view of the one catalogue: it keeps only an order of
// ids and what it searches (names and notes as a search compares them), kept current from what
// the catalogue tells its views, and reads no disk.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <climits>
#include <string>
#include <vector>

namespace saves {

// `text` as a search compares it (UTF-8): in lower case, accents left off ("Émile" -> "emile").
std::string FoldForSearch(const wxString& text);
std::string FoldForSearch(const std::string& utf8);

// What the library orders by: each of its columns.
enum class LibraryKey { Slot, Mission, InGame, Completion, Pinned, Note, Made, Size, Whole };

struct LibraryOrder {
    LibraryKey by = LibraryKey::Made;
    bool ascending = false;
};

// When a backup was made, as the time filter offers it.
enum class MadeWithin { Any, Today, Yesterday, Last7Days, Last30Days };

struct LibraryFilter {
    wxString text; // every word of it in the mission's name or the note; empty: anything
    int slot = 0;  // 0: every slot
    bool pinnedOnly = false;
    MadeWithin made = MadeWithin::Any;
};

// The times (milliseconds since 1970, from included to before excluded) `within` stands for, on
// the local calendar of `now`.
struct MadeRange {
    long long from = LLONG_MIN;
    long long before = LLONG_MAX;
};
MadeRange RangeOf(MadeWithin within, const wxDateTime& now);

// Backups made during one run of the game: neighbours in the order of when they were made, none
// more than SessionGapMs after the one before. `first` and `count` are places in the rows they
// were found in.
struct PlaySession {
    size_t first = 0;
    size_t count = 0;
    long long earliest = 0; // made, milliseconds since 1970
    long long latest = 0;
};
constexpr long long SessionGapMs = 90LL * 60 * 1000;
// The sessions of rows whose `made` times are given in their order (either way).
std::vector<PlaySession> SessionsOf(const std::vector<long long>& made);

// When a backup was made, as the player reads it next to `now`: "Today 21:31", "Yesterday
// 21:31", else the date in the player's own format and the time.
wxString MadeText(long long madeMs, const wxDateTime& now);
// A session's heading: "Saturday 14:02-16:40, 23 backups" (the day as MadeText names it, its
// weekday within the last week).
wxString SessionText(const PlaySession& session, const wxDateTime& now);

class BackupLibrary {
public:
    explicit BackupLibrary(const BackupCatalogue& backups);

    // Everything again from the catalogue (at the start, and after a reset).
    void Rebuild();
    void SetOrder(LibraryOrder order);
    const LibraryOrder& Order() const { return order_; }
    // The rows shown follow the filter; `now` places the time filter's days.
    void SetFilter(LibraryFilter filter, const wxDateTime& now);
    const LibraryFilter& Filter() const { return filter_; }

    // What the catalogue told: each keeps the order (a row of the filter's is shown by the next
    // Refilter, and one that goes leaves at once).
    void Add(BackupId id);
    void Remove(BackupId id);
    void Change(BackupId id);
    // The rows shown again from the order and the filter.
    void Refilter();

    // The backups shown, in the order.
    const std::vector<BackupId>& Shown() const { return shown_; }
    size_t Count() const { return ordered_.size(); }
    // Whether `id` passes the filter.
    bool Matches(BackupId id) const;

private:
    struct Entry {
        std::string name; // folded for the search
        std::string note; // folded
        bool pinned = false;
        bool known = false;
    };
    void Learn(BackupId id);
    bool Before(BackupId a, BackupId b) const;
    void Insert(BackupId id);

    const BackupCatalogue& backups_;
    LibraryOrder order_;
    LibraryFilter filter_;
    std::vector<std::string> words_; // the filter's text, folded, word by word
    MadeRange range_;
    std::vector<Entry> entries_;    // by id
    std::vector<BackupId> ordered_; // every backup in the order
    std::vector<BackupId> shown_;
};

} // namespace saves
