// Looking out for a program that runs already, started elsewhere (the game the player started
// from a launcher or a shell): found by its name, then described from the process in hand.
#pragma once

#include <wx/string.h>

#include <memory>
#include <vector>

namespace platform {

class ProcessInHand; // see ProcessProbe.h

// A running program as the system shows it.
struct RunningProgram {
    long pid = 0;
    wxString executable;             // its program file (for a script: the interpreter)
    wxString folder;                 // its working folder (empty where it cannot be read)
    std::vector<wxString> arguments; // its command line, the name it was started by first
    wxString winePrefix;             // WINEPREFIX in its environment, if it has one
    // The process itself, taken in hand before any of the above was read (so all of it is of
    // this one process); empty where the system could not give it.
    std::shared_ptr<ProcessInHand> inHand;
};

// Looks, again and again, for the live processes whose name (as the system keeps it) is one of
// the names given. Where listing the processes costs little (Windows' snapshot gives every
// name at once) every look reads all of them. On Linux it looks at a small cost: for most
// processes only the name is read, and a process seen before under another name is looked at
// again only while it is young (for YoungLooks looks after it first shows, since a program
// under Wine takes its name a moment after it starts; what runs before the first look counts as
// old) and at every FullLookEvery-th look (a program may start another in its place later), so
// that most looks read the names of new processes only.
class ProgramLookout {
public:
    static constexpr int YoungLooks = 4;
    static constexpr int FullLookEvery = 40;

    explicit ProgramLookout(std::vector<wxString> names);
    ~ProgramLookout();
    ProgramLookout(const ProgramLookout&) = delete;
    ProgramLookout& operator=(const ProgramLookout&) = delete;

    std::vector<RunningProgram> Look();

private:
    struct Seen; // what each system keeps between looks
    std::vector<wxString> names_;
    std::unique_ptr<Seen> seen_;
};

} // namespace platform
