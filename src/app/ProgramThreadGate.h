#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

/**
    Starts and ends the jobs of the program thread so that no job asked for is
    lost. A job ends when it says so (jobEnded, its last step) or when it
    returns; a download's end may also set the thread code back to -1 while
    its job is still returning. Between a job's end and the moment its run()
    returns, the framework's thread cannot be started again: a job asked for
    then is handed to that run(), which runs it before it returns. A job asked
    for while another one still runs starts nothing.

    The thread's run() is this gate's run(); the thread code is the program's
    (-1 when idle). The message thread never waits for a job: at most for a
    thread that has returned from run() to finish closing.
*/
class ProgramThreadGate
{
public:
    ProgramThreadGate (juce::Thread& thread, std::atomic<int>& threadOp);

    /** The thread runs job op. False, and nothing changed, while another job still runs. */
    bool start (int op);

    /** The whole of the thread's run(): the job of the thread code, then each job asked
        for before run() returns, until none is or the thread is asked to exit. */
    void run (const std::function<void (int op)>& runJob);

    /** On the program thread, as the job's last step: no job; the thread may end. */
    void jobEnded();

    /** Test seam: called on the program thread after a job returned, before run()
        decides whether another one was asked for. */
    std::function<void()> afterJob;

private:
    juce::Thread& thread;
    std::atomic<int>& threadOp;

    std::mutex lock;
    bool inRun = false;        // the thread's run() has not yet decided to return
    bool jobRunning = false;   // a job started and has not ended
    bool handedOver = false;   // a job asked for while run() was on its way out
};
