// The captionless window's own title row: the title text moves the window and, right-clicked,
// keeps it on top; the three bitmap buttons quit, open the About box and open the settings.
#pragma once

#include "core/platform/Resources.h"

#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <functional>

class wxBitmapButton;
class wxCommandEvent;
class wxFrame;
class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxStaticText;

// The title's font: the system's, at 20 points, bold, with serifs.
wxFont TitleFont();

// The two buttons' icons, both the toolkit's pictures for buttons, `side` pixels independent of
// the DPI (the text's size: MarkPictures.h): the quit icon, and the help folder (or, where the
// toolkit has no such picture, the help icon).
wxBitmapBundle QuitIcon(int side);
wxBitmapBundle AboutIcon(int side);
// The settings button's: a gear drawn at the quit icon's size for `side`.
wxBitmapBundle SettingsIcon(int side);

class TitleBar {
public:
    // The window's two styles: neither has a caption or a resizable border.
    static const long NormalStyle;
    static const long OnTopStyle;

    // The About box takes its logo from `images`.
    TitleBar(wxFrame* frame, wxStaticText* title, wxBitmapButton* quitButton,
             wxBitmapButton* aboutButton, platform::ResourceSource images,
             wxBitmapButton* settingsButton = nullptr);

    // What a press of the settings button does (the frame opens its settings window).
    void SetOnSettings(std::function<void()> open) { onSettings_ = std::move(open); }

    bool StayOnTop() const { return stayOnTop_; }
    void SetStayOnTop(bool onTop);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    wxFrame* frame_;
    wxStaticText* title_;
    platform::ResourceSource images_;
    wxPoint grabOffset_{0, 0};
    bool stayOnTop_ = false;
    std::function<void()> onSettings_;
};
