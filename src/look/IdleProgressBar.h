#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A progress bar that sleeps while nothing changes. The framework's bar polls
// its value 33 times a second for as long as it is visible; this one lets the
// bar poll only after it was shown or its text was set, and while the value
// moves (looked at four times a second), until it has rested for a second.
// Then nothing runs until the next text is set: whoever moves the value sets
// the text with it.
class IdleProgressBar : public juce::ProgressBar
{
public:
    explicit IdleProgressBar (double& progressValue);
    ~IdleProgressBar() override;

    // Hides the bar's own function of that name: sets the text and wakes the bar
    // (call it after each change of the value).
    void setTextToDisplay (const juce::String& text);

    void visibilityChanged() override;

    // Whether the bar polls its value right now, and whether it looks for changes (for tests).
    bool isPolling() const { return polling; }
    bool isWatching() const { return watcher.isTimerRunning(); }

private:
    struct Watch : juce::Timer
    {
        explicit Watch (IdleProgressBar& b) : bar (b) {}
        void timerCallback() override { bar.watch(); }
        IdleProgressBar& bar;
    };

    void watch();
    void setPolling (bool shouldPoll);

    double& value;
    double lastSeen;
    int quietTicks = 0;
    bool polling = false;
    bool passToBar = false;
    bool keepQuiet = false;
    Watch watcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IdleProgressBar)
};
