/*
 * Folds names and notes into a plain searchable form, turns times into calendar ranges, sessions
 * and headings, and keeps a sorted, filtered list of backup ids over a catalogue it only reads.
 * Learn fills the per-id entries that both Before and Matches read, so it has to run for an id
 * before that id is sorted or filtered. Rebuild and SetOrder sort the whole list, while Add and
 * Change move one id by binary search, which relies on the rest being in order already. Refilter
 * then copies the ids that match into the shown list, so the shown rows take their order from the
 * full one.
 */
#include "core/saves/BackupLibrary.h"

#include <wx/intl.h>

#include <algorithm>
#include <sstream>

namespace saves {
namespace {

// The letters of Latin-1 and Latin Extended-A (from U+00C0 to U+017F) without their accents, in
// lower case: '*' for a letter that is two ("ae", "ss"...), '.' for a sign that stays as it is.
const char LatinBases[] = "aaaaaa*ceeeeiiii"
                          "dnooooo.ouuuuy**"
                          "aaaaaa*ceeeeiiii"
                          "dnooooo.ouuuuy*y"
                          "aaaaaaccccccccdd"
                          "ddeeeeeeeeeegggg"
                          "gggghhhhiiiiiiii"
                          "ii**jjkkklllllll"
                          "lllnnnnnnnnnoooo"
                          "oo**rrrrrrssssss"
                          "ssttttttuuuuuuuu"
                          "uuuuwwyyyzzzzzzs";
// These bounds belong to the table above: 0x17F - 0xC0 + 1 is 192, its twelve rows of sixteen.
// U+00C9 is at offset 9, an 'e'.
constexpr wxUniChar::value_type FirstLatin = 0xC0;
constexpr wxUniChar::value_type LastLatin = 0x17F;

const char* TwoLetters(wxUniChar::value_type c) {
    switch (c) {
    case 0xC6:
    case 0xE6:
        return "ae";
    case 0xDE:
    case 0xFE:
        return "th";
    case 0xDF:
        return "ss";
    case 0x132:
    case 0x133:
        return "ij";
    case 0x152:
    case 0x153:
        return "oe";
    default:
        return "";
    }
}

// A key of a backup for the order, as a number (-1 where nothing is known).
long long InGameKey(const SaveFacts& facts) {
    // An hour of 0 with day 0 still counts as known; only the pair of day 0 and hour 255 gives -1,
    // which sorts below every real key.
    if (facts.day == 0 && facts.hour == 255)
        return -1;
    // Counting 32 days to a month keeps days up to 31 from running into the next one. Month 1, day
    // 2, 03:04 gives ((32 + 2) * 24 + 3) * 60 + 4 = 49144. An hour or minute of 255 counts as 0.
    return ((facts.month * 32LL + facts.day) * 24 + (facts.hour == 255 ? 0 : facts.hour)) * 60 +
           (facts.minute == 255 ? 0 : facts.minute);
}

int Compare(long long a, long long b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

wxString HourAndMinute(const wxDateTime& at) {
    return at.Format("%H:%M");
}

// The local calendar day of `at` as a number, for "today" and "yesterday".
long DayNumber(const wxDateTime& at) {
    return static_cast<long>(at.GetDateOnly().GetJDN());
}

// The wxLongLong matters: wxDateTime takes it as milliseconds, but a time_t as seconds.
wxDateTime FromMs(long long ms) {
    return wxDateTime(wxLongLong(ms));
}

} // namespace

std::string FoldForSearch(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        // A '.' in the table falls through to the last branch, which keeps the sign. Letters from
        // the table are already lower case and need no further step.
        if (v >= FirstLatin && v <= LastLatin && LatinBases[v - FirstLatin] != '.') {
            const char base = LatinBases[v - FirstLatin];
            if (base == '*')
                out += TwoLetters(v);
            else
                out += base;
        } else if (v >= 0x410 && v <= 0x42F) {
            out += wxUniChar(v + 0x20); // Cyrillic capitals, whatever the system's locale
        } else if (v >= 0x400 && v <= 0x40F) {
            // This block's small letters lie 0x50 further on, not 0x20: U+0401 becomes U+0451.
            out += wxUniChar(v + 0x50);
        } else {
            out += wxUniChar(static_cast<wxUniChar::value_type>(wxTolower(c)));
        }
    }
    return Utf8(out);
}

std::string FoldForSearch(const std::string& utf8) {
    // The names the game writes are plain letters: those are folded byte by byte.
    const bool plain = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // One byte of 0x80 or more sends the whole text the long way, because in UTF-8 such a letter
    // spans several bytes and can't be folded byte by byte.
    if (!plain)
        return FoldForSearch(FromUtf8(utf8));
    std::string out(utf8);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A side left unset keeps the widest limit from MadeRange, so Any lets through everything below
// LLONG_MAX and the two longer ranges have no upper end.
MadeRange RangeOf(MadeWithin within, const wxDateTime& now) {
    const wxDateTime today = now.GetDateOnly();
    auto ms = [](const wxDateTime& at) { return at.GetValue().GetValue(); };
    MadeRange range;
    switch (within) {
    case MadeWithin::Any:
        break;
    case MadeWithin::Today:
        range.from = ms(today);
        // A calendar day is added, not 24 hours, so the range still ends at local midnight when
        // the clocks change.
        range.before = ms(today + wxDateSpan::Day());
        break;
    case MadeWithin::Yesterday:
        range.from = ms(today - wxDateSpan::Day());
        range.before = ms(today);
        break;
    case MadeWithin::Last7Days:
        // Today is one of the seven: on the 10th the range starts at midnight on the 4th. The 29
        // below works the same way.
        range.from = ms(today - wxDateSpan::Days(6));
        break;
    case MadeWithin::Last30Days:
        range.from = ms(today - wxDateSpan::Days(29));
        break;
    }
    return range;
}

std::vector<PlaySession> SessionsOf(const std::vector<long long>& made) {
    std::vector<PlaySession> sessions;
    for (size_t i = 0; i < made.size(); ++i) {
        // The gap is taken to the row just before, not to the session's start, so a session may
        // last longer than 90 minutes: 10:00, 11:20 and 12:40 are one, and 14:11 opens another.
        // With no session yet, made[i - 1] is not read.
        const bool joins =
            !sessions.empty() && (made[i] >= made[i - 1] ? made[i] - made[i - 1]
                                                         : made[i - 1] - made[i]) <= SessionGapMs;
        if (!joins) {
            PlaySession session;
            session.first = i;
            session.earliest = session.latest = made[i];
            sessions.push_back(session);
        }
        PlaySession& session = sessions.back();
        ++session.count;
        // Rows may run from new to old, so the first one is not necessarily the earliest.
        session.earliest = std::min(session.earliest, made[i]);
        session.latest = std::max(session.latest, made[i]);
    }
    return sessions;
}

wxString MadeText(long long madeMs, const wxDateTime& now) {
    const wxDateTime at = FromMs(madeMs);
    const long days = DayNumber(now) - DayNumber(at);
    // A time on a later day than `now` gives a negative count and falls through to the full date.
    if (days == 0)
        return wxString::Format(_("Today %s"), HourAndMinute(at));
    if (days == 1)
        return wxString::Format(_("Yesterday %s"), HourAndMinute(at));
    return at.FormatDate() + " " + HourAndMinute(at);
}

wxString SessionText(const PlaySession& session, const wxDateTime& now) {
    const wxDateTime from = FromMs(session.earliest);
    const wxDateTime until = FromMs(session.latest);
    // The day is that of the session's start, even when it runs past midnight. Weekday names stop
    // at six days back, since seven days back has the same name as today.
    const long days = DayNumber(now) - DayNumber(from);
    wxString day;
    if (days == 0)
        day = _("Today");
    else if (days == 1)
        day = _("Yesterday");
    else if (days > 1 && days < 7)
        day = wxDateTime::GetWeekDayName(from.GetWeekDay());
    else
        day = from.FormatDate();
    const wxString times = HourAndMinute(from) + wxUniChar(0x2013) + HourAndMinute(until);
    return wxString::Format(wxPLURAL("%s %s, %zu backup", "%s %s, %zu backups", session.count), day,
                            times, session.count);
}

// Only a reference is kept, so the catalogue must outlive this object. The lists stay empty until
// Rebuild or Add.
BackupLibrary::BackupLibrary(const BackupCatalogue& backups) : backups_(backups) {}

// Entries are indexed by id, so the vector grows to reach a new one. The order is left alone: a
// changed name or pin can leave the id out of place until the caller moves it.
void BackupLibrary::Learn(BackupId id) {
    if (entries_.size() <= id)
        entries_.resize(static_cast<size_t>(id) + 1);
    Entry& entry = entries_[id];
    entry.name = FoldForSearch(backups_.Get(id).name);
    const BackupMark* mark = backups_.MarkOf(id);
    entry.note = mark ? FoldForSearch(mark->note) : std::string();
    entry.pinned = mark && mark->pinned;
    entry.known = true;
}

void BackupLibrary::Rebuild() {
    entries_.clear();
    ordered_.clear();
    ordered_.reserve(backups_.Count());
    backups_.ForEach([this](BackupId id, const Backup&) {
        Learn(id);
        ordered_.push_back(id);
    });
    // Sorting waits until every id is learned, because Before reads the entries of both ids it is
    // given.
    std::sort(ordered_.begin(), ordered_.end(),
              [this](BackupId a, BackupId b) { return Before(a, b); });
    Refilter();
}

void BackupLibrary::SetOrder(LibraryOrder order) {
    order_ = order;
    std::sort(ordered_.begin(), ordered_.end(),
              [this](BackupId a, BackupId b) { return Before(a, b); });
    Refilter();
}

void BackupLibrary::SetFilter(LibraryFilter filter, const wxDateTime& now) {
    filter_ = std::move(filter);
    // The range is fixed here from `now`; "today" does not move on at midnight until the filter is
    // set again.
    range_ = RangeOf(filter_.made, now);
    words_.clear();
    // The text is folded like the entries, then split at white space. No words means that every
    // name and note matches.
    std::istringstream words(FoldForSearch(filter_.text));
    for (std::string word; words >> word;)
        words_.push_back(word);
    Refilter();
}

void BackupLibrary::Refilter() {
    shown_.clear();
    for (const BackupId id : ordered_) {
        if (Matches(id))
            shown_.push_back(id);
    }
}

bool BackupLibrary::Matches(BackupId id) const {
    const Backup& backup = backups_.Get(id);
    const Entry& entry = entries_[id];
    if (filter_.slot != 0 && backup.slot != filter_.slot)
        return false;
    if (filter_.pinnedOnly && !entry.pinned)
        return false;
    if (backup.made < range_.from || backup.made >= range_.before)
        return false;
    // Each word may be found in either place and inside a longer word: "red bridge" matches a
    // backup named "Bridge" with the note "bored".
    for (const std::string& word : words_) {
        if (entry.name.find(word) == std::string::npos &&
            entry.note.find(word) == std::string::npos)
            return false;
    }
    return true;
}

void BackupLibrary::Insert(BackupId id) {
    const auto at = std::lower_bound(ordered_.begin(), ordered_.end(), id,
                                     [this](BackupId a, BackupId b) { return Before(a, b); });
    ordered_.insert(at, id);
}

void BackupLibrary::Add(BackupId id) {
    Learn(id);
    Insert(id);
}

void BackupLibrary::Remove(BackupId id) {
    // Found by id and not by binary search, so nothing is asked of the catalogue about a backup
    // that is going.
    auto drop = [id](std::vector<BackupId>& ids) {
        const auto at = std::find(ids.begin(), ids.end(), id);
        if (at != ids.end())
            ids.erase(at);
    };
    drop(ordered_);
    drop(shown_);
    if (id < entries_.size())
        entries_[id].known = false;
}

void BackupLibrary::Change(BackupId id) {
    // A linear search, since the backup's new values may no longer fit its place. Learn can grow
    // the entries but not this list, so the iterator stays valid.
    const auto at = std::find(ordered_.begin(), ordered_.end(), id);
    Learn(id);
    if (at == ordered_.end()) {
        Insert(id);
        return;
    }
    // Comparing with both neighbours is enough, as the other ids are still in order among
    // themselves.
    const bool inPlace = (at == ordered_.begin() || Before(*(at - 1), id)) &&
                         (at + 1 == ordered_.end() || Before(id, *(at + 1)));
    if (inPlace)
        return;
    // Taken out first, so that the binary search in Insert runs over a sorted list.
    ordered_.erase(at);
    Insert(id);
}

bool BackupLibrary::Before(BackupId a, BackupId b) const {
    const Backup& x = backups_.Get(a);
    const Backup& y = backups_.Get(b);
    int order = 0;
    switch (order_.by) {
    case LibraryKey::Slot:
        order = Compare(x.slot, y.slot);
        break;
    case LibraryKey::Mission:
        // In story order where the saves tell how far the game was: the completion first (a
        // save that tells none after those that do), then the name.
        order = Compare(x.facts.permille < 0, y.facts.permille < 0);
        if (order == 0)
            order = Compare(x.facts.permille, y.facts.permille);
        if (order == 0)
            order = entries_[a].name.compare(entries_[b].name);
        break;
    case LibraryKey::InGame:
        order = Compare(InGameKey(x.facts), InGameKey(y.facts));
        break;
    case LibraryKey::Completion:
        // Unknown completion is negative and so comes lowest here, whereas the Mission order puts
        // it after the known ones.
        order = Compare(x.facts.permille, y.facts.permille);
        break;
    case LibraryKey::Pinned:
        order = Compare(entries_[a].pinned, entries_[b].pinned);
        break;
    case LibraryKey::Note:
        order = entries_[a].note.compare(entries_[b].note);
        break;
    case LibraryKey::Made:
        break;
    case LibraryKey::Size:
        order = Compare(x.size, y.size);
        break;
    case LibraryKey::Whole:
        order = Compare(static_cast<int>(x.whole), static_cast<int>(y.whole));
        break;
    }
    if (order == 0)
        order = Compare(x.made, y.made);
    // Ids settle the last ties, so two different backups never compare equal and the order is the
    // same after each sort.
    if (order == 0)
        order = Compare(a, b);
    // Descending turns the whole result round, ties included: by Mission, saves that tell no
    // completion then come first.
    return order_.ascending ? order < 0 : order > 0;
}

} // namespace saves
