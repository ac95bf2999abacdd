// Tells cheaply whether anything happened in a folder since the last time it was asked, so that
// a watcher with nothing to do costs one system call instead of a query per file.
#pragma once

#include <wx/string.h>

#include <memory>

namespace platform {

class FolderChanges {
public:
    FolderChanges();
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // False only when `folder` is being watched and nothing in it has been created, written,
    // closed after writing, renamed, deleted or had its times changed since the last call.
    // The first call for a folder, a folder that cannot be watched and a lost event all give
    // true, so a caller never misses a change by asking.
    bool MaybeChanged(const wxString& folder);

private:
    struct Watch; // what the system keeps of the folder watched
    std::unique_ptr<Watch> watch_;
};

} // namespace platform
