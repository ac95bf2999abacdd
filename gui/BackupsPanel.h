// The backups list with its Reload, Restore, Delete and Delete All buttons: a view of the backups
// catalogue, newest first unless the player sorts it by another column. Every action on the
// backups is a command (BackupCommands.h) that its button, its menu item and its key all run.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/Result.h"
#include "core/saves/BackupCatalogue.h"
#include "gui/BackupColumns.h"
#include "gui/BackupCommands.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxDataViewCtrl;
class wxDataViewEvent;
class wxMouseEvent;
class wxStaticText;
class wxWindow;
class BackupsListModel;

// What the panel needs from outside the list and its buttons.
struct BackupsPanelLinks {
    std::function<wxString()> userFolder;
    // The game's install folder, where a restore puts a backup's CLEO file.
    std::function<wxString()> installFolder;
    // The time a backup made before a restore is stamped with.
    platform::Clock* clock = nullptr;
    // Whether a question may be asked now (not while the game runs in front of the window).
    std::function<bool()> mayAsk;
    // Opens a folder in the system's file manager; a failure says why.
    std::function<platform::Result(const wxString& folder)> openFolder;
    // The cap on backups, or whether it was offered, changed: kept in the settings at once.
    std::function<void()> remember;
    // Tells the player what was done (the window's line of it).
    std::function<void(const wxString& message)> tell;
    // Opens the backups library, showing `id` (NoBackup: as it was).
    std::function<void(saves::BackupId id)> showInLibrary;
    // Whether a second copy is kept: Delete All and the cap then say they leave it as it is.
    std::function<bool()> secondCopyOn;
};

class BackupsPanel : public saves::CatalogueListener {
public:
    // The list's columns are the frame's to add, from BackupColumns(); the panel gives the list
    // its rows. Each button runs its command. `progress` shows what long work on the backups has
    // come to, over the list's foot, and is hidden otherwise.
    // `libraryButton` opens the library, as the list's double-click and a row's menu do.
    BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton, wxWindow* progress,
                 wxStaticText* progressText, saves::BackupCatalogue& backups,
                 BackupsPanelLinks links, wxButton* libraryButton = nullptr);
    ~BackupsPanel() override;
    BackupsPanel(const BackupsPanel&) = delete;
    BackupsPanel& operator=(const BackupsPanel&) = delete;

    // Read the backups of the user-files folder from disk again, off the window's thread (with
    // `clearLeftovers`, as at start, what a run cut short left among them is cleared too). The
    // backup the player had chosen stays chosen; if it is gone, none is.
    void Reload(bool clearLeftovers = false);
    // Long work on the backups is under way (reading, checking or deleting them).
    bool IsWorking() const;

    BackupsOrder Order() const { return order_; }
    void SetOrder(BackupsOrder order);

    // Run `command` as its button, its menu item or its key does: only where it may run now.
    void Run(BackupCommand command);
    // The same for another view of the backups (the library): on `id` where the command acts on
    // a chosen backup, its questions and messages over `over`.
    void RunFor(BackupCommand command, saves::BackupId id, wxWindow* over);
    // What the command's menu item reads there, and whether it may run, for `id`.
    wxString LabelFor(BackupCommand command, saves::BackupId id) const;
    bool MayRunFor(BackupCommand command, saves::BackupId id) const;

    // Keep only the newest `perSlot` backups of each slot (0: every backup), as the settings
    // say; and whether the player was once offered that.
    void SetKeepNewest(int perSlot);
    int KeepNewest() const { return backups_.KeepNewest(); }
    void SetKeepNewestOffered(bool offered) { keepNewestOffered_ = offered; }
    bool KeepNewestOffered() const { return keepNewestOffered_; }
    // A question held back while it could not be asked is asked now, if it still may be.
    void AskWhatWaits();

    // Past either of these the player is offered, once, to keep only the newest backups.
    static constexpr size_t OfferKeepNewestAtCount = 5000;
    static constexpr long long OfferKeepNewestAtBytes = 1LL << 30;
    static constexpr int OfferedKeepNewest = 100;
    static constexpr int MostKeepNewest = 1000;

