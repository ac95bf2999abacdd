#include "gui/Layout.h"

#include "gui/BackupColumns.h"
#include "gui/MarkPictures.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

AboutLayout MakeAbout() {
    AboutLayout layout;
    layout.client = wxSize(326, 232);
    layout.logo = wxRect(8, 10, 312, 56);
    layout.creditText = wxRect(8, 80, 312, 16);
    // The two middle lines span the box from edge to edge.
    layout.purposeText = wxRect(0, 100, 326, 16);
    layout.toolkitText = wxRect(0, 120, 326, 16);
    layout.studioLink = wxRect(16, 144, 104, 15);
    layout.firstSocialLink = wxRect(128, 144, 56, 15);
    layout.secondSocialLink = wxRect(192, 144, 56, 15);
    layout.donateLink = wxRect(264, 144, 48, 15);
    layout.launchCaption = wxRect(8, 166, 312, 16);
    layout.launchLine = wxRect(8, 184, 248, 23);
    layout.copyButton = wxRect(260, 184, 58, 23);
    layout.closingText = wxRect(8, 212, 312, 16);
    return layout;
}

// What a list's borders and its vertical scroll bar take of its width.
int ListSideRoom(wxWindow* list) {
    return list->FromDIP(6) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
}

} // namespace

std::vector<int> BackupsListColumnWidths(wxWindow* list, int listWidth) {
    using Width = BackupColumnRow::Width;
    std::vector<int> widths;
    int taken = 0;
    size_t rest = BackupColumns().size();
    for (size_t i = 0; i < BackupColumns().size(); ++i) {
        const BackupColumnRow& column = BackupColumns()[i];
        int width = 0;
        if (column.width == Width::Design)
            width = list->FromDIP(column.designWidth);
        else if (column.width == Width::Picture)
            width = list->FromDIP(std::max(column.designWidth, TextPictureSide(list) + 2));
        else if (column.width == Width::WidestStamp)
            width = list->GetTextExtent("2000-12-28_23-59-59").x + list->FromDIP(12);
        else
            rest = i;
        widths.push_back(width);
        taken += width;
    }
    if (rest < widths.size()) {
        // A sixteen-character name at least; given the list's width, what the others leave (the
        // borders, and the room the list keeps beside its columns for its scroll bar, aside).
        const int longName = 16 * list->GetCharWidth() + list->FromDIP(8);
        widths[rest] = listWidth > 0
                           ? std::max(listWidth - ListSideRoom(list) - taken, longName / 2)
                           : longName;
    }
    return widths;
}

const AboutLayout& AboutBoxLayout() {
    static const AboutLayout layout = MakeAbout();
    return layout;
}

namespace {

// What `placement`'s control needs at least, in pixels; 0 where nothing is asked.
wxSize Needed(const Placement& placement) {
    wxWindow* control = placement.control;
    switch (placement.grows) {
    case Grows::Both:
    case Grows::Picture: {
        wxSize best = control->GetBestSize();
        // A text's own extent in its font too: GTK may measure a label with the font it had
        // before, until the label is first drawn. (The language's own cast: the toolkit's
        // wxDynamicCast casts down to the class before it checks it, which is undefined for
        // any other control.)
        if (dynamic_cast<wxStaticText*>(control)) {
            wxClientDC dc(control);
            dc.SetFont(control->GetFont());
            best.IncTo(dc.GetMultiLineTextExtent(control->GetLabel()));
        }
        return best;
    }
    case Grows::Height:
        return wxSize(0, control->GetBestSize().y);
    case Grows::Rows: {
        // Its header and the rows, each a line of text with the list's own spacing, and the
        // borders round them.
        const int line = control->GetCharHeight();
        const int row = line + control->FromDIP(4);
        const int header = line + control->FromDIP(8);
        const std::vector<int> widths = BackupsListColumnWidths(control);
        return wxSize(std::accumulate(widths.begin(), widths.end(), 0) + ListSideRoom(control),
                      header + ListRows * row + control->FromDIP(4));
    }
    case Grows::Lines: {
        // Two lines of its own font, as a wrapped text shows them.
        wxClientDC dc(control);
        dc.SetFont(control->GetFont());
        return wxSize(0, dc.GetMultiLineTextExtent("Ag\nAg").y);
    }
    case Grows::Frame:
        break;
    }
    return wxSize();
}

// Spread the layout along one axis (`start` and `length` of each rectangle, `extent` of the
// client) at `at` by `by` pixels: what starts from `at` on moves on; what lies across it grows
// with it, but for a picture, which keeps its size and moves with what follows.
void Spread(std::vector<wxRect>& rects, const std::vector<Placement>& placements, size_t grower,
            int wxRect::*start, int wxRect::*length, int& extent, int at, int by) {
    for (size_t i = 0; i < rects.size(); ++i) {
        wxRect& r = rects[i];
        if (r.*start >= at)
            r.*start += by;
        else if (r.*start + r.*length <= at)
            continue;
        else if (i != grower && placements[i].grows == Grows::Picture)
            r.*start += by;
        else
            r.*length += by;
    }
    extent += by;
}

} // namespace

