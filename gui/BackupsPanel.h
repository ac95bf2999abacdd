// The backups list with its Reload, Restore, Delete and Delete All buttons: a view of the backups
// catalogue, newest first unless the player sorts it by another column.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <utility>

class wxButton;
class wxCommandEvent;
class wxDataViewCtrl;
class wxDataViewEvent;
class wxStaticText;
class wxWindow;
class BackupsListModel;

// How the list is ordered: by a column, either way.
struct BackupsOrder {
    enum class By { Time, Name, Slot };
    By by = By::Time;
    bool ascending = false;
};

class BackupsPanel : public saves::CatalogueListener {
public:
    // The list's columns (slot, mark, name, stamp) are the frame's to add, for the model's
    // columns 0, 3, 1 and 2; the panel gives the list its rows. `progress` shows what long work
    // on the backups has come to, over the list's foot, and is hidden otherwise.
    BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton, wxWindow* progress,
                 wxStaticText* progressText, saves::BackupCatalogue& backups,
                 std::function<wxString()> userFolder);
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

    // The model's columns.
    enum Column : unsigned { SlotColumn = 0, NameColumn = 1, StampColumn = 2, MarkColumn = 3 };

private:
    void Resetting() override;
    void Reset() override;
    void Added(saves::BackupId id) override;
    void Removing(saves::BackupId id) override;
    void Changed(saves::BackupId id) override;
    void Working(const saves::CatalogueWork& work) override;

    void OnReload(wxCommandEvent& event);
    void OnRestore(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    void OnSorted(wxDataViewEvent& event);
    void OnLookTimer(wxTimerEvent& event);
    // The backup the buttons act on, or NoBackup (then the player is told to choose one).
    saves::BackupId ChosenBackup() const;
    void Choose(saves::BackupId id);
    // A chosen backup whose folder is gone: it leaves the list and the player is told.
    bool IsGone(saves::BackupId id);
    saves::BackupId BackupToActOn();
    // The buttons that would clash with long work are off while it runs.
    void EnableButtons();
    // The list's tooltip says where backups are kept when that is outside the user-files folder.
    void ShowWhereBackupsAre(const wxString& userFolder);
    void ShowOrder();

    wxDataViewCtrl* list_;
    wxButton* reloadButton_;
    wxButton* restoreButton_;
    wxButton* deleteButton_;
    wxButton* deleteAllButton_;
    wxWindow* progress_;
    wxStaticText* progressText_;
    saves::BackupCatalogue& backups_;
    BackupsListModel* model_; // the list's own, alive as long as the list
    std::function<wxString()> userFolder_;
    BackupsOrder order_;
    bool chooseFirst_ = true; // the first rows shown: the first one is chosen
    // The backup chosen when the catalogue began to change as a whole: its folder and name.
    std::pair<uint8_t, std::string> chosenBefore_;
    bool hadChosen_ = false;
    wxTimer lookTimer_; // looks for what was changed in the backups from outside
};
