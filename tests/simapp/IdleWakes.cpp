#include "simapp/IdleWakes.h"

#include "app/MainComponent.h"
#include "editor/QZ_parameters.h"
#include "look/RepaintPacer.h"

#include <unistd.h>

IdleWakes::IdleWakes (juce::Component& mainWindow, MainComponent* mainContent, std::function<void (const juce::String&)> said,
                      std::function<void (const juce::StringArray&)> counted)
    : content (mainContent), say (std::move (said)), done (std::move (counted)), ticks (&mainWindow, [this] { tick(); })
{
    if (mainContent != nullptr && mainContent->parametersPanel != nullptr)
        mainContent->parametersPanel->tooltipWindow.setQuietPeriod (2000);
}

bool IdleWakes::idle() const
{
    auto* pacer = RepaintPacer::getInstance();
    return (pacer == nullptr || ! pacer->isPacing())
        && (content == nullptr || content->parametersPanel == nullptr || content->parametersPanel->tooltipWindow.getWindow() == nullptr);
}

void IdleWakes::tick()
{
    if (finished)
        return;
    // a tick while painting starts the count again
    if (! idle())
    {
        samples.clear();
        return;
    }
    samples.push_back (read());
    if (samples.size() == 1)
        firstTickMs = juce::Time::getMillisecondCounterHiRes();
    if ((int) samples.size() <= ticksCounted)
        return;
    // a second of the machine's clock: a busy machine makes a tick late, never early
    const auto spanMs = juce::Time::getMillisecondCounterHiRes() - firstTickMs;
    const auto perSecond = [spanMs] (int n) { return juce::roundToInt ((double) n * 1000.0 / spanMs); };
    const auto& a = samples.front();
    const auto& b = samples.back();
    const Count count { perSecond (b.messageThread - a.messageThread), perSecond (b.timerThread - a.timerThread),
                        perSecond (b.others - a.others), spanMs };
    samples.clear();
    if (judge (count))
        return;
    finished = true;
    // after this tick has returned: the one told may delete this counter
    juce::MessageManager::callAsync ([alive = std::weak_ptr<bool> (alive), finish = done, found = failures] {
        if (alive.lock() != nullptr)
            finish (found);
    });
}

bool IdleWakes::judge (const Count& perSecond)
{
    const auto counted = "a second wakes the message thread " + juce::String (perSecond.messageThread) + " times, the timer thread "
                       + juce::String (perSecond.timerThread) + " times, the other threads " + juce::String (perSecond.others)
                       + " times (" + juce::String (juce::roundToInt (perSecond.spanMs)) + " ms for " + juce::String (ticksCounted)
                       + " frame ticks)";
    say (counted);
    // A tick is never early: a frame timer faster than the idle rate wakes the program at the display's rate.
    const bool ticksFast = perSecond.spanMs < 0.9 * ticksCounted * 1000.0 / RepaintPacer::idleFrameRateHz;
    if (ticksFast)
        failures.add ("the main window's frame timer ticks faster than " + juce::String (RepaintPacer::idleFrameRateHz)
                      + " times a second: " + counted);
    // The framework's timer thread looks at its timers ten times a second
    // and wakes twice more for each timer that fires; the message thread
    // wakes for each. Idle with the pedal connected that is 14 to 17 and 1
    // to 3 here, the same under a window manager as without one. Another
    // window's frame timer out of step with the main window's adds about
    // three and one, a button's timer left running twenty and ten.
    if (perSecond.messageThread > 4 || perSecond.timerThread > 22)
    {
        if (! ticksFast && ++counts < 3)
            return true;
        failures.add ("the program wakes more than its own timers account for: " + counted);
    }
    return false;
}

IdleWakes::Count IdleWakes::read()
{
    Count c;
    const auto self = juce::String ((int) getpid());
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        int switches = 0;
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                switches = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
        if (task.getFileName() == self)
            c.messageThread += switches;
        else if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
            c.timerThread += switches;
        else
            c.others += switches;
    }
    return c;
}
