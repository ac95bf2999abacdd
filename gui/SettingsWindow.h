// Brimvale's settings window, opened from the title row: the second copy of the backups (its
// place: a folder, on Linux also an rclone remote, or none; what waits; the backups the second
// copy has that this computer does not, to bring in) and the cap on backups, which the list's
// menu sets too, through the same command. One window at a time; it lays itself out with
// sizers, so that it fits any DPI, text size and language.
#pragma once

#include "core/saves/SecondCopy.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxButton;
class wxDataViewListCtrl;
class wxStaticText;
class wxTextCtrl;

// The line that tells the player what the second copy has come to ("3 backups wait for the
// second copy"); empty while it is off.
wxString SecondCopyLine(const saves::SecondCopy::Status& status);

// What the window works with; the frame gives them.
struct SettingsWindowLinks {
    saves::SecondCopy* secondCopy = nullptr;
    // The player chose a place ("" turns the second copy off): the frame keeps and applies it.
    std::function<void(const wxString& setting)> choosePlace;
    // A folder the player picks, or empty; the remote and its path the player types ("remote:
    // path"), or empty. Tests answer in their stead.
    std::function<wxString(wxWindow* parent, const wxString& now)> askFolder;
    std::function<wxString(wxWindow* parent, const wxString& now)> askRemote;
    // Whether an rclone remote may be chosen (Linux).
    bool offerRclone = false;
    // The cap on backups now, and its command (the list menu's "Keep Only the Newest Backups…").
    std::function<int()> keepNewest;
    std::function<void()> changeKeepNewest;
    // The user-files folder, whose backups folder a backup from the second copy is brought into.
    std::function<wxString()> userFolder;
};

class SettingsWindow : public wxDialog {
public:
    SettingsWindow(wxWindow* parent, SettingsWindowLinks links);

    // Shows what the second copy and the cap are now (the frame calls it when they change).
    void ShowState();

    // Window ids, allocated once at program start in this order.
    static const long ID_PLACETEXT;
    static const long ID_CHOOSEFOLDER;
    static const long ID_CHOOSEREMOTE;
    static const long ID_TURNOFF;
    static const long ID_STATUSTEXT;
    static const long ID_FOREIGNLIST;
    static const long ID_BRINGIN;
    static const long ID_KEEPNEWESTTEXT;
    static const long ID_KEEPNEWEST;
    static const long ID_LAUNCHLINE;     // the line to paste into a launcher's options
    static const long ID_COPYLAUNCHLINE; // its copy to the clipboard

private:
    void ChooseFolder();
    void ChooseRemote();
    void BringIn();
    // The list of backups from the second copy, again from what it last found.
    void FillForeign();
    // A backup brought in leaves the list.
    void Forget(const saves::PlacedBackup& backup);

    SettingsWindowLinks links_;
    wxTextCtrl* placeText_ = nullptr;
    wxButton* turnOff_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxDataViewListCtrl* foreign_ = nullptr;
    wxButton* bringIn_ = nullptr;
    wxStaticText* keepNewestText_ = nullptr;
    std::vector<saves::PlacedBackup> shown_; // the list's rows
    wxString listedFor_;                     // the place the list was filled for
    size_t listedCount_ = 0;
};
