// On Windows the controls keep the names the toolkit and the system give them; the window's line
// of what was done is a live region, which screen readers (Narrator, NVDA) read out as it
// changes, through UI Automation.
#include "gui/Accessibility.h"

#include <wx/window.h>

#include <windows.h>

#include <initguid.h>
#include <oleacc.h>

namespace accessibility {

namespace {
// UI Automation's live setting of an element (LiveSetting_Property_GUID), and its value
// Polite: read when the reader has finished what it reads.
const GUID LiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long Polite = 1;
} // namespace

void Describe(wxWindow*, const wxString&, const wxString&) {}

void DescribeLink(wxWindow*, const wxString&, const wxString&) {}

void Announce(wxWindow* window, const wxString&) {
    auto* handle = static_cast<HWND>(window->GetHandle());
    if (!handle)
        return;
    // The line's name is its text (set already); it is marked a live region, then its change
    // is announced. A refusal is let be: the text is in the window all the same (Wine 8 makes
    // the services but answers E_NOTIMPL to the mark).
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        VARIANT polite;
        ::VariantInit(&polite);
        polite.vt = VT_I4;
        polite.lVal = Polite;
        services->SetHwndProp(handle, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                              LiveSettingProperty, polite);
        services->Release();
    }
    ::NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, handle, OBJID_CLIENT, CHILDID_SELF);
}

wxString DescriptionOf(wxWindow*) {
    return wxString();
}

} // namespace accessibility
