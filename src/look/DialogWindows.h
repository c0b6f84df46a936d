#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How the program's dialogs and boxes go on the desktop: wholly inside the
// work area of the display they open on, and above the window or dialog they
// belong to with the keyboard focus, with a window manager and without one.
//
// A box opened while a dialog is up belongs to that dialog: it is marked as
// the dialog's own window (WM_TRANSIENT_FOR), so that a window manager keeps
// it above the dialog and hands it the focus instead of opening it behind the
// focused window; without a manager a new window opens on top by itself and
// takes the focus as it is shown.
//
// Every window shown here lists the close request (WM_DELETE_WINDOW) among
// its window-manager protocols, also where the program started on a display
// no manager had used yet: whoever closes it (a manager, a desktop tool) asks
// it to close instead of ending the program's connection.
//
// When a dialog or box shown here ends, the keyboard focus goes back to the
// control (or else the window) that had it before the dialog showed, also
// without a window manager, where the display would leave it nowhere.
class DialogWindows
{
public:
    // Names the close request for the program's display connection (once):
    // every window made afterwards lists it. Before the main window is made,
    // so that it too ends on a close request from the start.
    static void listCloseRequests();

    // A dialog or box made ahead and hidden (the framework puts every alert
    // window on the desktop as it is made), or ended, holds no native window:
    // each one has a frame timer of its own, and an idle program woke for
    // each of them in turn once a window manager had moved the main window's.
    // Shown, it gets one afresh. Not a window that is modal or shown.
    static void releaseIfHidden (juce::Component& window);
    // Every hidden top-level window on the desktop but `except`.
    static void releaseHiddenWindows (const juce::Component* except = nullptr);
    // A button clicked (a quick click, Return, Space, its shortcut) shows
    // itself down until it has been painted so, its timer waking the program
    // ten times a second meanwhile. In a dialog the click ended it never is:
    // the timer would tick for as long as the dialog is kept. Every button
    // of a hidden window lets go. Nothing for a window shown.
    static void letGoOfButtons (juce::Component& window);

    // Plain arithmetic: a window of the given size centred on `around`, moved
    // and if need be cut to lie wholly inside the work area.
    static juce::Rectangle<int> placed (juce::Point<int> size, juce::Rectangle<int> around, juce::Rectangle<int> workArea);

    // The window a new box or dialog belongs to: the topmost modal window on
    // the desktop, otherwise the active window, otherwise the first one.
    static juce::Component* owner (const juce::Component* except = nullptr);

    // The window at its own size centred on the top-level window of `around`
    // (the owner when null), wholly inside the work area.
    static void centre (juce::Component& window, juce::Component* around = nullptr);

    // Marks the window as the owner's, shows it above and gives it the focus.
    static void showAbove (juce::Component& window, juce::Component* belongsTo = nullptr);

    // The window on the desktop as the owner's, in the modal state, then
    // shown above with the focus.
    static void enterModal (juce::Component& window, juce::ModalComponentManager::Callback* callback = nullptr,
                            bool deleteWhenDismissed = false);
    // showAbove, then a modal loop: the window's result.
    static int runModal (juce::AlertWindow& window);

    // A window that lays itself out anew for a changed work area (a dialog
    // whose panel scrolls where the area is too small for it).
    struct FollowsWorkArea
    {
        virtual ~FollowsWorkArea() = default;
        virtual void followWorkArea() = 0;
    };

    // After the screen or the desktop's work area changed (the main window has
    // followed it first): every dialog and box shown by this class and still on
    // the screen that no longer lies wholly inside the work area is placed in
    // it again, centred on the window it belongs to, at its own size where that
    // fits and otherwise as large as the work area; a window that lays itself
    // out does so itself. Boxes follow after the dialogs they were shown over.
    static void followDesktop();

    // The window a dialog or box shown by this class belongs to: the one it was
    // shown over while that is still on the desktop, otherwise owner().
    static juce::Component* belongsTo (juce::Component& window);

    // A dialog's frame as the framework draws its alert windows: the window's
    // background with a rounded edge in the alert windows' outline colour.
    static void drawFrame (juce::Graphics& g, juce::Component& window);

    // Runs a loop of the message thread nested in the message being handled (a
    // modal loop, a file chooser waiting for its answer) and returns its result.
    // Every message already queued runs inside it, with no outside input needed.
    static int nestedLoop (const std::function<int()>& loop);

    // The program's message box: the title, the text and one button ("OK"),
    // asynchronous; afterwards the callback (when given) runs with the button.
    static void messageBox (const juce::String& title, const juce::String& text, std::function<void()> afterOk = {},
                            juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon, const juce::String& button = "OK");
};
