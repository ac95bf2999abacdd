// What the player is told of backups: a backup's description (its tooltip, and what a screen
// reader reads of the chosen one), the questions asked before backups go, and the window's line
// of what was done.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <wx/string.h>

#include <vector>

// The save's name, its details, whether it keeps the slot's CLEO state, its pin and note, and
// whether it is no whole save: one line each.
wxString DescriptionOf(const saves::BackupCatalogue& backups, saves::BackupId id);

// "2.3 MB".
wxString SizeText(long long bytes);
// "slot 3", "slots 1, 2 and 4".
wxString SlotsText(const std::vector<int>& slots);

// Delete All's question: how many and how much go where, and how many of them are pinned.
wxString DeleteAllQuestion(const saves::BackupCatalogue::Amount& all, size_t pinned);
// Asked of backups whose disk has no trash.
wxString ForGoodQuestion(const saves::BackupCatalogue::Amount& amount);
// Asked before a cap of `perSlot` takes effect, `beyond` being what it removes now; as the first
// offer (`offer`, with how many backups there are) or as the player's own choice.
wxString KeepNewestQuestion(int perSlot, const saves::BackupCatalogue::Amount& beyond, bool offer,
                            size_t count, long long bytes);
// The row menu's item for the cap, naming the one in force (0: none).
wxString KeepNewestItem(int perSlot);

// When in the game a save was made, as its backup's details tell it ("March 18, 20:46"); empty
// where they tell nothing.
wxString InGameTimeText(const saves::SaveFacts& facts);

// The window's line of what was done. A restore of `backup` into its slot (`replaced`: a save
// was there, and is in a backup of its own now).
wxString RestoredText(const saves::Backup& backup, bool replaced);
// The player's Delete of `backup` (`toTrash`: to the desktop's trash, else for good).
wxString DeletedText(const saves::Backup& backup, bool toTrash);
// Delete All, or the backups that went for good after the player's word.
wxString DeletedManyText(size_t count, bool toTrash);
// The cap removed `count` old backups, keeping the newest `perSlot` of each slot.
wxString CapRemovedText(size_t count, int perSlot);
// Backups of the slots `slots` failed in a pass of the auto-backup (each slot's reason is in
// the window's error message).
wxString PassFailedText(const std::vector<int>& slots);
// A new backup came into the list above the rows shown.
wxString NewBackupAboveText(const saves::Backup& backup);
