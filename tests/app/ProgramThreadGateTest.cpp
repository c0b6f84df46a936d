// The program thread's starts and ends: a job asked for while the last job's
// run() is on its way out is run, not lost; a job asked for while another
// still runs starts nothing. The thread is the framework's; a seam holds run()
// after its job returned, so the start and the end race the same way every time.
#include <gtest/gtest.h>

#include "app/ProgramThreadGate.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace
{
constexpr int bound = 10000;   // ms; reached only when a test fails

struct ProgramThread : juce::Thread
{
    ProgramThread() : juce::Thread ("prog_Thread") {}
    ~ProgramThread() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        gate.run ([this] (int op) {
            {
                const std::lock_guard<std::mutex> held (lock);
                ran.push_back (op);
                sawExitAsked.push_back (threadShouldExit());
            }
            if (auto it = jobs.find (op); it != jobs.end())
                it->second();
        });
    }

    std::vector<int> ranJobs()
    {
        const std::lock_guard<std::mutex> held (lock);
        return ran;
    }

    std::atomic<int> threadOp { -1 };
    ProgramThreadGate gate { *this, threadOp };
    std::map<int, std::function<void()>> jobs;
    std::mutex lock;
    std::vector<int> ran;
    std::vector<bool> sawExitAsked;
};

// Holds run() once, after its first job returned, until the test lets it go
// (made before the thread, so that it outlives it).
struct HoldAtEnd
{
    std::function<void()> hook()
    {
        return [this] {
            if (held.exchange (true))
                return;
            atEnd.signal();
            release.wait (bound);
        };
    }
    std::atomic<bool> held { false };
    juce::WaitableEvent atEnd, release;
};
} // namespace

TEST (ProgramThreadGate, AJobAskedForWhileTheLastRunIsOnItsWayOutRunsWithoutAnExitRequest)
{
    // a job ends by saying so (the firmware jobs) or by the download's end setting the code back
    for (const bool endedBySaying : { true, false })
    {
        SCOPED_TRACE (endedBySaying ? "ended by the job" : "ended by the download");
        HoldAtEnd hold;
        juce::WaitableEvent secondRan;
        ProgramThread thread;
        thread.gate.afterJob = hold.hook();
        thread.jobs[131] = [&] {
            if (endedBySaying)
                thread.gate.jobEnded();
            else
                thread.threadOp = -1;
        };
        thread.jobs[133] = [&] {
            thread.gate.jobEnded();
            secondRan.signal();
        };

        ASSERT_TRUE (thread.gate.start (131));
        ASSERT_TRUE (hold.atEnd.wait (bound));
        EXPECT_EQ (thread.threadOp.load(), -1);

        EXPECT_TRUE (thread.gate.start (133));   // the framework's thread is still running here
        EXPECT_EQ (thread.threadOp.load(), 133);
        hold.release.signal();

        ASSERT_TRUE (secondRan.wait (bound));
        ASSERT_TRUE (thread.waitForThreadToExit (bound));
        EXPECT_EQ (thread.ranJobs(), (std::vector<int> { 131, 133 }));
        EXPECT_EQ (thread.sawExitAsked, (std::vector<bool> { false, false }));   // the update is not told to stop
        EXPECT_EQ (thread.threadOp.load(), -1);

        // and the thread starts again afterwards
        thread.gate.afterJob = nullptr;
        ASSERT_TRUE (thread.gate.start (131));
        ASSERT_TRUE (thread.waitForThreadToExit (bound));
        EXPECT_EQ (thread.ranJobs(), (std::vector<int> { 131, 133, 131 }));
    }
}

TEST (ProgramThreadGate, AJobAskedForWhileAnotherRunsStartsNothingAndKeepsItsCode)
{
    juce::WaitableEvent running, release;
    ProgramThread thread;
    thread.jobs[132] = [&] {
        running.signal();
        release.wait (bound);
        thread.gate.jobEnded();
    };

    ASSERT_TRUE (thread.gate.start (132));
    ASSERT_TRUE (running.wait (bound));
    EXPECT_FALSE (thread.gate.start (134));
    EXPECT_EQ (thread.threadOp.load(), 132);
    release.signal();
    ASSERT_TRUE (thread.waitForThreadToExit (bound));
    EXPECT_EQ (thread.ranJobs(), (std::vector<int> { 132 }));

    // a download job returns while its download goes on: the next job starts the thread anew
    thread.jobs[134] = [] {};
    ASSERT_TRUE (thread.gate.start (134));
    ASSERT_TRUE (thread.waitForThreadToExit (bound));
    EXPECT_EQ (thread.threadOp.load(), 134);
    ASSERT_TRUE (thread.gate.start (132));
    release.signal();
    ASSERT_TRUE (thread.waitForThreadToExit (bound));
    EXPECT_EQ (thread.ranJobs(), (std::vector<int> { 132, 134, 132 }));
}

TEST (ProgramThreadGate, AJobHandedOverWhenTheWindowGoesIsNotRun)
{
    HoldAtEnd hold;
    ProgramThread thread;
    thread.gate.afterJob = hold.hook();
    thread.jobs[131] = [&] { thread.gate.jobEnded(); };

    ASSERT_TRUE (thread.gate.start (131));
    ASSERT_TRUE (hold.atEnd.wait (bound));
    EXPECT_TRUE (thread.gate.start (135));
    thread.signalThreadShouldExit();
    hold.release.signal();
    ASSERT_TRUE (thread.waitForThreadToExit (bound));
    EXPECT_EQ (thread.ranJobs(), (std::vector<int> { 131 }));
    EXPECT_EQ (thread.threadOp.load(), -1);
}
