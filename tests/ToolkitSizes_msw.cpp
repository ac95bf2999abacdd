// Windows (and Wine): the system measures a control's text in the font the control draws with
// (WM_GETFONT), by DrawText as the control itself draws it; a button asks for its ideal size
// where the common controls answer. A check box's text sits beside its box.
#include "tests/ToolkitSizes.h"

#include <wx/checkbox.h>
#include <wx/window.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace testing_toolkit {

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// The text's extent in the window's own font, each line whole; wrapped at words within `wrapAt`
// pixels where that is given, as a static text of the common styles draws it.
SIZE TextExtent(HWND window, const std::wstring& text, int wrapAt = 0) {
    HDC dc = ::GetDC(window);
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    RECT rect{0, 0, wrapAt, 0};
    const std::wstring measured = text.empty() ? L"Xy" : text;
    ::DrawTextW(dc, measured.c_str(), int(measured.size()), &rect,
                DT_CALCRECT | DT_EXPANDTABS | DT_NOCLIP | (wrapAt > 0 ? DT_WORDBREAK : 0));
    if (previous)
        ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    if (text.empty())
        size.cx = 0;
    return size;
}

} // namespace

Fit FitOf(wxWindow* control) {
    Fit fit;
    auto window = static_cast<HWND>(control->GetHandle());
    if (!window || !::IsWindowVisible(window))
        return fit;
    RECT client{};
    ::GetClientRect(window, &client);
    fit.given = wxSize(client.right, client.bottom);
    const std::wstring kind = ClassOf(window);
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    const std::wstring text = TextOf(window);
    if (kind == L"Static" && (style & SS_TYPEMASK) <= SS_RIGHT) {
        // (Left, centred and right static texts wrap at words within their width.)
        const SIZE extent = TextExtent(window, text, std::max(1, int(client.right)));
        fit.needed = wxSize(extent.cx, extent.cy);
        fit.what = "the system's text extent of a static text, wrapped at its width";
    } else if (kind == L"Button") {
        const LONG type = style & BS_TYPEMASK;
        const SIZE extent = TextExtent(window, text);
        if (type == BS_GROUPBOX) {
            fit.needed = wxSize(extent.cx, 0);
            fit.what = "the system's text extent of a frame's caption";
        } else if (dynamic_cast<wxCheckBox*>(control)) {
            // (Drawn by the toolkit itself where it has a colour of its own, as here.)
            fit.needed = wxSize(::GetSystemMetrics(SM_CXMENUCHECK) + extent.cx, extent.cy);
            fit.what = "the system's check box and the text's extent";
        } else if (!text.empty()) {
            SIZE ideal{0, 0};
            if (::SendMessageW(window, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
                fit.needed = wxSize(ideal.cx, ideal.cy);
                fit.what = "the button's ideal size";
            }
            fit.needed.IncTo(wxSize(extent.cx, extent.cy));
            fit.what += fit.what.empty() ? "the system's text extent of a button"
                                         : " and its text's extent";
        }
    } else if (kind == L"Edit") {
        // A line of its text, which scrolls sideways.
        fit.needed = wxSize(0, TextExtent(window, L"").cy);
        fit.what = "a line of text in the field's font";
    }
    return fit;
}

} // namespace testing_toolkit
