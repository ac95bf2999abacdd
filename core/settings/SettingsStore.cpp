/*
 * Carries settings between a wxConfigBase and plain structs. The loaders fall back to a struct's
 * own defaults for missing keys and replace some out-of-range values, so their callers get usable
 * numbers even from a store edited by hand. The savers put their writes in a lambda for
 * platform::FlushSettingsStore and return its Result. Folder paths go through EscapeForStore on
 * the way in, because wxConfig expands environment variables when it reads a string.
 */
#include "core/settings/SettingsStore.h"

#include "core/platform/SettingsPlace.h"

#include <wx/config.h>
#include <wx/log.h>

#include <cstdint>

namespace settings {
namespace {
// Shared by EnsureEntries and LoadEntries, so the value written for a missing key and the value
// assumed for it are the same.
const Values Defaults;
} // namespace

// Adds only keys that are absent, so values already stored survive. The order of the backups list
// and the keep-newest settings are not created here; LoadEntries supplies their defaults until a
// save writes them.
void EnsureEntries(wxConfigBase& store) {
    // One lambda for the three kinds: Write picks the boolean, integer or string form.
    auto ensure = [&store](const char* key, const auto& value) {
        if (!store.HasEntry(key)) {
            store.Write(key, value);
            store.Flush();
        }
    };
    ensure("FirstRun", Defaults.firstRun);
    ensure("DeleteCLEOSaves", Defaults.deleteCleoSaves);
    ensure("AutoBackupSaves", Defaults.autoBackupSaves);
    ensure("AutoBackupDelay", Defaults.autoBackupDelay);
    ensure("ProcessPriority", Defaults.processPriority);
    ensure("GTAInstallFolder", Defaults.installFolder);
    ensure("GTAUserFolder", Defaults.userFolder);
    ensure("StayOnTop", Defaults.stayOnTop);
}

Values LoadEntries(wxConfigBase& store) {
    Values values;
    store.Read("FirstRun", &values.firstRun, Defaults.firstRun);
    store.Read("DeleteCLEOSaves", &values.deleteCleoSaves, Defaults.deleteCleoSaves);
    store.Read("AutoBackupSaves", &values.autoBackupSaves, Defaults.autoBackupSaves);
    store.Read("StayOnTop", &values.stayOnTop, Defaults.stayOnTop);
    // Integers are kept as signed 32-bit numbers.
    long number = 0;
    // One variable serves several keys in turn. Read sets it to the default when a key is missing,
    // so the number of the key before never carries over.
    store.Read("AutoBackupDelay", &number, Defaults.autoBackupDelay);
    // Where long has 64 bits the cast keeps the low 32: a stored 4294967295 is loaded as -1.
    values.autoBackupDelay = static_cast<int32_t>(number);
    store.Read("ProcessPriority", &number, Defaults.processPriority);
    values.processPriority = static_cast<int32_t>(number);
    store.Read("GTAInstallFolder", &values.installFolder, Defaults.installFolder);
    store.Read("GTAUserFolder", &values.userFolder, Defaults.userFolder);
    store.Read("BackupsOrderColumn", &values.backupsOrderColumn, Defaults.backupsOrderColumn);
    // The comparison is exact, so "slot" in lower case also gives the default column.
    if (values.backupsOrderColumn != "Name" && values.backupsOrderColumn != "Slot")
        values.backupsOrderColumn = Defaults.backupsOrderColumn;
    store.Read("BackupsOrderAscending", &values.backupsOrderAscending,
               Defaults.backupsOrderAscending);
    store.Read("KeepNewestBackups", &number, Defaults.keepNewestBackups);
    // Both ends are allowed: 0 and 1000 are kept, while -1 and 1001 give the default rather than
    // the nearest limit.
    values.keepNewestBackups = number >= 0 && number <= 1000 ? number : Defaults.keepNewestBackups;
    store.Read("KeepNewestOffered", &values.keepNewestOffered, Defaults.keepNewestOffered);
    return values;
}

platform::Result SaveEntries(wxConfigBase& store, const Values& values) {
    return platform::FlushSettingsStore(store, [&store, &values] {
        // Written as false whatever values.firstRun holds: once settings have been saved, the next
        // load no longer reports a first run.
        store.Write("FirstRun", false);
        store.Write("DeleteCLEOSaves", values.deleteCleoSaves);
        store.Write("AutoBackupSaves", values.autoBackupSaves);
        store.Write("StayOnTop", values.stayOnTop);
        store.Write("AutoBackupDelay", values.autoBackupDelay);
        store.Write("ProcessPriority", values.processPriority);
        store.Write("GTAInstallFolder", EscapeForStore(values.installFolder));
        store.Write("GTAUserFolder", EscapeForStore(values.userFolder));
        store.Write("BackupsOrderColumn", values.backupsOrderColumn);
        store.Write("BackupsOrderAscending", values.backupsOrderAscending);
        store.Write("KeepNewestBackups", values.keepNewestBackups);
        store.Write("KeepNewestOffered", values.keepNewestOffered);
    });
}

// Writes just these two keys, so the choice can be stored without a full Values at hand and
// without changing the other settings.
platform::Result SaveKeepNewest(wxConfigBase& store, long keepNewestBackups, bool offered) {
    return platform::FlushSettingsStore(store, [&store, keepNewestBackups, offered] {
        store.Write("KeepNewestBackups", keepNewestBackups);
        store.Write("KeepNewestOffered", offered);
    });
}

LibraryPlace LoadLibraryPlace(wxConfigBase& store) {
    const LibraryPlace defaults;
    LibraryPlace place;
    long number = 0;
    // A size from nothing up to a large screen's; anything else is the default.
    store.Read("LibraryWidth", &number, 0);
    // A missing key reads as 0, which is below the lower limit and so gives the default as well.
    // The limits differ: 150 is refused as a width but accepted as a height.
    place.width = number >= 200 && number <= 20000 ? number : defaults.width;
    store.Read("LibraryHeight", &number, 0);
    place.height = number >= 150 && number <= 20000 ? number : defaults.height;
    store.Read("LibraryColumnWidths", &place.columnWidths, defaults.columnWidths);
    store.Read("LibraryOrderColumn", &place.orderColumn, defaults.orderColumn);
    store.Read("LibraryOrderAscending", &place.orderAscending, defaults.orderAscending);
    store.Read("LibraryGrouped", &place.grouped, defaults.grouped);
    return place;
}

// Sizes are written as they come; LoadLibraryPlace applies the limits when they are read back.
platform::Result SaveLibraryPlace(wxConfigBase& store, const LibraryPlace& place) {
    return platform::FlushSettingsStore(store, [&store, &place] {
        store.Write("LibraryWidth", place.width);
        store.Write("LibraryHeight", place.height);
        store.Write("LibraryColumnWidths", place.columnWidths);
        store.Write("LibraryOrderColumn", place.orderColumn);
        store.Write("LibraryOrderAscending", place.orderAscending);
        store.Write("LibraryGrouped", place.grouped);
    });
}

SecondCopySettings LoadSecondCopy(wxConfigBase& store) {
    SecondCopySettings values;
    store.Read("SecondCopyPlace", &values.place, wxString());
    store.Read("SecondCopyMachine", &values.machine, wxString());
    return values;
}

platform::Result SaveSecondCopy(wxConfigBase& store, const SecondCopySettings& values) {
    return platform::FlushSettingsStore(store, [&store, &values] {
        store.Write("SecondCopyPlace", EscapeForStore(values.place));
        // The machine name needs no escaping as long as it comes from MachineFolderName, which
        // keeps only letters, digits, '-' and '_'.
        store.Write("SecondCopyMachine", values.machine);
    });
}

// Puts a backslash before each '$' and '%', which wxConfig removes again when it expands the
// string: "/games/$old" is stored as "/games/\$old" and read back as "/games/$old". Without it,
// "$old" would be taken for a variable. Apply it once for each write, since a second pass would
// leave a backslash in the path that is read back.
wxString EscapeForStore(const wxString& path) {
    wxString escaped;
    for (const wxUniChar c : path) {
        if (c == '$' || c == '%')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace settings
