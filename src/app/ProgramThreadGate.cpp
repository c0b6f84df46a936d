#include "app/ProgramThreadGate.h"

ProgramThreadGate::ProgramThreadGate (juce::Thread& t, std::atomic<int>& op) : thread (t), threadOp (op) {}

bool ProgramThreadGate::start (int op)
{
    const std::lock_guard<std::mutex> held (lock);

    // a job that set the thread code back to idle has ended, even if it has not returned yet
    if (jobRunning && threadOp.load() != -1)
        return false;

    if (inRun)
    {
        // the last job ended but its run() has not returned: that run() takes this one
        threadOp = op;
        jobRunning = true;
        handedOver = true;
        return true;
    }

    // run() has returned; the framework closes the thread right after, without any job code
    thread.waitForThreadToExit (-1);
    threadOp = op;
    jobRunning = true;
    inRun = true;
    if (thread.startThread())
        return true;

    jobRunning = false;
    inRun = false;
    threadOp = -1;
    return false;
}

void ProgramThreadGate::run (const std::function<void (int op)>& runJob)
{
    for (;;)
    {
        runJob (threadOp.load());

        if (afterJob)
            afterJob();

        const std::lock_guard<std::mutex> held (lock);
        if (handedOver && ! thread.threadShouldExit())
        {
            handedOver = false;
            continue;
        }

        if (handedOver)
            threadOp = -1;   // the window goes: the job asked for last is not run
        handedOver = false;
        jobRunning = false;
        inRun = false;
        return;
    }
}

void ProgramThreadGate::jobEnded()
{
    const std::lock_guard<std::mutex> held (lock);
    threadOp = -1;
    jobRunning = false;
}
