#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QZ_promptBase;

// The main window's dialogs: every one an alert window without icon, built in
// one of a few kinds and run in one of three ways.
//
//   blocking confirmation   buttons with results, optionally centred on the
//                           main window, put on the desktop, modal loop
//   hosting a panel         the panel as custom component, modal without blocking;
//                           a button of the panel closes it
//   message box             the framework's asynchronous box with one "OK"
class DialogKinds
{
public:
    static constexpr const char* retrieveDataText =
        "An error occurred while retrieving data. Please ensure your pedal firmware and DA Ridora are updated "
        "to the latest version, then try again.";
    static constexpr const char* noInternetText = "Internet connection unavailable. Please check your network and try again.";

    // "DA Ridora", empty message (set later): factory reset, restore.
    static std::unique_ptr<juce::AlertWindow> plain();
    // An alert window with the title, no message and no icon.
    static std::unique_ptr<juce::AlertWindow> titled (const juce::String& title);
    // A window that hosts a panel with a "Cancel" of its own ("Global Settings",
    // "MIDI CC Number Mapping"): Escape and the window's close click that button,
    // as Escape cancels every other dialog, instead of leaving the modal state
    // behind the panel's back.
    static std::unique_ptr<juce::AlertWindow> cancelledBy (const juce::String& title, juce::Button& cancel);
    // "DA Ridora" with the minimum-firmware message and its two buttons:
    // "Proceed to update" (1) and "Quit DA Ridora" (0), at the size they take.
    static std::unique_ptr<juce::AlertWindow> minimumFirmware (const juce::String& message);
    // "DA Ridora" with the retrieve-data text (after a failed settings read).
    static std::unique_ptr<juce::AlertWindow> retrieveData();

    // "About" with the about text and the prompt panel as its body.
    static std::unique_ptr<juce::AlertWindow> about (QZ_promptBase& body);
    static juce::String aboutText();
    // The one-line legal notice of the about text and the main window's notice label.
    static juce::String legalNotice();

    // Way 1, up to the modal loop: centre on the component (when given) at the
    // size, or at the window's own size where that is larger, wholly inside the
    // work area; then put the window on the desktop with its own style and
    // shadow, above the window it belongs to.
    static void prepareBlocking (juce::AlertWindow& window, juce::Component* centreOn = nullptr, int width = 0, int height = 0);

    // Way 2: the panel becomes the window's body, in a view that scrolls it
    // where the work area is too small for it, and the window goes modal above
    // the main window without blocking (takes focus, no callback, not deleted
    // when dismissed). Only for windows made by cancelledBy.
    static void showHosting (juce::AlertWindow& window, juce::Component& panel);

    // Where a hosting window and its panel's view lie: the panel at its own
    // size below the title where the work area has room. On a lower work area
    // the dialog's bottom edge and then the panel's own empty foot (below its
    // lowest control, `contentHeight`) give way first, so that its button row
    // still shows whole; only where even that does not fit is the view cut to
    // the work area with scroll bars (of the given thickness) where it must.
    // The window centred on `around`, wholly inside the work area.
    struct HostedLayout
    {
        juce::Rectangle<int> window;   // on the screen
        juce::Rectangle<int> view;     // in the window
        bool scrollsAcross = false, scrollsDown = false;
    };
    static constexpr int hostedEdge = 10;
    static constexpr int smallestBottomEdge = 2;
    static HostedLayout hostedLayout (juce::Point<int> panel, int contentHeight, int titleHeight, int scrollBar,
                                      juce::Rectangle<int> around, juce::Rectangle<int> workArea);

    // Ends a dialog of either way: leave the modal state with 0 and hide.
    static void close (juce::AlertWindow& window);
};
