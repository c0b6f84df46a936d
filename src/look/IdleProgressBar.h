#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A progress bar that sleeps while nothing changes. The framework's bar polls
// its value 33 times a second for as long as it is visible; this one looks at
// the value four times a second and lets the bar poll only while the value
// moves (and for a second after), or after its text was set.
class IdleProgressBar : public juce::ProgressBar
{
public:
    explicit IdleProgressBar (double& progressValue);
    ~IdleProgressBar() override;

    // Hides the bar's own function of that name: sets the text and wakes the bar.
    void setTextToDisplay (const juce::String& text);

    void visibilityChanged() override;

    // Whether the bar polls its value right now (for tests).
    bool isPolling() const { return polling; }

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
