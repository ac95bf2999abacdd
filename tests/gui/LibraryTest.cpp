// The backups library as a player uses it: opened from the main window, a named mission's save
// found among 20,000 backups by typing part of its name, yesterday's save of a slot by the
// filters, play sessions under headings, the same commands as the main list, kept current by
// the catalogue, and its size and columns kept in the settings.
#include "tests/GuiFixture.h"

#include "gui/Accessibility.h"
#include "gui/BackupCommands.h"
#include "gui/LibraryColumns.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/textctrl.h>

#include <unistd.h>

using testing_files::ReadFile;
using testing_files::SaveLayout;
using testing_files::SetModificationTime;
using testing_files::WriteFile;

namespace {

// A file in a slot's place that is no whole save but tells a name, as a cut-short copy does.
std::string HeadNamed(const std::string& name) {
    std::string head = "BLOCK";
    head += std::string("\x75\x81\xDA\x35", 4);
    std::string field = name;
    field.resize(100, '\0');
    return head + field + std::string(200, 'x');
}

} // namespace

class Library : public BackupsFrameTest {
protected:
    // A backup of `slot` made at `made` (its copy's time), whose save is named `name`.
    void Backup(const wxString& stamp, int slot, const std::string& bytes, const wxDateTime& made) {
        BackupsFrameTest::Backup(stamp, {{wxString::Format("GTASAsf%d.b", slot), bytes}});
        ASSERT_TRUE(SetModificationTime(CopyOf(stamp, slot), made.GetTicks()));
    }
    wxString CopyOf(const wxString& stamp, int slot) const {
        return Backups() + "/" + stamp + wxString::Format("/GTASAsf%d.b", slot);
    }
    // `count` backups of eight missions, made a month ago a minute apart: names of eight files
    // of their own (so that any count fits on the disk).
    void ManyBackups(int count) {
        const char* const missions[] = {"Sweet & Kendl", "Tagging Up Turf", "Cleaning the Hood",
                                        "Drive-Thru",    "Nines and AKs",   "Drive-By",
                                        "Sweet's Girl",  "Cesar Vialpando"};
        const wxDateTime monthAgo = wxDateTime::Now() - wxDateSpan::Days(40);
        std::vector<std::string> sources;
        for (int i = 0; i < 8; ++i) {
            const wxString source = Root() / wxString::Format("source%d", i);
            WriteFile(source, HeadNamed(missions[i]));
            ASSERT_TRUE(SetModificationTime(source, monthAgo.GetTicks()));
            sources.push_back(std::string(source.fn_str()));
        }
        for (int i = 0; i < count; ++i) {
            const wxString stamp = wxString::Format("2020-1-%d_%02d-%02d-%02d", 1 + i / 86400 % 28,
                                                    i / 3600 % 24, i / 60 % 60, i % 60);
            testing_files::MakeDirs(Backups() + "/" + stamp);
            const std::string copy = std::string(CopyOf(stamp, 1 + i % 8).fn_str());
            ASSERT_EQ(0, link(sources[i % 8].c_str(), copy.c_str()));
        }
    }

