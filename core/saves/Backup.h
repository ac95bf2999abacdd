// One backup as the program knows it, and what the backups' view is told of them.
#pragma once

#include "core/saves/SaveDetails.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace saves {

enum class Wholeness : uint8_t {
    Unknown,  // not checked yet
    Whole,    // a whole save (IsWholeSave): the first block's marker and the checksum
    NotWhole, // anything else: no marker, a wrong checksum, a size no save has, no file
};

// One backup, kept small: a player's catalogue holds tens of thousands.
struct Backup {
    std::string stamp; // the backup folder's name (UTF-8)
    std::string name;  // the save's name as shown (UTF-8)
    // The stamp's local date and time as the number yyyymmddhhmmss (2021-2-27_09-05-07 is
    // 20210227090507), which orders backups by time; 0 for a folder of another name.
    long long time = 0;
    // The copy (the slot's copy among the folder's entries; in a folder that holds none, its
    // first entry): its size (-1 when there is none or it is no file), its modification time
    // (the save's, which copies keep) and what changes when it is replaced.
    long long size = -1;
    long long modified = 0;
    unsigned long long changeKey = 0;
    uint8_t folder = 0; // which of the user-files folder's backups folders it is in
    uint8_t slot = 0;   // 1 up to SlotCount; 0 when it holds no slot's copy
    Wholeness whole = Wholeness::Unknown;
    // The slot's CLEO file is kept beside its copy (cs<slot - 1>.sav): the script state of the
    // save. Told by every listing, so the index does not keep it.
    bool cleo = false;
    SaveFacts facts; // what a whole save tells of itself (its in-game time, its completion)
    // When the backup was made (milliseconds since 1970), which tells the newest of a slot: what
    // the catalogue recorded when this program made it (never earlier than any backup before,
    // whatever the clock did meanwhile), or else its copy's own modification time. Never the
    // folder's name, which a clock set back, a time zone or a folder of the player's own can
    // make say anything.
    long long made = 0;
    bool live = false; // in the catalogue (a removed backup's place waits to be reused)
};

// The catalogue keeps names as UTF-8.
inline std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}
inline wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

using BackupId = uint32_t;
constexpr BackupId NoBackup = UINT32_MAX;

// A backup by where it is: its backups folder (an index) and its folder's name.
using BackupKey = std::pair<uint8_t, std::string>;

// Backups in the order of their keys: by backups folder, then by name.
inline bool KeyLess(const Backup& a, const Backup& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.stamp < b.stamp;
}

// `a` was made after `b`: by when each was made, then (for two of the same moment) by the time
// their names tell, then by name.
bool MadeAfter(const Backup& a, const Backup& b);

// The two describe the same copy of the same slot (so what was learned of one holds for both).
bool SameCopy(const Backup& a, const Backup& b);

// Long work on the backups, for the window to show.
struct CatalogueWork {
    enum class Kind { None, Reading, Checking, Deleting };
    Kind kind = Kind::None;
    size_t done = 0;
    size_t total = 0; // 0 while not known yet
};

// What the catalogue tells its view, on the owner's thread.
class CatalogueListener {
public:
    virtual ~CatalogueListener() = default;
    virtual void Resetting() = 0;           // anything may change now: ids are still as they were
    virtual void Reset() = 0;               // anything may have changed
    virtual void Added(BackupId id) = 0;    // one new backup
    virtual void Removing(BackupId id) = 0; // one backup is about to go
    virtual void Changed(BackupId id) = 0;  // what is known of it (whether it is whole)
    virtual void Working(const CatalogueWork& work) = 0;
    // Work the player did not start (the cap on backups, keeping the marks of what went) could
    // not do all of it: the message for the player, with why.
    virtual void Failed(const wxString& /*message*/) {}
    // The cap on backups removed `removed` old backups.
    virtual void Trimmed(size_t /*removed*/) {}
};

// The catalogue's views, each told everything in the order they came: the main list, the library.
class CatalogueListeners : public CatalogueListener {
public:
    void Add(CatalogueListener* listener);
    void Remove(CatalogueListener* listener);
    bool Empty() const { return listeners_.empty(); }

    void Resetting() override;
    void Reset() override;
    void Added(BackupId id) override;
    void Removing(BackupId id) override;
    void Changed(BackupId id) override;
    void Working(const CatalogueWork& work) override;
    void Failed(const wxString& message) override;
    void Trimmed(size_t removed) override;

private:
    std::vector<CatalogueListener*> listeners_;
};

} // namespace saves
