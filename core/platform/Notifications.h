// A desktop notification shown with no window of the program's and no display: the desktop's
// notification service over the session bus (Linux), a balloon from the notification area
// (Windows, which shows it as a toast where it has those).
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

namespace platform {

// Show `title` over `message` as a warning. A failure says why (no session bus, no service
// answered) in the words of the bus.
Result ShowNotification(const wxString& title, const wxString& message);

// Takes away what showing them left behind (Windows: the icon they came from), before the end.
void ClearNotifications();

} // namespace platform
