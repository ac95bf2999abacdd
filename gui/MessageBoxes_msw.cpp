// Hooks of the GUI thread's window events. A system dialog (class "#32770": a message box, a
// task dialog; the toolkit's own dialogs are of its own classes) with an owner is kept in the
// middle of its owner from its creation until the player first moves it: it is placed again
// whenever its size changes, since Wine lays a task dialog out again after it is first shown.
#include "gui/MessageBoxes.h"

#include <wx/msw/wrapwin.h>

#include <algorithm>
#include <cwchar>
#include <map>

namespace messageboxes {
namespace {

HHOOK creations = nullptr;
HHOOK messages = nullptr;
// The boxes kept in the middle, with the size each was last placed at.
std::map<HWND, SIZE> kept;

bool IsSystemDialog(HWND window) {
    wchar_t className[16] = {};
    return GetClassNameW(window, className, 16) > 0 && std::wcscmp(className, L"#32770") == 0;
}

// Moves `box` to the middle of its owner, whole on the owner's screen.
void Place(HWND box, SIZE& placedAt) {
    const HWND owner = GetWindow(box, GW_OWNER);
    RECT around = {}, rect = {};
    if (owner == nullptr || !IsWindowVisible(owner) || IsIconic(owner) ||
        !GetWindowRect(owner, &around) || !GetWindowRect(box, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width == placedAt.cx && height == placedAt.cy)
        return;
    placedAt = SIZE{width, height};
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    MONITORINFO screen = {};
    screen.cbSize = sizeof screen;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen)) {
        const RECT& work = screen.rcWork;
        x = std::max<int>(work.left, std::min<int>(x, work.right - width));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    }
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK OnCreation(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && IsSystemDialog(window))
        kept[window] = SIZE{-1, -1};
    else if (code == HCBT_DESTROYWND)
        kept.erase(window);
    return CallNextHookEx(creations, code, wParam, lParam);
}

LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        const auto box = kept.find(message->hwnd);
        if (box != kept.end()) {
            if (message->message == WM_ENTERSIZEMOVE)
                kept.erase(box); // the player moves it: it stays where it is put
            else if ((message->message == WM_WINDOWPOSCHANGED ||
                      message->message == WM_SHOWWINDOW) &&
                     IsWindowVisible(message->hwnd))
                Place(message->hwnd, box->second);
        }
    }
    return CallNextHookEx(messages, code, wParam, lParam);
}

} // namespace

void CentreOnTheirWindow() {
    const DWORD thread = GetCurrentThreadId();
    if (creations == nullptr)
        creations = SetWindowsHookExW(WH_CBT, OnCreation, nullptr, thread);
    if (messages == nullptr)
        messages = SetWindowsHookExW(WH_CALLWNDPROCRET, OnMessage, nullptr, thread);
}

} // namespace messageboxes
