#include "core/platform/Notifications.h"

#include <wx/intl.h>

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace platform {

namespace {
// The icon in the notification area the notifications come from, with the window it belongs to:
// made at the first, taken away at the end.
HWND iconWindow = nullptr;
bool iconShown = false;
constexpr UINT IconId = 1;

// `text` into `field` of `size` characters, cut to fit.
void CopyInto(wchar_t* field, size_t size, const wxString& text) {
    std::wcsncpy(field, text.wc_str(), size - 1);
    field[size - 1] = L'\0';
}
} // namespace

Result ShowNotification(const wxString& title, const wxString& message) {
    if (!iconWindow)
        iconWindow = ::CreateWindowExW(0, L"STATIC", L"Brimvale", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!iconWindow)
        return Result::LastSystemFailure();
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = iconWindow;
    data.uID = IconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
    // The program's own icon (its resource "aaaa"), else the system's warning sign.
    data.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), L"aaaa");
    if (!data.hIcon)
        data.hIcon = ::LoadIconW(nullptr, IDI_WARNING);
    CopyInto(data.szTip, sizeof data.szTip / sizeof *data.szTip, "Brimvale");
    CopyInto(data.szInfoTitle, sizeof data.szInfoTitle / sizeof *data.szInfoTitle, title);
    CopyInto(data.szInfo, sizeof data.szInfo / sizeof *data.szInfo, message);
    data.dwInfoFlags = NIIF_WARNING;
    if (!::Shell_NotifyIconW(iconShown ? NIM_MODIFY : NIM_ADD, &data))
        return Result::Failure(_("The notification area did not take the notification."));
    iconShown = true;
    return Result::Success();
}

void ClearNotifications() {
    if (iconShown) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = iconWindow;
        data.uID = IconId;
        ::Shell_NotifyIconW(NIM_DELETE, &data);
        iconShown = false;
    }
    if (iconWindow)
        ::DestroyWindow(iconWindow);
    iconWindow = nullptr;
}

} // namespace platform
