#pragma once

// Keeps the framework's message loop turning once a quit has been sent.
//
// On Linux the framework's outer loop waits until it has dispatched an event.
// A quit taken inside a loop run from within an event (the scripted run's own
// waits, a modal loop) can leave that outer loop unaware that anything
// happened, asleep in its poll, and nothing can be posted to it once the quit
// is: a descriptor that stays readable keeps it turning until it sees the quit.

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

class QuitWake
{
public:
    QuitWake() = default;
    QuitWake (const QuitWake&) = delete;
    QuitWake& operator= (const QuitWake&) = delete;

    ~QuitWake()
    {
        if (wake >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (wake);
            ::close (wake);
        }
    }

    /** Once the quit has been sent (a refused quit sends none), keeps the loop turning until it ends. */
    void keepLoopTurningIfQuitting()
    {
        if (wake >= 0 || ! juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            return;
        wake = ::eventfd (1, EFD_CLOEXEC);
        if (wake >= 0)
            juce::LinuxEventLoop::registerFdCallback (wake, [] (int) {});
    }

    bool quitting() const { return wake >= 0; }

private:
    int wake = -1;
};
