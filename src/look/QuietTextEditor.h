#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text editor that does not listen to the mouse of the whole desktop.
//
// The framework's editor registers a global mouse listener for as long as it
// exists, only to learn whether the last click was inside it for
// setClicksOutsideDismissVirtualKeyboard(), which this program does not use.
// Any global mouse listener keeps the desktop's mouse timer ticking ten times
// a second, so an idle window with a text editor never sleeps. This editor
// takes its listener off the desktop again; it behaves as the framework's
// otherwise (do not use setClicksOutsideDismissVirtualKeyboard with it).
class QuietTextEditor : public juce::TextEditor
{
public:
    explicit QuietTextEditor (const juce::String& componentName = {}, juce::juce_wchar passwordCharacter = 0);

    // The editor's own global mouse listener (for tests).
    const juce::MouseListener& getGlobalMouseListener() const;
};
