#pragma once

#include "app/LiveEventQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

/**
    The live-read loop: while enabled, polls the pedal every 60 ms and takes
    every report already queued (1 ms reads, at most maxReportsPerPoll a poll),
    queueing the whole events they carry for the message thread. It runs as a
    job of the main component's pool.

    The loop knows the link only through its hooks, so tests drive it with a
    fake reader. A pause ends at once when wake() is called, so stopping the
    loop never waits out a poll period.
*/
class LiveReadJob : public juce::ThreadPoolJob
{
public:
    static constexpr int pollPeriodMs = 60;
    static constexpr int readTimeoutMs = 1;
    static constexpr size_t reportBytes = 12;
    static constexpr int maxReportsPerPoll = 64;

    struct Hooks
    {
        /** One live read into buffer: bytes read, 0 nothing / link busy, -1 read error. */
        std::function<int (uint8_t* buffer, size_t length, int timeoutMs)> read;
        /** True when another part of the program has taken the link over: the loop ends. */
        std::function<bool()> linkTakenOver;
        /** Called after an event was queued. */
        std::function<void()> eventQueued;
        /** Waits the pause between two polls; unset, the job waits itself (and wake() ends the wait). */
        std::function<void (int milliseconds)> pauseBetweenPolls;
    };

    LiveReadJob (std::atomic<int>& enabled, LiveEventQueue& queue, Hooks hooks);

    JobStatus runJob() override;

    /** Ends the current pause early (any thread). */
    void wake();

    /** Called by the starter just before the job is added to a pool. */
    void prepareToRun() { ended = false; }

    /** True once the loop has left its last poll (and before the job was first added). */
    bool loopHasEnded() const { return ended.load(); }

private:
    void pauseFor (int milliseconds);

    std::atomic<int>& enabled;
    LiveEventQueue& queue;
    Hooks hooks;
    // the pause between polls: wake() sets woken under the mutex (the framework's
    // event clears its flag without its lock, so clearing it here would race a wake)
    std::mutex pauseMutex;
    std::condition_variable pauseEnd;
    bool woken = false;
    std::atomic<bool> ended { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveReadJob)
};