    // The library window, opened with its button in the list's row.
    wxFrame* Open() {
        Click(BrimvaleFrame::ID_BITMAPBUTTON4);
        wxFrame* library = Window();
        EXPECT_NE(nullptr, library) << "no library";
        return library;
    }
    static wxFrame* Window() {
        for (wxWindow* window : wxTopLevelWindows) {
            if (window->GetName() == "BackupsLibrary" && !window->IsBeingDeleted())
                return dynamic_cast<wxFrame*>(window);
        }
        return nullptr;
    }
    template <class T> static T* Part(const char* name) {
        wxFrame* library = Window();
        T* part = library ? dynamic_cast<T*>(wxWindow::FindWindowByName(name, library)) : nullptr;
        EXPECT_NE(nullptr, part) << name;
        return part;
    }
    static wxDataViewCtrl* Rows() { return Part<wxDataViewCtrl>("LibraryList"); }
    static wxDataViewVirtualListModel* Model() {
        return static_cast<wxDataViewVirtualListModel*>(Rows()->GetModel());
    }
    static int RowCount() { return static_cast<int>(Model()->GetCount()); }
    static wxString Cell(int row, LibraryColumn column) {
        wxVariant value;
        Model()->GetValueByRow(value, static_cast<unsigned>(row), LibraryModelColumnOf(column));
        return value.GetString();
    }
    // The search typed a key at a time, as the player types.
    static void Type(const wxString& text) {
        wxTextCtrl* search = Part<wxTextCtrl>("LibrarySearch");
        for (size_t i = 1; i <= text.length(); ++i)
            search->SetValue(text.Left(i)); // each one a change the window hears
    }
    static void Pick(const char* name, int choice) {
        wxChoice* picker = Part<wxChoice>(name);
        picker->SetSelection(choice);
        wxCommandEvent picked(wxEVT_CHOICE, picker->GetId());
        picked.SetEventObject(picker);
        picked.SetInt(choice);
        picker->GetEventHandler()->ProcessEvent(picked);
    }
    static void Tick(const char* name, bool on) {
        wxCheckBox* box = Part<wxCheckBox>(name);
        box->SetValue(on);
        wxCommandEvent ticked(wxEVT_CHECKBOX, box->GetId());
        ticked.SetEventObject(box);
        ticked.SetInt(on);
        box->GetEventHandler()->ProcessEvent(ticked);
    }
    static void Choose(int row) {
        const wxDataViewItem item = Model()->GetItem(static_cast<unsigned>(row));
        Rows()->UnselectAll();
        Rows()->Select(item);
        wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, Rows(), item);
        Rows()->GetEventHandler()->ProcessEvent(event);
    }
    static void Press(const char* name) {
        wxButton* button = Part<wxButton>(name);
        ASSERT_TRUE(button->IsEnabled()) << name;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void Activate(wxDataViewCtrl* list, int row) {
        auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, list,
                              model->GetItem(static_cast<unsigned>(row)));
        list->GetEventHandler()->ProcessEvent(event);
    }
    static int Headings() {
        int headings = 0;
        for (int row = 0; row < RowCount(); ++row)
            headings += Cell(row, LibraryColumn::Made).empty() ? 1 : 0;
        return headings;
    }
    // Reload with thousands of backups: the offer of a cap that comes with them is declined.
    void ReloadDecliningTheCap() {
        wxTEST_DIALOG(
            {
                ReloadList();
                EXPECT_TRUE(Settle(List().Control()));
            },
            wxExpectModal<wxMessageDialog>(wxID_NO));
    }
    void CloseLibrary() {
        Window()->Close();
        EXPECT_TRUE(PumpUntil([] { return Window() == nullptr; }));
    }
};

