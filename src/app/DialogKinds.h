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
    // "DA Ridora" with the retrieve-data text (after a failed settings read).
    static std::unique_ptr<juce::AlertWindow> retrieveData();

    // "About" with the about text and the prompt panel as its body.
    static std::unique_ptr<juce::AlertWindow> about (QZ_promptBase& body);
    static juce::String aboutText();
    // The one-line legal notice of the about text and the main window's notice label.
    static juce::String legalNotice();

    // Way 1, up to the modal loop: centre on the component (when given) at the
    // size, then put the window on the desktop with its own style and shadow.
    static void prepareBlocking (juce::AlertWindow& window, juce::Component* centreOn = nullptr, int width = 0, int height = 0);

    // Way 2: the panel becomes the custom component and the window goes modal
    // without blocking (takes focus, no callback, not deleted when dismissed).
    static void showHosting (juce::AlertWindow& window, juce::Component& panel);

    // Ends a dialog of either way: leave the modal state with 0 and hide.
    static void close (juce::AlertWindow& window);
};
