/*
 * Runs polls until the enabled flag drops, the pool asks the job to exit or the link is taken
 * over, and moves each decoded event from the read hook into the queue. The queue and the flag
 * belong to the caller and must outlive the job. wake() sets a flag under the mutex, which
 * pauseFor() waits on and clears.
 */
#include "app/LiveReadJob.h"

LiveReadJob::LiveReadJob (std::atomic<int>& enabledFlag, LiveEventQueue& eventQueue, Hooks loopHooks)
    : juce::ThreadPoolJob ("LiveRead"), enabled (enabledFlag), queue (eventQueue), hooks (std::move (loopHooks))
{
}

juce::ThreadPoolJob::JobStatus LiveReadJob::runJob()
{
    ended = false;
    {
        const std::lock_guard<std::mutex> lock (pauseMutex);
        // A wake() left over from an earlier run would cut the first pause short.
        woken = false;
    }

    while (enabled.load() != 0 && ! shouldExit())
    {
        if (hooks.linkTakenOver && hooks.linkTakenOver())
            break;

        // every report already queued, up to a bound; a full queue leaves the reports
        // with the link until the message thread catches up
        bool queued = false;
        // Room is checked before the read, because a report once read cannot be put back.
        for (int i = 0; i < maxReportsPerPoll && hooks.read && queue.hasRoom(); ++i)
        {
            if (enabled.load() == 0 || shouldExit())
                break;

            uint8_t report[reportBytes] = {};
            const int r = hooks.read (report, reportBytes, readTimeoutMs);
            // Nothing to read and a read error both end this poll; the next poll tries again.
            if (r <= 0)
                break;

            LiveEvent_t event;
            if (LiveEvent_t::fromReport (report, r, event) && queue.push (event))
                queued = true;
        }

        if (queued && hooks.eventQueued)
            hooks.eventQueued();

        if (enabled.load() == 0 || shouldExit())
            break;
        if (hooks.pauseBetweenPolls)
            hooks.pauseBetweenPolls (pollPeriodMs);
        else
            pauseFor (pollPeriodMs);
    }

    ended = true;
    return jobHasFinished;
}

void LiveReadJob::pauseFor (int milliseconds)
{
    std::unique_lock<std::mutex> lock (pauseMutex);
    // The predicate also catches a wake() that came before the wait began.
    pauseEnd.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return woken; });
    woken = false;
}

void LiveReadJob::wake()
{
    const std::lock_guard<std::mutex> lock (pauseMutex);
    woken = true;
    pauseEnd.notify_all();
}
