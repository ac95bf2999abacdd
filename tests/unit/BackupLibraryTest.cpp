// The library's view of the catalogue: the search over mission names and notes, the filters, the
// orders of its columns, play sessions and the dates as the player reads them.
#include "core/saves/BackupLibrary.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <string>
#include <vector>

using testing_files::MakeDirs;
using testing_files::SaveLayout;
using testing_files::SetModificationTime;
using testing_files::TempDir;
using testing_files::TestCatalogue;
using testing_files::WriteFile;

namespace {

// Noon on Sunday, 3 January 2027, on the local calendar.
wxDateTime Now() {
    // The arguments run day, month, year, hour, minute, second. A fixed instant handed to the
    // library calls as the current time keeps words like "Today" and ranges like the last 7 days
    // the same on whatever day the tests run.
    return wxDateTime(3, wxDateTime::Jan, 2027, 12, 0, 0);
}
// The first GetValue gives wxWidgets' own 64-bit type, counting milliseconds since the epoch, and
// the second unwraps it to a plain integer. The library's times are compared in this unit.
long long Ms(const wxDateTime& at) {
    return at.GetValue().GetValue();
}

TEST(BackupLibrary, SearchTextIsFoldedToLowerCaseWithoutAccents) {
    // Some literals are split after an escape because a \x escape swallows every hex digit that
    // follows: the "a" of "and" or the "e" after \x9F would otherwise become part of the character
    // code. Folding may also lengthen a word, as ß gives "ss" and Œ gives "oe".
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Riot", "riot"},
        {"LOS DESPERADOS", "los desperados"},
        {"\xC3\x89mile \xC3\x91"
         "and\xC3\xBA",
         "emile nandu"}, // Émile Ñandú
        {"Stra\xC3\x9F"
         "e \xC5\x92uvre",
         "strasse oeuvre"}, // Straße Œuvre
        {"\xC4\x8C"
         "e\xC5\xA1k\xC3\xBD \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "cesky lodz"},                                           // Český Łódź
        {"\xD0\x96\xD1\x83\xD0\xBA", "\xD0\xB6\xD1\x83\xD0\xBA"}, // Cyrillic: lower case only
        {"2 \xC3\x97 3", "2 \xC3\x97 3"},                         // a sign stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both overloads must fold alike, the one taking UTF-8 bytes and the one taking a
        // wxString, or typed text could miss stored text.
        EXPECT_EQ(c.folded, saves::FoldForSearch(std::string(c.text)));
        EXPECT_EQ(c.folded, saves::FoldForSearch(wxString::FromUTF8(c.text)));
    }
}

TEST(BackupLibrary, TimeRangesFollowTheLocalCalendar) {
    // Without a time of day this is local midnight, the edge on which the ranges start and end.
    const wxDateTime today(3, wxDateTime::Jan, 2027);
    const struct {
        saves::MadeWithin within;
        wxDateTime from;
        // When set, the expected end is LLONG_MAX and the row's last column is ignored. The "last
        // N days" ranges count today as one of the days: 28 December to 3 January is 7 days, and 5
        // December to 3 January is 30.
        bool endless;
        wxDateTime before;
    } cases[] = {
        {saves::MadeWithin::Today, today, false, today + wxDateSpan::Day()},
        {saves::MadeWithin::Yesterday, wxDateTime(2, wxDateTime::Jan, 2027), false, today},
        {saves::MadeWithin::Last7Days, wxDateTime(28, wxDateTime::Dec, 2026), true, today},
        {saves::MadeWithin::Last30Days, wxDateTime(5, wxDateTime::Dec, 2026), true, today},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.within));
        const saves::MadeRange range = saves::RangeOf(c.within, Now());
        EXPECT_EQ(Ms(c.from), range.from);
        EXPECT_EQ(c.endless ? LLONG_MAX : Ms(c.before), range.before);
    }
    const saves::MadeRange any = saves::RangeOf(saves::MadeWithin::Any, Now());
    EXPECT_EQ(LLONG_MIN, any.from);
    EXPECT_EQ(LLONG_MAX, any.before);
}

