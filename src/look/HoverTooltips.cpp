#include "look/HoverTooltips.h"

#include "look/RepaintPacer.h"

HoverTooltips::HoverTooltips (int millisecondsBeforeTipAppears) : delayMs (millisecondsBeforeTipAppears)
{
    // A window that shows under the resting pointer gets an enter there: the
    // pointer has not moved, so that is no use of the mouse.
    lastPosition = juce::Desktop::getMousePosition();
    RepaintPacer::addWindowMouseListener (this);
}

HoverTooltips::~HoverTooltips()
{
    RepaintPacer::removeWindowMouseListener (this);
    stopTimer();
    window.reset();
}

void HoverTooltips::setLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    theme = lookAndFeel;
    if (window != nullptr)
        window->setLookAndFeel (theme);
}

void HoverTooltips::mouseWasUsed()
{
    lastUse = clock();
    if (window == nullptr)
    {
        window = std::make_unique<juce::TooltipWindow> (nullptr, delayMs);
        window->setLookAndFeel (theme);
    }
    if (! isTimerRunning())
        startTimer (juce::jmin (1000, quietPeriodMs));
}

void HoverTooltips::mouseMovedTo (juce::Point<int> screenPosition)
{
    if (lastPosition == screenPosition)
        return;
    lastPosition = screenPosition;
    mouseWasUsed();
}

void HoverTooltips::timerCallback()
{
    // a tip on the screen is being read under the resting mouse: the window stays with it
    if (window != nullptr && window->isVisible())
        return;
    if (clock() - lastUse < (juce::uint32) quietPeriodMs)
        return;
    stopTimer();
    window.reset();
}
