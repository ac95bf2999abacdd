/*
 * Keeps the second copy in an ordinary folder. Paths from callers are relative with '/' and are
 * checked before Full turns them into native ones under the root. Put and List also ask Reach
 * first, so that a root that is away gives a failure and not a new folder or an empty list. List
 * hands out paths relative to the root, in the form that Fetch and Remove take.
 */
#include "core/saves/FolderPlace.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/PlaceFiles.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace saves {

namespace {

// A relative path that stays inside the place: no part of it empty, "." or "..".
bool StaysInside(const wxString& path) {
    if (path.empty())
        return false;
    // The '\0' turns off wxSplit's escape character, so a backslash does not join two parts. "/a"
    // and "a//b" both give an empty part and are refused.
    for (const wxString& part : wxSplit(path, '/', '\0')) {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

platform::Result Outside(const wxString& path) {
    return platform::Result::Failure(
        wxString::Format(_("\"%s\" is no name inside the second copy's folder."), path));
}

// Makes `folder` and the folders above it up to `root` (which is there).
platform::Result MakeFoldersUpTo(const wxString& root, const wxString& relative) {
    // Grows by one part a round: for "a/b" it makes root/a, then root/a/b, as each folder needs
    // its parent first.
    wxString made = root;
    for (const wxString& part : wxSplit(relative, '/', '\0')) {
        made += wxFILE_SEP_PATH + part;
        if (wxDirExists(made))
            continue;
        const platform::Result folder = platform::MakeFolder(made);
        // Another writer may have made it meanwhile.
        if (!folder && !wxDirExists(made))
            return folder;
    }
    return platform::Result::Success();
}

// Every file under `folder`, its path relative to `base` with '/' between the parts. Links are
// not followed: the place lists what it holds.
class Lister : public wxDirTraverser {
public:
    Lister(const wxString& base, std::vector<PlaceFile>* files) : base_(base), files_(files) {}
    wxDirTraverseResult OnFile(const wxString& path) override {
        // The one extra character is the separator after the base: with base "/mnt/b",
        // "/mnt/b/3/x" becomes "3/x".
        wxString relative = path.Mid(base_.length() + 1);
        relative.Replace(wxFILE_SEP_PATH, "/");
        files_->push_back({relative, platform::FactsOfFile(path).size});
        return wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString&) override { return wxDIR_CONTINUE; }
    wxDirTraverseResult OnOpenError(const wxString& path) override {
        // The walk goes on past a folder that cannot be opened; the path is kept so that List can
        // fail afterwards. With several such folders, the last one is named.
        failed_ = path;
        return wxDIR_IGNORE;
    }
    const wxString& Failed() const { return failed_; }

private:
    wxString base_;
    std::vector<PlaceFile>* files_;
    wxString failed_;
};

} // namespace

FolderPlace::FolderPlace(const wxString& folder) : folder_(folder) {
    // Full adds a separator of its own and Lister skips exactly one, so "/mnt/usb//" is kept as
    // "/mnt/usb". A lone separator stays.
    while (folder_.length() > 1 && wxFileName::IsPathSeparator(folder_.Last()))
        folder_.RemoveLast();
}

// Checks nothing itself: a path must have passed StaysInside, or be the leading part of one that
// did, before it comes here.
wxString FolderPlace::Full(const wxString& path) const {
    wxString native = path;
    native.Replace("/", wxFILE_SEP_PATH);
    return folder_ + wxFILE_SEP_PATH + native;
}

platform::Result FolderPlace::Reach() {
    if (folder_.empty())
        return platform::Result::Failure(_("No folder is chosen for the second copy."));
    if (!wxDirExists(folder_))
        return platform::Result::Failure(
            wxString::Format(_("The folder %s is not there."), folder_));
    // A folder that cannot be listed is as good as away.
    wxDir dir;
    {
        // Silences wxWidgets' own error message, as the returned Result already tells the caller;
        // the block ends the silence right after the attempt.
        wxLogNull quiet;
        if (!dir.Open(folder_))
            return platform::Result::Failure(
                wxString::Format(_("The folder %s cannot be read."), folder_));
    }
    return platform::Result::Success();
}

platform::Result FolderPlace::Put(const wxString& localFile, const wxString& path) {
    if (!StaysInside(path))
        return Outside(path);
    // Must come before the folders are made, because MakeFoldersUpTo counts on the root being
    // there.
    if (const platform::Result reached = Reach(); !reached)
        return reached;
    const wxString parent = path.BeforeLast('/');
    if (!parent.empty()) {
        if (const platform::Result made = MakeFoldersUpTo(folder_, parent); !made)
            return made;
    }
    return platform::CopyFileChecked(localFile, Full(path));
}

platform::Result FolderPlace::Fetch(const wxString& path, const wxString& localFile) {
    if (!StaysInside(path))
        return Outside(path);
    return platform::CopyFileChecked(Full(path), localFile);
}

platform::Result FolderPlace::List(const wxString& folder, std::vector<PlaceFile>* files) {
    files->clear();
    if (!folder.empty() && !StaysInside(folder))
        return Outside(folder);
    if (const platform::Result reached = Reach(); !reached)
        return reached;
    const wxString base = folder.empty() ? folder_ : Full(folder);
    // A missing subfolder of a root that answers simply holds no files, so this is success with an
    // empty list.
    if (!wxDirExists(base))
        return platform::Result::Success();
    wxDir dir;
    {
        wxLogNull quiet;
        if (!dir.Open(base))
            return platform::Result::Failure(
                wxString::Format(_("The folder %s cannot be read."), base));
    }
    // Given the root and not `base`, so that listing "3" yields "3/x" and not "x".
    Lister lister(folder_, files);
    {
        wxLogNull quiet;
        dir.Traverse(lister, wxEmptyString,
                     wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    }
    // One unreadable folder fails the whole listing. `files` then still holds what was found
    // elsewhere, so it must not be taken as complete after a failure.
    if (!lister.Failed().empty())
        return platform::Result::Failure(
            wxString::Format(_("The folder %s cannot be read."), lister.Failed()));
    return platform::Result::Success();
}

platform::Result FolderPlace::Remove(const wxString& path) {
    if (!StaysInside(path))
        return Outside(path);
    if (const platform::Result removed = platform::RemoveFile(Full(path)); !removed)
        return removed;
    // The folders it leaves empty go too, up to the place's own.
    wxString parent = path.BeforeLast('/');
    // For "a/b/c" this tries "a/b", then "a", and ends on the empty parent before reaching the
    // root. It stops at the first folder that does not go, which is no failure, since the file
    // itself is already removed.
    while (!parent.empty() && platform::RemoveFolderIfEmpty(Full(parent)))
        parent = parent.BeforeLast('/');
    return platform::Result::Success();
}

std::optional<long long> FolderPlace::FreeBytes() {
    return platform::FreeBytesIn(folder_);
}

} // namespace saves