// The calendar day decides, not the hours gone by: 00:00 on 2 January is 36 hours before Now and
// still reads as yesterday. The year counts too, so 3 January 2026 gets a date. Expected dates
// come from FormatDate because their form depends on the locale.
TEST(BackupLibrary, MadeTimesReadAsTodayYesterdayOrADate) {
    const wxDateTime twoDaysAgo(1, wxDateTime::Jan, 2027, 8, 5);
    const struct {
        wxDateTime made;
        wxString text;
    } cases[] = {
        {wxDateTime(3, wxDateTime::Jan, 2027, 0, 0), "Today 00:00"},
        {wxDateTime(3, wxDateTime::Jan, 2027, 11, 59), "Today 11:59"},
        {wxDateTime(2, wxDateTime::Jan, 2027, 23, 59), "Yesterday 23:59"},
        {wxDateTime(2, wxDateTime::Jan, 2027, 0, 0), "Yesterday 00:00"},
        {twoDaysAgo, twoDaysAgo.FormatDate() + " 08:05"},
        {wxDateTime(3, wxDateTime::Jan, 2026, 21, 31),
         wxDateTime(3, wxDateTime::Jan, 2026).FormatDate() + " 21:31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, saves::MadeText(Ms(c.made), Now()));
    }
}

// A session is a run of neighbouring times no further apart than SessionGapMs. A distance of
// exactly the gap keeps two backups together, and one millisecond more parts them. Times may rise
// or fall, so the distance counts without its sign.
TEST(BackupLibrary, SessionsBreakWhereBackupsAreFarApart) {
    const long long minute = 60 * 1000;
    const long long gap = saves::SessionGapMs;
    const struct {
        const char* what;
        std::vector<long long> made;
        // The expected number of backups in each session, in the order of the input.
        std::vector<size_t> counts;
    } cases[] = {
        {"none", {}, {}},
        {"one", {1000}, {1}},
        {"close together", {0, 10 * minute, 20 * minute}, {3}},
        {"just within the gap", {0, gap}, {2}},
        {"just past the gap", {0, gap + 1}, {1, 1}},
        {"newest first", {5 * gap, 5 * gap - minute, gap, 0}, {2, 2}},
        {"three runs",
         {0, minute, 3 * gap, 3 * gap + minute, 3 * gap + 2 * minute, 9 * gap},
         {2, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<saves::PlaySession> sessions = saves::SessionsOf(c.made);
        // Checked with ASSERT because the loop below indexes the expected counts by session, and a
        // surplus session would read past their end.
        ASSERT_EQ(c.counts.size(), sessions.size());
        // Sessions must cover the input without holes or overlaps, so each one starts at the sum
        // of the counts before it. For "three runs" the starts are 0, 2 and 5.
        size_t first = 0;
        for (size_t i = 0; i < sessions.size(); ++i) {
            EXPECT_EQ(first, sessions[i].first);
            EXPECT_EQ(c.counts[i], sessions[i].count);
            first += sessions[i].count;
        }
    }
    // The times are in no order here: earliest and latest must be the true minimum and maximum, 0
    // and 3 minutes, not the first and last elements.
    const std::vector<saves::PlaySession> run = saves::SessionsOf({3 * minute, 0, minute});
    ASSERT_EQ(1u, run.size());
    EXPECT_EQ(0, run[0].earliest);
    EXPECT_EQ(3 * minute, run[0].latest);
}

TEST(BackupLibrary, SessionHeadingsNameTheDayTheTimesAndTheCount) {
    // Sets just the three fields the heading is made from; the session's first index stays at its
    // default.
    auto session = [](const wxDateTime& from, const wxDateTime& until, size_t count) {
        saves::PlaySession s;
        s.earliest = Ms(from);
        s.latest = Ms(until);
        s.count = count;
        return s;
    };
    const wxString dash = wxString(wxUniChar(0x2013));
    const wxDateTime saturday(2, wxDateTime::Jan, 2027);
    // Six days before Now, this is near enough to be named by its weekday, while 20 December, two
    // weeks back, gets a date. The Monday session holds a single backup: both ends of its time
    // span are still written, and the noun is singular.
    const wxDateTime monday(28, wxDateTime::Dec, 2026);
    const wxDateTime longAgo(20, wxDateTime::Dec, 2026);
    const struct {
        saves::PlaySession session;
        wxString text;
    } cases[] = {
        {session(wxDateTime(3, wxDateTime::Jan, 2027, 9, 0),
                 wxDateTime(3, wxDateTime::Jan, 2027, 11, 5), 4),
         "Today 09:00" + dash + "11:05, 4 backups"},
        {session(saturday + wxTimeSpan(14, 2), saturday + wxTimeSpan(16, 40), 23),
         "Yesterday 14:02" + dash + "16:40, 23 backups"},
        {session(monday + wxTimeSpan(20, 0), monday + wxTimeSpan(20, 0), 1),
         wxDateTime::GetWeekDayName(wxDateTime::Mon) + " 20:00" + dash + "20:00, 1 backup"},
        {session(longAgo + wxTimeSpan(7, 0), longAgo + wxTimeSpan(8, 0), 2),
         longAgo.FormatDate() + " 07:00" + dash + "08:00, 2 backups"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, saves::SessionText(c.session, Now()));
    }
}

// A catalogue of a few backups of named missions, each made at a time of its own.
class LibraryTest : public ::testing::Test {
protected:
    struct Made {
        const char* stamp;
        int slot;
        const char* name;
        // Beware the name: in this struct it is how far the game had come, while the time of the
        // backup is in the field below.
        float made; // progress of 187
        wxDateTime at;
    };
    // The directory member is declared further down but is already built here, since all members
    // are initialised before the constructor's body runs.
    LibraryTest() { MakeDirs(User() + "/Backups"); }
    wxString User() const { return dir / "user"; }
    // Writes a backup to disk only; the catalogue and the library know nothing of it until Load.
    // The stamp becomes the folder's name and the slot goes into the file's name.
    void Add(const Made& m) {
        SaveLayout layout;
        layout.name = m.name;
        layout.made = m.made;
        const wxString folder = User() + "/Backups/" + m.stamp;
        MakeDirs(folder);
        const wxString copy = folder + "/GTASAsf" + std::to_string(m.slot) + ".b";
        WriteFile(copy, layout.Bytes());
        // Must come after the write, which would itself set the modification time to the present.
        // The catalogue is meant to take the backup's time from here.
        ASSERT_TRUE(SetModificationTime(copy, m.at.GetTicks()));
    }
    // The order matters: the catalogue has to read the folders first, because the library is then
    // rebuilt from what the catalogue holds.
    void Load() {
        ASSERT_TRUE(catalogue.LoadNow(User()));
        library.Rebuild();
    }
    // Works only after Load, and lets tests name a backup by its folder rather than by an id.
    saves::BackupId Id(const char* stamp) { return catalogue->Find(0, stamp); }
    // The stamps shown, in order.
    std::vector<std::string> Shown() {
        std::vector<std::string> stamps;
        for (const saves::BackupId id : library.Shown())
            stamps.push_back(catalogue->Get(id).stamp);
        return stamps;
    }
    void Filter(saves::LibraryFilter filter) { library.SetFilter(std::move(filter), Now()); }

    // Declaration order is a rule here: the catalogue's path is built from the directory, and the
    // library refers to the catalogue. Destruction runs the other way round, so neither outlives
    // what it uses.
    TempDir dir;
    TestCatalogue catalogue{dir / "data/backups-index.txt"};
    saves::BackupLibrary library{*catalogue};
};

const wxDateTime Jan3(3, wxDateTime::Jan, 2027);
const wxDateTime Jan2(2, wxDateTime::Jan, 2027);
const wxDateTime Dec20(20, wxDateTime::Dec, 2026);

// Five backups whose stamps run from newest to oldest, so "a" to "e" is the newest-first order.
// Both Riots have the same name and progress, which leaves only their times to tell them apart.
class SearchTest : public LibraryTest {
protected:
    void SetUp() override {
        Add({"a", 1, "Riot", 150, Jan3 + wxTimeSpan(10)});
        Add({"b", 2, "Los Desperados", 120, Jan2 + wxTimeSpan(21)});
        Add({"c", 2, "High Noon", 90, Jan2 + wxTimeSpan(9)});
        Add({"d", 1, "Reuniting the Families", 110, Dec20 + wxTimeSpan(18)});
        Add({"e", 2, "Riot", 150, Dec20 + wxTimeSpan(17)});
        Load();
        ASSERT_TRUE(
            catalogue->SetNote(Id("c"), wxString::FromUTF8("before the caf\xC3\xA9 fight")));
        ASSERT_TRUE(catalogue->SetPinned(Id("d"), true));
        // The note and the pin were set in the catalogue after Load, so the library has to be told
        // which backups changed.
        library.Change(Id("c"));
        library.Change(Id("d"));
    }
};

TEST_F(SearchTest, TheSearchFindsMissionNamesAndNotesAsTypedWithoutAccentsMattering) {
    // Words are matched as parts of words and all must be found in one backup. "noon before" finds
    // "c" through its name and its note, while "riot noon" finds nothing because no single backup
    // has both.
    const struct {
        const char* typed;
        std::vector<std::string> shown; // newest first
    } cases[] = {
        {"", {"a", "b", "c", "d", "e"}},
        {"Riot", {"a", "e"}},
        {"rio", {"a", "e"}},
        {"DESPERADOS", {"b"}},
        {"fight", {"c"}},
        {"CAFE", {"c"}},
        {"caf\xC3\xA9", {"c"}},
        {"noon before", {"c"}}, // every word, in the name or the
                                // note
        {"  riot  ", {"a", "e"}},
        {"riot noon", {}},
        {"Ryder", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        saves::LibraryFilter filter;
        filter.text = wxString::FromUTF8(c.typed);
        Filter(filter);
        EXPECT_EQ(c.shown, Shown());
    }
}

TEST_F(SearchTest, FiltersBySlotPinAndTimeTogetherWithTheSearch) {
    // Slot 0 stands for every slot, as the "last 30 days" case shows by listing backups of slots 1
    // and 2. The conditions all have to hold at once.
    auto filter = [](int slot, bool pinned, saves::MadeWithin made, const char* text = "") {
        saves::LibraryFilter f;
        f.slot = slot;
        f.pinnedOnly = pinned;
        f.made = made;
        f.text = text;
        return f;
    };
    using W = saves::MadeWithin;
    const struct {
        const char* what;
        saves::LibraryFilter filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"slot 2", filter(2, false, W::Any), {"b", "c", "e"}},
        {"yesterday", filter(0, false, W::Yesterday), {"b", "c"}},
        {"yesterday's slot 2", filter(2, false, W::Yesterday), {"b", "c"}},
        {"today", filter(0, false, W::Today), {"a"}},
        {"today's slot 2", filter(2, false, W::Today), {}},
        {"pinned", filter(0, true, W::Any), {"d"}},
        {"last 7 days", filter(0, false, W::Last7Days), {"a", "b", "c"}},
        {"last 30 days", filter(0, false, W::Last30Days), {"a", "b", "c", "d", "e"}},
        {"slot 2's Riot", filter(2, false, W::Any, "riot"), {"e"}},
        {"slot 3", filter(3, false, W::Any), {}},
        {"a Riot of yesterday", filter(0, false, W::Yesterday, "riot"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each filter replaces the one before it entirely, so nothing carries over between cases.
        Filter(c.filter);
        EXPECT_EQ(c.shown, Shown());
    }
}

TEST_F(SearchTest, EveryColumnOrdersEitherWay) {
    using K = saves::LibraryKey;
    const struct {
        K by;
        std::vector<std::string> ascending;
    } cases[] = {
        // Ties go by when the backups were made.
        {K::Slot, {"d", "a", "e", "c", "b"}},
        // Story order: how far the game was (High Noon 90 of 187, Reuniting 110, Desperados
        // 120, Riot 150), then the name.
        {K::Mission, {"c", "d", "b", "e", "a"}},
        {K::Completion, {"c", "d", "b", "e", "a"}},
        {K::Pinned, {"e", "c", "b", "a", "d"}},
        {K::Note, {"e", "d", "b", "a", "c"}},
        {K::Made, {"e", "d", "c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.by));
        library.SetOrder({c.by, true});
        EXPECT_EQ(c.ascending, Shown());
        library.SetOrder({c.by, false});
        // Descending is the exact mirror of ascending, ties included: by slot it gives b, c, e, a,
        // d, with the newer backup first within a slot.
        EXPECT_EQ(std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()), Shown());
    }
}

TEST_F(SearchTest, ChangesKeepTheOrderAndTheFilter) {
    saves::LibraryFilter pinned;
    pinned.pinnedOnly = true;
    Filter(pinned);
    EXPECT_EQ(std::vector<std::string>{"d"}, Shown());
    // A pin set now: the next look shows it, in its place.
    ASSERT_TRUE(catalogue->SetPinned(Id("a"), true));
    // The catalogue is changed first and the library told afterwards; Refilter then brings the
    // shown list up to date.
    library.Change(Id("a"));
    library.Refilter();
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), Shown());
    // A backup that goes leaves at once.
    library.Remove(Id("a"));
    EXPECT_EQ(std::vector<std::string>{"d"}, Shown());
    // The count is of the backups the library holds, not those the filter shows: five less the
    // removed one, though only "d" is visible.
    EXPECT_EQ(4u, library.Count());
    // One that comes takes its place in the order.
    library.SetFilter({}, Now());
    // Remove took the backup out of the library alone, so the catalogue can still find its id and
    // it can be added again.
    library.Add(Id("a"));
    library.Refilter();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), Shown());
    // A note that moves a row in the notes' order.
    library.SetOrder({saves::LibraryKey::Note, true});
    // Backups without a note sort first, oldest to newest. With its note "e" leaves the head of
    // that group and goes behind "c", whose note starts with "before".
    ASSERT_TRUE(catalogue->SetNote(Id("e"), "zzz last"));
    library.Change(Id("e"));
    library.Refilter();
    EXPECT_EQ((std::vector<std::string>{"d", "b", "a", "c", "e"}), Shown());
}

} // namespace
