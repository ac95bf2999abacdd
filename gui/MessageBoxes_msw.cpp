// A hook of the GUI thread's window events: a system dialog (class "#32770", none of the
// toolkit's own windows) that comes up with an owner is moved to the middle of it, once, before
// it is first shown active; the player may move it afterwards.
#include "gui/MessageBoxes.h"

#include <wx/msw/wrapwin.h>
#include <wx/window.h>

#include <algorithm>
#include <cwchar>
#include <set>

namespace messageboxes {
namespace {

HHOOK hook = nullptr;
// The boxes already placed, until they are destroyed.
std::set<HWND> placed;

bool IsSystemDialog(HWND window) {
    wchar_t className[16] = {};
    return GetClassNameW(window, className, 16) > 0 && std::wcscmp(className, L"#32770") == 0 &&
           wxFindWinFromHandle(window) == nullptr;
}

void Place(HWND box) {
    if (placed.count(box) != 0 || !IsSystemDialog(box))
        return;
    const HWND owner = GetWindow(box, GW_OWNER);
    if (owner == nullptr || !IsWindowVisible(owner) || IsIconic(owner))
        return;
    placed.insert(box);
    RECT around = {}, rect = {};
    if (!GetWindowRect(owner, &around) || !GetWindowRect(box, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // Whole on the owner's screen.
    MONITORINFO screen = {};
    screen.cbSize = sizeof screen;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen)) {
        const RECT& work = screen.rcWork;
        x = std::max<int>(work.left, std::min<int>(x, work.right - width));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    }
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE)
        Place(reinterpret_cast<HWND>(wParam));
    else if (code == HCBT_DESTROYWND)
        placed.erase(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

void CentreOnTheirWindow() {
    if (hook == nullptr)
        hook = SetWindowsHookExW(WH_CBT, OnWindowEvent, nullptr, GetCurrentThreadId());
}

} // namespace messageboxes
