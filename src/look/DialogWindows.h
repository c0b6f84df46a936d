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
class DialogWindows
{
public:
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

    // Runs a loop of the message thread nested in the message being handled (a
    // modal loop, a file chooser waiting for its answer) and returns its result.
    // Every message already queued runs inside it, with no outside input needed.
    static int nestedLoop (const std::function<int()>& loop);

    // The program's message box: the title, the text and one button ("OK"),
    // asynchronous; afterwards the callback (when given) runs with the button.
    static void messageBox (const juce::String& title, const juce::String& text, std::function<void()> afterOk = {},
                            juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon, const juce::String& button = "OK");
};