private:
    void Resetting() override;
    void Reset() override;
    void Added(saves::BackupId id) override;
    void Removing(saves::BackupId id) override;
    void Changed(saves::BackupId id) override;
    void Working(const saves::CatalogueWork& work) override;
    void Failed(const wxString& message) override;
    void Trimmed(size_t removed) override;

    // Whether `command` may run now; `asMenuItem`: as an item of a backup's menu, which is off
    // without a chosen backup where the command needs one (its button tells the player instead).
    bool MayRun(BackupCommand command, bool asMenuItem) const;
    wxString LabelOf(BackupCommand command) const;
    // What each command does.
    void Restore(saves::BackupId id);
    void Delete(saves::BackupId id);
    void DeleteAll();
    void TogglePin(saves::BackupId id);
    void WriteNote(saves::BackupId id);
    void OpenFolder(saves::BackupId id);
    void AskKeepNewest();

    void BindButton(wxButton* button, BackupCommand command);
    void OnSorted(wxDataViewEvent& event);
    void OnLookTimer(wxTimerEvent& event);
    void OnItemMenu(wxDataViewEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnMotion(wxMouseEvent& event);
    void ShowMenu(bool atChosenRow = false);
    // The player chose a cap (0: none): it takes effect and is kept in the settings at once.
    void KeepNewestChosen(int perSlot);
    // Tell the player what a cap of `perSlot` removes now and ask; true when nothing would go or
    // the player agreed (`offer` asks as the first offer does).
    bool AgreeToKeepNewest(int perSlot, bool offer);
    // What a removal the player asked for came to: the failures told, and the backups whose disk
    // has no trash removed for good if the player says so.
    // `told` says what went (how many, and whether to the trash).
    using ToldOfRemoval = std::function<wxString(size_t removed, bool toTrash)>;
    void Removed(const saves::BackupCatalogue::Removal& removal, const wxString& failure,
                 const ToldOfRemoval& told);
    // Tell the player what was done, in the window's line of it.
    void Tell(const wxString& message) const;
    // Past the offer's limits, with no cap set and the offer not yet made: offer it (later, from
    // the event loop, and only when a question may be asked).
    void OfferKeepNewestIfDue();
    // What a question on removing backups adds while a second copy is kept (empty otherwise).
    wxString SecondCopyNote() const;
    // The list's accessible description: what the list shows, and the chosen backup.
    void DescribeChosen();
    // The backup the commands act on, or NoBackup (then the player is told to choose one).
    saves::BackupId ChosenBackup() const;
    void Choose(saves::BackupId id);
    // A chosen backup whose folder is gone: it leaves the list and the player is told.
    bool IsGone(saves::BackupId id);
    saves::BackupId BackupToActOn();
    // The window questions and messages open over.
    wxWindow* DialogParent() const;
    // The buttons whose commands would clash with long work are off while it runs.
    void EnableButtons();
    // The list's tooltip says where backups are kept when that is outside the user-files folder.
    void ShowWhereBackupsAre(const wxString& userFolder);
    void ShowOrder();

    wxDataViewCtrl* list_;
    std::vector<std::pair<wxButton*, BackupCommand>> buttons_;
    wxWindow* progress_;
    wxStaticText* progressText_;
    saves::BackupCatalogue& backups_;
    BackupsListModel* model_; // the list's own, alive as long as the list
    BackupsPanelLinks links_;
    BackupsOrder order_;
    bool keepNewestOffered_ = false;
    bool offerWaits_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for steps run later
    wxString listTip_;         // what the list's tooltip says away from any row
    wxString listDescription_; // what assistive technology reads for the list itself
    saves::BackupId tipFor_ = saves::NoBackup; // the row the tooltip tells of
    bool chooseFirst_ = true;                  // the first rows shown: the first one is chosen
    // The backup chosen when the catalogue began to change as a whole: its folder and name.
    std::pair<uint8_t, std::string> chosenBefore_;
    bool hadChosen_ = false;
    saves::BackupId deleting_ = saves::NoBackup; // the backup the player's Delete removes
    wxTimer lookTimer_; // looks for what was changed in the backups from outside
    // While another view runs a command: the backup it chose, and its window.
    saves::BackupId actingOn_ = saves::NoBackup;
    bool actingForOther_ = false;
    wxWindow* over_ = nullptr;
};