wxSize FitLayout(wxWindow* panel, const std::vector<Placement>& placements, wxSize designClient) {
    std::vector<wxRect> rects;
    // Edges are scaled, not sizes: controls that touch in the design touch when scaled too,
    // whatever the rounding.
    for (const Placement& p : placements)
        rects.emplace_back(panel->FromDIP(p.design.GetTopLeft()),
                           panel->FromDIP(p.design.GetBottomRight() + wxPoint(1, 1)) -
                               wxPoint(1, 1));
    wxSize client = panel->FromDIP(designClient);
    auto spreadX = [&](size_t grower, int at, int by) {
        Spread(rects, placements, grower, &wxRect::x, &wxRect::width, client.x, at, by);
    };
    auto spreadY = [&](size_t grower, int at, int by) {
        Spread(rects, placements, grower, &wxRect::y, &wxRect::height, client.y, at, by);
    };
    // A spread can only make room, never take it, so a few rounds settle every control.
    for (int round = 0; round < 4; ++round) {
        bool spread = false;
        for (size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            if (p.grows == Grows::Frame) {
                // The caption sits in the frame's top edge: the controls inside start below it.
                int top = 0, other = 0;
                static_cast<wxStaticBox*>(p.control)->GetBordersForSizer(&top, &other);
                int firstInside = rects[i].GetBottom();
                for (const wxRect& r : rects) {
                    if (r != rects[i] && rects[i].Contains(r))
                        firstInside = std::min(firstInside, r.y);
                }
                const int wanted = rects[i].y + top + panel->FromDIP(2);
                if (firstInside < wanted) {
                    spreadY(i, rects[i].y + 1, wanted - firstInside);
                    spread = true;
                }
                const int captionWidth = p.control->GetTextExtent(p.control->GetLabel()).x +
                                         2 * other + panel->FromDIP(16);
                if (captionWidth > rects[i].width) {
                    spreadX(i, rects[i].GetRight(), captionWidth - rects[i].width);
                    spread = true;
                }
                continue;
            }
            const wxSize needed = Needed(p);
            if (needed.x > rects[i].width) {
                // A list widens from its middle, where the rows above and below it (the title,
                // the folder rows, its buttons) cross it too and grow with it.
                spreadX(i,
                        p.grows == Grows::Rows ? rects[i].x + rects[i].width / 2
                                               : rects[i].GetRight(),
                        needed.x - rects[i].width);
                spread = true;
            }
            if (needed.y > rects[i].height) {
                spreadY(i, rects[i].GetBottom(), needed.y - rects[i].height);
                spread = true;
            }
        }
        if (!spread)
            break;
    }
    for (size_t i = 0; i < placements.size(); ++i)
        placements[i].control->SetSize(rects[i]);
    return client;
}

void ShareEvenly(const std::vector<wxWindow*>& row) {
    if (row.empty())
        return;
    const int left = row.front()->GetRect().x;
    const int span = row.back()->GetRect().GetRight() + 1 - left;
    const int count = static_cast<int>(row.size());
    std::vector<int> needs;
    for (wxWindow* control : row)
        needs.push_back(control->GetBestSize().x);
    const int most = *std::max_element(needs.begin(), needs.end());
    const int total = std::accumulate(needs.begin(), needs.end(), 0);
    const bool even = most * count <= span;
    const int share = even ? span / count : std::max(0, span - total) / count;
    int extra = even ? span - share * count : std::max(0, span - total) - share * count;
    int x = left;
    for (int i = 0; i < count; ++i) {
        int width = (even ? share : needs[i] + share) + (extra > 0 ? 1 : 0);
        extra = std::max(0, extra - 1);
        // The last one ends where the row ended.
        if (i == count - 1)
            width = std::max(width, left + span - x);
        const wxRect place = row[i]->GetRect();
        row[i]->SetSize(x, place.y, width, place.height);
        x += width;
    }
}

wxSize FitCentredRows(wxWindow* window, const std::vector<std::vector<Placement>>& rows,
                      wxSize designClient) {
    const wxSize design = window->FromDIP(designClient);
    struct Row {
        int left, right;   // where its controls lie once fitted, across
        int marginsOffset; // its designed left margin less its right one
        int grownBy;       // in height
    };
    std::vector<Row> fitted;
    int width = design.x;
    for (const std::vector<Placement>& placements : rows) {
        Row row{INT_MAX, INT_MIN, 0, FitLayout(window, placements, designClient).y - design.y};
        int designLeft = INT_MAX, designRight = INT_MIN;
        for (const Placement& p : placements) {
            const wxRect rect = p.control->GetRect();
            row.left = std::min(row.left, rect.x);
            row.right = std::max(row.right, rect.GetRight() + 1);
            designLeft = std::min(designLeft, window->FromDIP(p.design.x));
            designRight = std::max(designRight, window->FromDIP(p.design.GetRight() + 1));
        }
        if (placements.empty())
            row = Row{0, 0, 0, 0};
        else
            row.marginsOffset = designLeft - (design.x - designRight);
        width = std::max(width, designLeft + (row.right - row.left) + (design.x - designRight));
        fitted.push_back(row);
    }
    int down = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = fitted[i];
        const int left = (width - (row.right - row.left) + row.marginsOffset) / 2;
        for (const Placement& p : rows[i])
            p.control->Move(p.control->GetPosition() + wxPoint(left - row.left, down));
        down += row.grownBy;
    }
    return wxSize(width, design.y + down);
}
