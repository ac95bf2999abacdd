// GTK opens a message box in the middle of the window it belongs to by itself.
#include "gui/MessageBoxes.h"

namespace messageboxes {

void CentreOnTheirWindow() {}

} // namespace messageboxes
