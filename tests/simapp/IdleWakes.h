#pragma once

// How often the idle program wakes: the message thread and the framework's
// timer thread, counted from each thread's voluntary context switches (it went
// to sleep, and was woken) over five ticks of the main window's frame timer,
// the program's own clock, once the program is idle (nothing painting, the
// tooltip window gone with the mouse at rest). Whoever counts stops its own
// timers first. The verdict: a frame timer faster than the idle rate, or more
// wakes than the program's own timers account for, is a failure; a count over
// the limits is taken again (three counts at most), since a timer left running
// wakes in every count and a loaded machine that let a message wait may wake
// the program more in one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MainComponent;

class IdleWakes
{
public:
    struct Count
    {
        int messageThread = 0, timerThread = 0, others = 0;   // a second of the machine's clock
        double spanMs = 0;                                    // for the counted ticks
    };

    static constexpr int ticksCounted = 5;

    // `said` gets each count as a line; `done` the failures (none: idle as it
    // should be), on a message of its own: it may delete this counter. The
    // tooltip window goes two seconds after the mouse's last use from now on
    // instead of ten (its own setting): the count waits for it.
    IdleWakes (juce::Component& mainWindow, MainComponent* content, std::function<void (const juce::String&)> said,
               std::function<void (const juce::StringArray& failures)> done);

private:
    void tick();
    bool idle() const;
    bool judge (const Count& perSecond);   // true: count again
    static Count read();

    const MainComponent* content;
    std::function<void (const juce::String&)> say;
    std::function<void (const juce::StringArray&)> done;
    std::vector<Count> samples;   // each thread's switches so far, at each tick counted
    double firstTickMs = 0;
    int counts = 0;
    bool finished = false;
    juce::StringArray failures;
    juce::VBlankAttachment ticks;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
