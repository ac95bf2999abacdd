/*
 * Builds the translated sentences shown about backups from catalogue entries, counts and sizes,
 * without changing any of them. Small helpers word a size, a list of slots, an in-game time and a
 * single backup, and the longer questions and reports are put together from these, so a backup
 * reads the same wherever it is named. Where a number decides the wording, it is passed twice:
 * once to choose the plural form and once to fill the placeholder.
 */
#include "gui/BackupTexts.h"

#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/intl.h>

// Each fact adds a line only when there is something to tell, so the text has no blank lines for
// missing facts. An id the catalogue does not have gives an empty text. The CLEO and wholeness
// lines are kept to backups with a slot, those whose slot is not 0.
wxString DescriptionOf(const saves::BackupCatalogue& backups, saves::BackupId id) {
    if (!backups.Has(id))
        return wxString();
    const saves::Backup& backup = backups.Get(id);
    wxArrayString lines;
    if (!backup.name.empty())
        lines.push_back(saves::FromUtf8(backup.name));
    if (const wxString details = saves::SaveFactsText(backup.facts); !details.empty())
        lines.push_back(details);
    if (backup.slot != 0 && backup.cleo)
        lines.push_back(_("with CLEO state"));
    const saves::BackupMark* mark = backups.MarkOf(id);
    if (mark && mark->pinned)
        lines.push_back(_("Pinned"));
    if (mark && !mark->note.empty())
        lines.push_back(wxString::Format(_("Note: %s"), saves::FromUtf8(mark->note)));
    if (backup.slot != 0 && backup.whole == saves::Wholeness::NotWhole)
        lines.push_back(_("Not a whole save of the game"));
    // The '\0' turns off wxJoin's escaping, which would otherwise put a backslash before a line
    // break inside a name or note.
    return wxJoin(lines, '\n', '\0');
}

// Takes a count of zero or more: a negative one would turn into a huge size in the cast. For zero,
// wxWidgets gives its own "Not available" text instead of a number.
wxString SizeText(long long bytes) {
    return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(bytes)));
}

wxString SlotsText(const std::vector<int>& slots) {
    wxString list;
    for (size_t i = 0; i < slots.size(); ++i) {
        // The separator goes before each slot but the first, and " and " only before the last. For
        // 1, 2 and 4 the second gets ", " (2 is not 3) and the third " and " (3 is 3); two slots
        // give "1 and 2". Slots are listed in the order given.
        if (i > 0)
            list += i + 1 == slots.size() ? wxString(_(" and ")) : wxString(", ");
        list += wxString::Format("%d", slots[i]);
    }
    return wxString::Format(wxPLURAL("slot %s", "slots %s", slots.size()), list);
}

namespace {

// Where deleted backups go.
wxString ToTheTrash(size_t count) {
#ifdef __WINDOWS__
    // The count only chooses between "It goes" and "They go"; the number itself stands in the
    // question before this sentence.
    return wxPLURAL("It goes to the Recycle Bin, from where it can be put back.",
                    "They go to the Recycle Bin, from where they can be put back.", count);
#else
    return wxPLURAL("It goes to the trash, from where it can be put back.",
                    "They go to the trash, from where they can be put back.", count);
#endif
}

} // namespace

wxString DeleteAllQuestion(const saves::BackupCatalogue::Amount& all, size_t pinned) {
    wxString question = wxString::Format(wxPLURAL("Delete the %zu backup (%s)?",
                                                  "Delete all %zu backups (%s)?", all.count),
                                         all.count, SizeText(all.bytes)) +
                        "\n" + ToTheTrash(all.count);
    // Told only when some are pinned, since Delete All counts the pinned ones too. With 3 backups
    // and 1 pinned, the last line reads "1 of them is pinned."
    if (pinned > 0)
        question += "\n" + wxString::Format(wxPLURAL("%zu of them is pinned.",
                                                     "%zu of them are pinned.", pinned),
                                            pinned);
    return question;
}

wxString ForGoodQuestion(const saves::BackupCatalogue::Amount& amount) {
#ifdef __WINDOWS__
    const wxString question =
        wxPLURAL("%zu backup (%s) cannot be moved to the Recycle Bin: its drive has none. Delete "
                 "it for good?",
                 "%zu backups (%s) cannot be moved to the Recycle Bin: their drive has none. "
                 "Delete them for good?",
                 amount.count);
#else
    const wxString question =
        wxPLURAL("%zu backup (%s) cannot be moved to the trash: its disk has none. Delete it for "
                 "good?",
                 "%zu backups (%s) cannot be moved to the trash: their disk has none. Delete "
                 "them for good?",
                 amount.count);
#endif
    // Both plural forms take the count first and the size second, so one call fills whichever was
    // chosen; a translation has to keep both placeholders.
    return wxString::Format(question, amount.count, SizeText(amount.bytes));
}

wxString KeepNewestQuestion(int perSlot, const saves::BackupCatalogue::Amount& beyond, bool offer,
                            size_t count, long long bytes) {
    // Worded apart when the cap removes nothing, as there would be no slots to list. The number
    // removed chooses the plural here, not perSlot.
    const wxString removes =
        beyond.count == 0
            ? wxString(_("Nothing would be removed now."))
            : wxString::Format(wxPLURAL("This removes %zu backup (%s) of %s now, for good.",
                                        "This removes %zu backups (%s) of %s now, for good.",
                                        beyond.count),
                               beyond.count, SizeText(beyond.bytes), SlotsText(beyond.slots));
    // The count and bytes of all backups are used only in the first offer. In the other wording a
    // perSlot of 1 picks the form without a number, and the argument goes unused.
    wxString question =
        offer ? wxString::Format(_("There are %zu backups (%s). Keep only the newest %d backups "
                                   "of each slot, and remove the older ones, now and after every "
                                   "new backup?"),
                                 count, SizeText(bytes), perSlot)
              : wxString::Format(wxPLURAL("Keep only the newest backup of each slot?",
                                          "Keep only the newest %d backups of each slot?", perSlot),
                                 perSlot);
    question += "\n" + removes + "\n" +
                _("Pinned backups and the newest whole backup of each slot are always kept.");
    if (offer)
        question += " " + wxString(_("(The menu of a backup can change this later.)"));
    return question;
}

