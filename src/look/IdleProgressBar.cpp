#include "look/IdleProgressBar.h"

namespace
{
    constexpr int watchPeriodMs = 250;
    constexpr int quietTicksBeforeSleep = 4;
}

IdleProgressBar::IdleProgressBar (double& progressValue)
    : juce::ProgressBar (progressValue), value (progressValue), lastSeen (progressValue)
{
}

IdleProgressBar::~IdleProgressBar()
{
    watcher.stopTimer();
}

void IdleProgressBar::setTextToDisplay (const juce::String& text)
{
    juce::ProgressBar::setTextToDisplay (text);
    quietTicks = 0;
    setPolling (isVisible());
    if (isVisible())
        watcher.startTimer (watchPeriodMs);
}

void IdleProgressBar::visibilityChanged()
{
    if (passToBar)
    {
        juce::ProgressBar::visibilityChanged();
        return;
    }
    if (keepQuiet)
        return;

    quietTicks = 0;
    setPolling (isVisible());

    if (isVisible())
        watcher.startTimer (watchPeriodMs);
    else
        watcher.stopTimer();
}

void IdleProgressBar::watch()
{
    const double now = value;
    if (now != lastSeen)
    {
        lastSeen = now;
        quietTicks = 0;
        setPolling (true);
    }
    else if (++quietTicks >= quietTicksBeforeSleep)
    {
        setPolling (false);
        watcher.stopTimer();   // until the text is set or the bar is shown again
    }
}

// The framework's bar starts its polling when it becomes visible and stops it
// when hidden: a hide and show that only it sees switches the polling.
void IdleProgressBar::setPolling (bool shouldPoll)
{
    if (shouldPoll == polling)
        return;
    polling = shouldPoll;

    if (shouldPoll)
    {
        const juce::ScopedValueSetter<bool> pass (passToBar, true);
        juce::ProgressBar::visibilityChanged();
        return;
    }

    const bool wasVisible = isVisible();
    {
        const juce::ScopedValueSetter<bool> pass (passToBar, true);
        setVisible (false);
    }
    {
        const juce::ScopedValueSetter<bool> quiet (keepQuiet, true);
        setVisible (wasVisible);
    }
    repaint();
}