TEST_F(Library, ANamedMissionsSaveIsFoundAmong20000BackupsByTypingPartOfItsName) {
    ManyBackups(20000);
    SaveLayout riot;
    riot.name = "Riot";
    const wxDateTime lastWeek = wxDateTime::Now() - wxDateSpan::Days(5);
    Backup("2027-1-1_10-00-00", 3, riot.Bytes(), lastWeek);
    ReloadDecliningTheCap();
    ASSERT_EQ(20001, List().Rows());

    Open();
    // The search is where the typing goes, and tells what it is.
    EXPECT_EQ("Search backups", AccessibleNameOf(Part<wxTextCtrl>("LibrarySearch")));
    Tick("LibraryGrouped", false);
    EXPECT_EQ(20001, RowCount());
    Type("rIo");
    ASSERT_EQ(1, RowCount());
    EXPECT_EQ("Riot", Cell(0, LibraryColumn::Mission));
    EXPECT_EQ("3", Cell(0, LibraryColumn::Slot));
    EXPECT_EQ("June 14, 21:37", Cell(0, LibraryColumn::InGame));
    EXPECT_EQ("34.6 %", Cell(0, LibraryColumn::Completion));
    EXPECT_EQ("Yes", Cell(0, LibraryColumn::Whole));
    EXPECT_EQ(lastWeek.FormatDate() + lastWeek.Format(" %H:%M"), Cell(0, LibraryColumn::Made));
    EXPECT_EQ("1 of 20001 backups", Part<wxStaticText>("LibraryCount")->GetLabel());
    // Its details are told under the list and read with the chosen row.
    Choose(0);
    EXPECT_TRUE(Part<wxStaticText>("LibraryDetails")->GetLabel().StartsWith("Riot"));
    EXPECT_TRUE(accessibility::DescriptionOf(Rows()).Contains("Chosen: Riot"))
        << accessibility::DescriptionOf(Rows());

    // Restored from the library, by the same command as the main window's: the slot holds it.
    Press("LibraryRestore");
    EXPECT_EQ(riot.Bytes(), ReadFile(UserFolder() + "/GTASAsf3.b"));
    // Nothing more of it matches: the list says so rather than showing the rest.
    Type("riot act");
    EXPECT_EQ(0, RowCount());
    // Emptied, every backup comes back: the count at once, the rows once the typing pauses.
    Part<wxTextCtrl>("LibrarySearch")->SetValue("");
    EXPECT_EQ("20001 of 20001 backups", Part<wxStaticText>("LibraryCount")->GetLabel());
    EXPECT_TRUE(PumpUntil([] { return RowCount() == 20001; })) << RowCount();
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(Library, YesterdaysSaveOfASlotIsFoundByItsFilters) {
    ManyBackups(20000);
    const wxDateTime today = wxDateTime::Today();
    const wxDateTime yesterday = today - wxDateSpan::Day();
    SaveLayout save;
    save.name = "Yesterday's slot 2";
    Backup("2027-1-2_20-00-00", 2, save.Bytes(), yesterday + wxTimeSpan(20));
    save.name = "Yesterday's slot 1";
    Backup("2027-1-2_20-05-00", 1, save.Bytes(), yesterday + wxTimeSpan(20, 5));
    save.name = "Today's slot 2";
    Backup("2027-1-3_00-10-00", 2, save.Bytes(), today + wxTimeSpan(0, 10));
    ReloadDecliningTheCap();

    Open();
    Pick("LibrarySlot", 2);
    Pick("LibraryMade", 2); // yesterday
    // One session of one backup: its heading, then it.
    ASSERT_EQ(2, RowCount());
    EXPECT_EQ(wxString::FromUTF8("\xE2\x80\x93 Yesterday 20:00\xE2\x80\x93"
                                 "20:00, 1 backup"),
              Cell(0, LibraryColumn::Mission));
    EXPECT_EQ("Yesterday's slot 2", Cell(1, LibraryColumn::Mission));
    EXPECT_EQ("Yesterday 20:00", Cell(1, LibraryColumn::Made));
    Pick("LibraryMade", 1); // today
    ASSERT_EQ(2, RowCount());
    EXPECT_EQ("Today's slot 2", Cell(1, LibraryColumn::Mission));
    EXPECT_EQ("Today 00:10", Cell(1, LibraryColumn::Made));
    // Pinned only: none yet; a pin from the library's menu makes one.
    Choose(1);
    wxCommandEvent pin(wxEVT_MENU, CommandRow(BackupCommand::Pin).id);
    pin.SetEventObject(Rows());
    Rows()->GetEventHandler()->ProcessEvent(pin);
    Pick("LibraryMade", 0);
    Pick("LibrarySlot", 0);
    Tick("LibraryPinnedOnly", true);
    EXPECT_TRUE(PumpUntil([] { return RowCount() == 2; }));
    EXPECT_EQ("Today's slot 2", Cell(1, LibraryColumn::Mission));
    EXPECT_EQ("Pinned", Cell(1, LibraryColumn::Pinned));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(Library, SessionsOfPlayShowUnderHeadingsThatFoldUp) {
    const wxDateTime evening = wxDateTime::Today() - wxDateSpan::Days(3) + wxTimeSpan(18);
    SaveLayout save;
    // Two runs of the game: three backups, then, three hours later, two.
    const int minutes[] = {0, 20, 45, 225, 240};
    for (int i = 0; i < 5; ++i) {
        save.name = wxString::Format("Mission %d", i).ToStdString();
        Backup(wxString::Format("2027-1-1_1%d-00-00", i), 1 + i % 2, save.Bytes(),
               evening + wxTimeSpan::Minutes(minutes[i]));
    }
    ReloadList();
    Open();
    ASSERT_EQ(7, RowCount());
    EXPECT_EQ(2, Headings());
    const wxString day = wxDateTime::GetWeekDayName((evening).GetWeekDay());
    EXPECT_EQ(wxString::FromUTF8("\xE2\x80\x93 ") + day +
                  wxString::FromUTF8(" 21:45\xE2\x80\x93"
                                     "22:00, 2 backups"),
              Cell(0, LibraryColumn::Mission));
    EXPECT_EQ("Mission 4", Cell(1, LibraryColumn::Mission));
    EXPECT_EQ(wxString::FromUTF8("\xE2\x80\x93 ") + day +
                  wxString::FromUTF8(" 18:00\xE2\x80\x93"
                                     "18:45, 3 backups"),
              Cell(3, LibraryColumn::Mission));
    // Enter on a heading folds its session up, and again opens it.
    Activate(Rows(), 0);
    ASSERT_EQ(5, RowCount());
    EXPECT_TRUE(Cell(0, LibraryColumn::Mission).StartsWith("+ "));
    EXPECT_EQ("", Cell(1, LibraryColumn::Made)); // the next heading
    Activate(Rows(), 0);
    EXPECT_EQ(7, RowCount());
    // Ordered by another column, the backups show without headings.
    wxDataViewEvent click(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, Rows(),
                          Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Mission)));
    Rows()->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(5, RowCount());
    EXPECT_EQ(0, Headings());
    EXPECT_EQ("Mission 0", Cell(0, LibraryColumn::Mission));
}

