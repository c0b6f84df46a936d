#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <vector>

// The part of each display that windows may use: the display less the strips
// the desktop's panels reserve. A window manager publishes it on the root
// window (_NET_WORKAREA); without one, the panels' own reservations
// (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT on their windows) are what there is.
// The framework reports the whole display as the user area on this system:
// apply() reads the desktop's work area and writes it into the framework's
// displays, so that every window, dialog, box and menu placed in a display's
// user area stays out of the panels.
class DesktopWorkArea
{
public:
    // A panel's reservation: left, right, top, bottom, then for the partial
    // form the start and end of each strip along its edge (left_start_y,
    // left_end_y, right_start_y, right_end_y, top_start_x, top_end_x,
    // bottom_start_x, bottom_end_x). The plain form's strips run the screen's
    // whole edge.
    using Strut = std::array<long, 12>;
    static Strut wholeEdges (long left, long right, long top, long bottom, juce::Rectangle<int> screen);

    // The work area of a display for the screen's size, the manager's work
    // area when published and the panels' reservations, all in screen pixels;
    // never more of the display than the screen holds. A published work area wins; a reservation that would leave
    // the display less than half its size on either axis is ignored.
    static juce::Rectangle<int> forDisplay (juce::Rectangle<int> display, juce::Rectangle<int> screen,
                                            std::optional<juce::Rectangle<int>> published,
                                            const std::vector<Strut>& struts);

    // Reads the desktop's work area and writes it as the user area of each of
    // the framework's displays (message thread). Call it before a window or
    // dialog is placed: panels may come and go.
    static void apply();

    // After the screen changed (its size, its displays): the framework's
    // displays read again from the display server, then apply().
    static void refresh();

    // The work area of the display that holds most of the rectangle (screen
    // coordinates), after apply().
    static juce::Rectangle<int> around (juce::Rectangle<int> area);
};
