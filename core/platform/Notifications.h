// A desktop notification shown with no window and no display: the desktop's notification service
// over the session bus (Linux).
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

namespace platform {

// Show `title` over `message` as a warning. A failure says why (no session bus, no service
// answered) in the words of the bus.
Result ShowNotification(const wxString& title, const wxString& message);

} // namespace platform
