// The worker pool has no threads until its first job, and is then the framework's pool.
#include <gtest/gtest.h>

#include "app/WorkerPool.h"

#include <atomic>
#include <functional>

TEST (WorkerPool, HasNoThreadsUntilTheFirstJobThenRunsJobsAsThePoolDoes)
{
    WorkerPool pool (2);
    juce::ThreadPoolJob* stranger = nullptr;

    // asked about jobs before it has threads: it has none, and nothing to wait for
    EXPECT_FALSE (pool.hasThreads());
    EXPECT_EQ (pool.getNumJobs(), 0);
    EXPECT_EQ (pool.getJob (0), nullptr);
    EXPECT_FALSE (pool.contains (stranger));
    EXPECT_FALSE (pool.isJobRunning (stranger));
    // Waiting for or removing a job the pool does not hold counts as done, so these give true
    // where contains gives false.
    EXPECT_TRUE (pool.waitForJobToFinish (stranger, 10));
    EXPECT_TRUE (pool.removeJob (stranger, true, 10));
    EXPECT_TRUE (pool.removeAllJobs (true, 10));
    EXPECT_FALSE (pool.hasThreads());

    struct Job : juce::ThreadPoolJob
    {
        Job() : juce::ThreadPoolJob ("job") {}
        JobStatus runJob() override
        {
            sawItself = getCurrentThreadPoolJob() == this;
            // Keeps the job in the pool until the test releases it, so the checks after addJob
            // cannot race with its end; shouldExit still lets the pool stop it.
            while (! release && ! shouldExit())
                juce::Thread::sleep (1);
            return jobHasFinished;
        }
        std::atomic<bool> sawItself { false }, release { false };
    } job;

    // False leaves ownership with the test: the job lives on the stack, so the pool must not
    // delete it.
    pool.addJob (&job, false);
    EXPECT_TRUE (pool.hasThreads());
    EXPECT_TRUE (pool.contains (&job));
    EXPECT_EQ (pool.getNumJobs(), 1);
    EXPECT_EQ (pool.getJob (0), &job);
    EXPECT_FALSE (pool.waitForJobToFinish (&job, 20));   // still held

    job.release = true;
    EXPECT_TRUE (pool.waitForJobToFinish (&job, 5000));
    EXPECT_TRUE (job.sawItself);
    EXPECT_FALSE (pool.contains (&job));

    std::atomic<int> lambdas { 0 };
    pool.addJob ([&lambdas] { ++lambdas; });
    // The explicit type picks the overload for jobs that return a status; the bare lambda would
    // also convert to the void one and be ambiguous.
    pool.addJob (std::function<juce::ThreadPoolJob::JobStatus()> ([&lambdas] { ++lambdas; return juce::ThreadPoolJob::jobHasFinished; }));
    // These jobs have no pointer to wait on, so the test polls until the pool is empty.
    for (int i = 0; i < 5000 && pool.getNumJobs() > 0; ++i)
        juce::Thread::sleep (1);
    EXPECT_EQ (lambdas.load(), 2);
}