TEST_F(Library, TheMainListOpensItAtABackupAndItFollowsTheCatalogue) {
    SaveLayout save;
    const wxDateTime earlier = wxDateTime::Now() - wxTimeSpan::Hours(1);
    for (int i = 0; i < 3; ++i) {
        save.name = wxString::Format("Mission %d", i).ToStdString();
        Backup(wxString::Format("2027-1-1_0%d-00-00", i), 1, save.Bytes(),
               earlier + wxTimeSpan::Minutes(i));
    }
    ReloadList();
    // The list's double-click shows the chosen backup in the library.
    List().ChooseBackup("2027-1-1_01-00-00");
    Activate(List().Control(), List().RowOf("2027-1-1_01-00-00"));
    ASSERT_NE(nullptr, Window());
    const wxDataViewItem chosen = Rows()->GetSelection();
    ASSERT_TRUE(chosen.IsOk());
    EXPECT_EQ("Mission 1", Cell(static_cast<int>(Model()->GetRow(chosen)), LibraryColumn::Mission));
    const int rows = RowCount();

    // A backup deleted in the main window leaves the library too.
    List().ChooseBackup("2027-1-1_00-00-00");
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_TRUE(PumpUntil([&] { return RowCount() == rows - 1; }));
    for (int row = 0; row < RowCount(); ++row)
        EXPECT_NE("Mission 0", Cell(row, LibraryColumn::Mission));
    // And one deleted from the library leaves the main list.
    Tick("LibraryGrouped", false);
    Choose(0);
    const wxString gone = Cell(0, LibraryColumn::Mission);
    Press("LibraryDelete");
    WaitForBackups();
    EXPECT_TRUE(PumpUntil([&] { return List().Rows() == 1; }));
    EXPECT_NE(gone, List().Name(0));
    EXPECT_EQ(1, RowCount());
    // The row menu of the main list names it too.
    EXPECT_EQ(BackupCommand::Library, BackupMenu().back().command);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(Library, ItsSizeColumnsAndOrderAreKeptInTheSettings) {
    ReloadList();
    wxFrame* library = Open();
    ASSERT_NE(nullptr, library);
    library->SetClientSize(library->FromDIP(wxSize(900, 500)));
    wxDataViewColumn* note = Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Note));
    note->SetWidth(library->FromDIP(300));
    EXPECT_TRUE(PumpUntil([&] { return note->GetWidth() == library->FromDIP(300); }));
    wxDataViewEvent click(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, Rows(),
                          Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Size)));
    Rows()->GetEventHandler()->ProcessEvent(click);
    CloseLibrary();
    const std::string settings = ReadFile(SettingsFile());
    EXPECT_NE(std::string::npos, settings.find("LibraryWidth=900")) << settings;
    EXPECT_NE(std::string::npos, settings.find("LibraryHeight=500")) << settings;
    EXPECT_NE(std::string::npos, settings.find("LibraryOrderColumn=Size")) << settings;
    // Opened again, it is as it was left.
    library = Open();
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(library->FromDIP(wxSize(900, 500)), library->GetClientSize());
    EXPECT_TRUE(PumpUntil([&] {
        return Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Note))->GetWidth() ==
               library->FromDIP(300);
    })) << Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Note))->GetWidth();
    EXPECT_TRUE(Rows()->GetColumn(LibraryModelColumnOf(LibraryColumn::Size))->IsSortKey());
    CloseLibrary();
}
