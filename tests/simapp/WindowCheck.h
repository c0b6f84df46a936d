#pragma once

// The real window on the screen it opens on, checked from inside the program
// while a script outside (tests/simapp/window-on-screens.sh) plays the user
// and the window manager: the window's frame inside the work area at its start
// size, every control on the screen or scrolled into reach, and, once the
// script has asked the window to shrink, the content kept at its legible size
// and scrolling. It tells the script where it is by lines on standard output
// ("window-check: ready", "window-check: shrunk") and ends when the script
// leaves a file named "stop" in its folder.

#include <juce_gui_basics/juce_gui_basics.h>

class WindowCheck : private juce::Timer
{
public:
    explicit WindowCheck (juce::File folder);
    ~WindowCheck() override;

    void start();

private:
    enum class Phase { settling, waitingForShrink, shrinking, waitingForStop };

    void timerCallback() override;
    void checkStart();
    void checkShrunk();
    // every control of the main component shown on the screen, scrolled into view where needed
    void checkControlsReachable (const juce::String& when);
    void fail (const juce::String& text);
    void say (const juce::String& text);
    void finish();

    juce::File folder;
    Phase phase = Phase::settling;
    int ticks = 0;
    int stableTicks = 0;
    juce::Rectangle<int> lastBounds;
    juce::Rectangle<int> startContent;
    int failures = 0;
};
