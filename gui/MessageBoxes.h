// Where the system's message boxes open: in the middle of the window they belong to, on every
// system. wxMessageBox and the boxes of wxLogError are the system's own; GTK opens them in the
// middle of their window. On Windows the task dialogs they are, as Wine draws them, open at the
// window's top-left corner when their text has a second part (a blank line after the first
// line): there every such box is moved to the middle of its window as it first comes up.
#pragma once

namespace messageboxes {

// From now on, for the rest of the program, on the calling (GUI) thread.
void CentreOnTheirWindow();

} // namespace messageboxes
