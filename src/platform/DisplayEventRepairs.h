#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Display events that the framework misreads, mended as the display
// connection reads them (before the framework hands them on).
//
// 1. A window manager's notices of a window's place that tell nothing new.
// A window manager tells a framed window where it stands on the root by a
// notice of its place and size that it sends itself (a synthetic
// ConfigureNotify): when it moves the frame, and under openbox also when a
// click raises or focuses a window that was not at the top of its stacking (the
// first click after the start or after a dialog or chooser closed). The
// framework takes every such notice for a window with a title bar as the title
// bar being dragged and closes an open menu or combo box list. A press-release
// click on "Menu" opens the menu as the button comes up; the manager's notice
// of the press arrives a few milliseconds later and closed the menu again.
//
// Once installed, a notice from the manager that gives the window the place
// and size the program already holds for it is dropped as it is read: there is
// nothing in it to act on. Every notice of a new place, and every notice from
// the display server itself, goes on as before.
//
// 2. Modifier keys held as the keys themselves say. The framework counts Shift,
// Ctrl and Alt as held from their own presses and releases only. A key the
// window manager takes (Alt+F4 on a window that stays, Alt+Tab) grabs the
// keyboard: the Alt press went to the window, its release to the manager, and
// every key after it counted as Alt+key (Escape no longer closed a dialog)
// until the mouse moved. Once installed, a key event read with no other key
// queued before it sets the held modifier keys from the state the display
// server gives with it.
class DisplayEventRepairs
{
public:
    // Plain rule: the framework's modifier flags (mouse buttons kept) with
    // Shift, Ctrl and Alt as the key event's state (X's Shift, Control, Mod1) has them.
    static juce::ModifierKeys modifiersOfKey (juce::ModifierKeys held, unsigned int keyState);

    // Plain rule: a notice is dropped when the manager sent it and it tells
    // the place and size the window holds (both in display pixels).
    static bool tellsNothingNew (bool fromManager, juce::Rectangle<int> told, juce::Rectangle<int> held);

    // Message thread, once the program has a display (and after
    // PendingDisplayEvents::install, whose readers these hand events to).
    // Returns false where there is no display connection.
    static bool install();
    // Message thread, before PendingDisplayEvents::uninstall.
    static void uninstall();
    static bool isInstalled();
};
