// The backups library: a window of its own, beside the main one, over the same catalogue. Every
// backup with what is known of it in columns of its own, a search over mission names and notes,
// filters by slot, pin and time, play sessions under headings, and the same commands as the main
// list (run by the backups panel, which owns them). Its size, columns and order are the
// player's, kept in the settings.
#pragma once

#include "core/saves/BackupCatalogue.h"
#include "core/saves/BackupLibrary.h"
#include "core/settings/SettingsStore.h"
#include "gui/BackupCommands.h"

#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <utility>

class LibraryListModel;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDataViewCtrl;
class wxDataViewEvent;
class wxStaticText;
class wxTextCtrl;

// What the library needs from outside: the commands, the time, and where its place is kept.
struct LibraryLinks {
    std::function<void(BackupCommand, saves::BackupId, wxWindow* over)> run;
    std::function<wxString(BackupCommand, saves::BackupId)> label;
    std::function<bool(BackupCommand, saves::BackupId)> mayRun;
    std::function<wxDateTime()> now;
    // The window closes: its size, columns and order as the player left them.
    std::function<void(const settings::LibraryPlace&)> closed;
};

class LibraryWindow : public wxFrame, public saves::CatalogueListener {
public:
    LibraryWindow(wxWindow* parent, saves::BackupCatalogue& backups, LibraryLinks links,
                  const settings::LibraryPlace& place);
    ~LibraryWindow() override;

    // Brought up, with `id` chosen and in view (NoBackup: as it was).
    void ShowBackup(saves::BackupId id);
    // The catalogue goes before the window: nothing is heard or asked of it any more.
    void Detach();
    settings::LibraryPlace Place() const;

    // The backup chosen in the list, or NoBackup (a heading, or none).
    saves::BackupId Chosen() const;

private:
    void Resetting() override;
    void Reset() override;
    void Added(saves::BackupId id) override;
    void Removing(saves::BackupId id) override;
    void Changed(saves::BackupId id) override;
    void Working(const saves::CatalogueWork& work) override;

    void MakeControls(const settings::LibraryPlace& place);
    // The filter as the controls set it, applied now.
    void ApplyFilter();
    // The rows again from the library (after a change of the catalogue), at the next turn of
    // the event loop, once for however many changes came.
    void RefreshLater();
    void RefreshNow();
    // The list's rows as the library shows them now, the chosen backup chosen again.
    void ShowRows();
    void Choose(saves::BackupId id);
    void ShowOrder();
    void OnHeaderClick(wxDataViewEvent& event);
    void OnActivated(wxDataViewEvent& event);
    void ShowMenu(bool atChosenRow);
    void RunCommand(BackupCommand command);
    // The chosen backup's details under the list, and in what a screen reader reads of it.
    void DescribeChosen();
    void EnableButtons();
    void ShowCount();
    wxDateTime Now() const;

    saves::BackupCatalogue* backups_;
    LibraryLinks links_;
    saves::BackupLibrary library_;
    LibraryListModel* model_ = nullptr; // the list's own
    wxTextCtrl* search_ = nullptr;
    wxChoice* slot_ = nullptr;
    wxChoice* made_ = nullptr;
    wxCheckBox* pinnedOnly_ = nullptr;
    wxCheckBox* grouped_ = nullptr;
    wxDataViewCtrl* list_ = nullptr;
    wxStaticText* details_ = nullptr;
    wxStaticText* count_ = nullptr;
    std::vector<std::pair<wxButton*, BackupCommand>> buttons_;
    bool refreshWaits_ = false;
    // A result of more rows than this is shown once the typing pauses (the count at once):
    // GTK takes about a microsecond a row to make the list again.
    static constexpr size_t RowsShownAtOnce = 20000;
    wxTimer showTimer_;
    std::pair<uint8_t, std::string> chosenBefore_; // across a reset
    bool hadChosen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