// The number is named only when a cap is in force. The ellipsis is added after translation, so the
// translated texts must not end in one themselves.
wxString KeepNewestItem(int perSlot) {
    return (perSlot > 0 ? wxString::Format(wxPLURAL("Keep Only the Newest Backup of Each Slot",
                                                    "Keep Only the Newest %d Backups of Each Slot",
                                                    perSlot),
                                           perSlot)
                        : wxString(_("Keep Only the Newest Backups"))) +
           wxUniChar(0x2026);
}

// Clears permille on a copy, so the caller's facts stay as they are, and leaves the wording of the
// rest to SaveFactsText, the same as in a backup's description.
wxString InGameTimeText(const saves::SaveFacts& facts) {
    saves::SaveFacts when = facts;
    when.permille = -1;
    return saves::SaveFactsText(when);
}

namespace {

// "slot 2 ("Ryder", in-game March 18, 20:46)": a backup as the window's line names it.
wxString BackupText(const saves::Backup& backup) {
    wxArrayString about;
    if (!backup.name.empty())
        about.push_back(wxString::Format(_("\"%s\""), saves::FromUtf8(backup.name)));
    if (const wxString when = InGameTimeText(backup.facts); !when.empty())
        about.push_back(wxString::Format(_("in-game %s"), when));
    const wxString slot = wxString::Format(_("slot %s"), saves::SlotText(backup.slot));
    wxString told = slot;
    // The first detail opens the bracket and a later one follows a comma; the bracket is closed
    // below only if there was one. With just a name this gives slot 2 ("Ryder"), and with neither
    // name nor time plain slot 2.
    for (size_t i = 0; i < about.size(); ++i)
        told += (i == 0 ? " (" : ", ") + about[i];
    return about.empty() ? told : told + ")";
}

} // namespace

// A backup without a name is told by its stamp, so that the player can still find it in the list.
// A named one made at a known in-game time gives: Slot 2 now holds "Ryder" (in-game March 18,
// 20:46). The full stop comes last because the replaced save's clause brings its own.
wxString RestoredText(const saves::Backup& backup, bool replaced) {
    wxString now = wxString::Format(_("Slot %s now holds"), saves::SlotText(backup.slot));
    if (!backup.name.empty())
        now += " " + wxString::Format(_("\"%s\""), saves::FromUtf8(backup.name));
    else
        now += " " + wxString::Format(_("the backup of %s"), saves::FromUtf8(backup.stamp));
    if (const wxString when = InGameTimeText(backup.facts); !when.empty())
        now += " (" + wxString::Format(_("in-game %s"), when) + ")";
    if (replaced)
        now += _("; the save it replaced is in a backup of its own.");
    else
        now += ".";
    return now;
}

wxString DeletedText(const saves::Backup& backup, bool toTrash) {
#ifdef __WINDOWS__
    const wxString what = toTrash ? _("Moved the backup of %s to the Recycle Bin.")
                                  : _("Deleted the backup of %s for good.");
#else
    const wxString what = toTrash ? _("Moved the backup of %s to the trash.")
                                  : _("Deleted the backup of %s for good.");
#endif
    // Each of the wordings has one placeholder, filled with the slot, name and in-game time from
    // BackupText.
    return wxString::Format(what, BackupText(backup));
}

wxString DeletedManyText(size_t count, bool toTrash) {
#ifdef __WINDOWS__
    const wxString what =
        toTrash ? wxPLURAL("Moved %zu backup to the Recycle Bin.",
                           "Moved %zu backups to the Recycle Bin.", count)
                : wxPLURAL("Deleted %zu backup for good.", "Deleted %zu backups for good.", count);
#else
    const wxString what =
        toTrash
            ? wxPLURAL("Moved %zu backup to the trash.", "Moved %zu backups to the trash.", count)
            : wxPLURAL("Deleted %zu backup for good.", "Deleted %zu backups for good.", count);
#endif
    return wxString::Format(what, count);
}

// Two plurals chosen by different numbers: with count 1 and perSlot 5 it reads "Removed 1 old
// backup: only the newest 5 backups of each slot are kept."
wxString CapRemovedText(size_t count, int perSlot) {
    return wxString::Format(wxPLURAL("Removed %zu old backup", "Removed %zu old backups", count),
                            count) +
           ": " +
           wxString::Format(wxPLURAL("only the newest backup of each slot is kept.",
                                     "only the newest %d backups of each slot are kept.", perSlot),
                            perSlot);
}

// SlotsText brings the word "slot" or "slots" along, so for 1 and 3 this reads "The backup of
// slots 1 and 3 failed."
wxString PassFailedText(const std::vector<int>& slots) {
    return wxString::Format(_("The backup of %s failed."), SlotsText(slots));
}

wxString NewBackupAboveText(const saves::Backup& backup) {
    return wxString::Format(_("New backup of %s, above the rows shown."), BackupText(backup));
}
