#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where and how large the main window opens: at its start size where the work
// area of the display allows it, otherwise at the largest size that fits, and
// centred in the work area, frame and all. Plain arithmetic.
class WindowPlacement
{
public:
    // The smallest content the window may be made: it fits a work area of
    // 1000 x 600 with its frame; below the legible size the content scrolls.
    static constexpr int smallestWidth = 800;
    static constexpr int smallestHeight = 480;

    // The content's rectangle on the screen for a work area, the frame around
    // the content and the content's start size. A work area too small even for
    // the smallest size keeps the frame's top-left corner (its title bar) in it.
    static juce::Rectangle<int> startBounds (juce::Rectangle<int> workArea, juce::BorderSize<int> frame, juce::Point<int> startSize);
};
