// The save slots and the backup folder scheme: every path and name the backups use is built
// here and nowhere else.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

namespace saves {

constexpr int SlotCount = 8;

// "GTASAsf3.b" for slot text "3"; the slot is text and is put in unchanged.
wxString SlotFileName(const wxString& slot);
wxString SlotFilePath(const wxString& userFolder, const wxString& slot);
wxString BakFilePath(const wxString& userFolder, const wxString& slot);
// Where the backups of `userFolder` go: its Backups folder; but for a user-files folder inside a
// Steam game's compatdata folder (which Steam deletes with the game, everything in it included)
// $XDG_DATA_HOME/Brimvale/Backups/steam-<id>, outside it.
wxString BackupsFolderPath(const wxString& userFolder);
// The Backups folder inside `userFolder` when backups now go elsewhere (the backups kept there
// before stay listed until the player deletes them); otherwise empty.
wxString EarlierBackupsFolderPath(const wxString& userFolder);
// Every folder the backups of `userFolder` are in: BackupsFolderPath, then
// EarlierBackupsFolderPath when there is one.
std::vector<wxString> BackupsFolders(const wxString& userFolder);
wxString BackupFolderPath(const wxString& userFolder, const wxString& stamp);
wxString BackupCopyPath(const wxString& userFolder, const wxString& stamp, const wxString& slot);

// The slot text ("1"...) of slot number 1 up to SlotCount.
wxString SlotText(int slot);

// "2021-2-27_09-05-07": date without leading zeros, time zero-padded, milliseconds dropped.
wxString MakeStamp(const wxDateTime& localTime);

// How many seconds past the present a new backup looks for a free name when another backup has
// taken this second's.
constexpr int StampsAhead = 60;

// The stamp of the first second from `now` on, up to StampsAhead seconds later, whose backup
// folder in `userFolder` is free; empty when every one is taken (as after the clock was set back).
wxString FreeStamp(const wxString& userFolder, const wxDateTime& now);

// The local time a stamp made by MakeStamp stands for; invalid for any other name.
wxDateTime StampTime(const wxString& stamp);

// The slot text for the slot file names (exact, case-sensitive), otherwise empty.
wxString SlotFromEntryName(const wxString& name);
// The slot number (1 up to SlotCount) of a slot file's name given as UTF-8, otherwise 0.
int SlotOfEntryName(std::string_view name);

// The CLEO script extension, the mod players install most, keeps each slot's script state in a
// save folder of its own inside the install folder, `cleo/cleo_saves`, as cs<slot - 1>.sav (slot
// 1's is cs0.sav), written when the game saves and loaded with that save. A backup of a slot
// keeps that file beside the slot's copy, under the same name.
// The CLEO save folder of `installFolder` (empty when `installFolder` is).
wxString CleoSavesFolderPath(const wxString& installFolder);
// "cs2.sav" for slot text "3".
wxString CleoFileName(const wxString& slot);
// The CLEO file of `slot` in `installFolder`; empty when `installFolder` is.
wxString CleoFilePath(const wxString& installFolder, const wxString& slot);
// The slot text for the CLEO file names (exact, case-sensitive), otherwise empty.
wxString SlotFromCleoName(const wxString& name);
// The slot number of a CLEO file's name given as UTF-8, otherwise 0.
int SlotOfCleoName(std::string_view name);

// The size of the game's own saves.
constexpr long SaveSize = 202752;

// What tells whether the file `path` is a whole save, and what it holds: all of its bytes when it
// may be one (at most LargestSave bytes, SaveDetails.h), otherwise only its first SaveNameEnd
// bytes (its name; never a whole save). Empty when it cannot be read.
std::vector<unsigned char> ReadSaveBytes(const wxString& path);

// The file `path` is a whole save, of the game's own size or a mod's: it begins with the first
// block's marker, and its last four bytes hold the sum of all the bytes before them (an unsigned
// 32-bit number, little-endian). Read once (ReadSaveBytes) and checked by IsWholeSave
// (SaveDetails.h).
bool IsCompleteSave(const wxString& path);

// The save's name: bytes 9 to 29 of the file, up to the first zero byte or the end of the file,
// each byte taken as ISO 8859-1, except that a byte that would be a control character there
// (0x01 to 0x1F, 0x7F, 0x80 to 0x9F: a translated copy of the game writes its own letters with
// them) shows as U+FFFD, the replacement mark. Empty when the file cannot be read.
wxString ReadSaveName(const wxString& path);
// The same from the first bytes of a save (SaveNameEnd of them hold the whole name).
constexpr size_t SaveNameEnd = 30;
wxString SaveNameFromHead(std::string_view head);

} // namespace saves
