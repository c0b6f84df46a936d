#include "app/LiveReadJob.h"

LiveReadJob::LiveReadJob (std::atomic<int>& enabledFlag, LiveEventQueue& eventQueue, Hooks loopHooks)
    : juce::ThreadPoolJob ("LiveRead"), enabled (enabledFlag), queue (eventQueue), hooks (std::move (loopHooks))
{
}

juce::ThreadPoolJob::JobStatus LiveReadJob::runJob()
{
    ended = false;
    pause.reset();

    while (enabled.load() != 0 && ! shouldExit())
    {
        if (hooks.linkTakenOver && hooks.linkTakenOver())
            break;

        // a full queue leaves the reports with the HID layer until the message thread catches up
        if (queue.hasRoom() && hooks.read)
        {
            uint8_t report[reportBytes] = {};
            const int r = hooks.read (report, reportBytes, readTimeoutMs);

            LiveEvent_t event;
            if (LiveEvent_t::fromReport (report, r, event) && queue.push (event) && hooks.eventQueued)
                hooks.eventQueued();
        }

        if (enabled.load() == 0 || shouldExit())
            break;
        pause.wait (pollPeriodMs);
    }

    ended = true;
    return jobHasFinished;
}

void LiveReadJob::wake()
{
    pause.signal();
}
