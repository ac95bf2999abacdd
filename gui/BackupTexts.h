// What the player is told of backups: a backup's description (its tooltip, and what a screen
// reader reads of the chosen one), and the questions asked before backups go.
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
