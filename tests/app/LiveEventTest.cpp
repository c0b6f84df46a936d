// The hand-over of live events: whole events, in order, bounded, never a
// short or stale read; and the dispatch on the message thread.
#include "app/LiveReadJob.h"
#include "app/MainComponentFixture.h"

#include <array>

namespace
{
// Follows a live event from a pedal report to its handler: four bytes are cut from the report,
// pushed into a bounded queue by the read loop, and popped later for dispatch through a table. The
// job tests pass lambdas as hooks and call runJob on their own thread, so a hook has to end the
// loop, by clearing the shared enabled flag or by reporting the link as taken. The dispatch tests
// use a whole main component on the simulated pedal, where the test itself occupies the message
// thread and decides when events are delivered.
LiveEvent_t event (uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0)
{
    LiveEvent_t e;
    e.bytes[0] = a;
    e.bytes[1] = b;
    e.bytes[2] = c;
    e.bytes[3] = d;
    return e;
}

// A std::array compares by value, so one EXPECT_EQ checks a whole event and a failure prints all
// four bytes.
std::array<uint8_t, 4> bytesOf (const LiveEvent_t& e) { return { e.bytes[0], e.bytes[1], e.bytes[2], e.bytes[3] }; }
} // namespace

TEST (LiveEventQueue, KeepsOrderAndRefusesWhenFull)
{
    LiveEventQueue queue;
    // The index is spread over two bytes so that events stay distinct past 255: i = 300 would give
    // 44, 1.
    for (size_t i = 0; i < LiveEventQueue::capacity; ++i)
        ASSERT_TRUE (queue.push (event ((uint8_t) i, (uint8_t) (i >> 8))));
    EXPECT_FALSE (queue.hasRoom());
    EXPECT_FALSE (queue.push (event (99)));

    LiveEvent_t e;
    for (size_t i = 0; i < LiveEventQueue::capacity; ++i)
    {
        ASSERT_TRUE (queue.pop (e));
        EXPECT_EQ (bytesOf (e), bytesOf (event ((uint8_t) i, (uint8_t) (i >> 8))));
    }
    // Exactly capacity events came out, so the refused event 99 neither joined the queue nor
    // replaced an older one.
    EXPECT_FALSE (queue.pop (e));
    EXPECT_TRUE (queue.hasRoom());
}

TEST (LiveEvent, AReportShorterThanTheEventBytesCarriesNoEvent)
{
    // The leading byte is not part of the event; the event is bytes 1 to 4, so five bytes are the
    // shortest usable report.
    const uint8_t report[12] = { 0x04, 2, 3, 4, 5, 6 };
    // Filled with a marker so that a refused report which still wrote a byte would show.
    LiveEvent_t e = event (0xEE, 0xEE, 0xEE, 0xEE);
    for (int n : { -1, 0, 1, 4 })
        EXPECT_FALSE (LiveEvent_t::fromReport (report, n, e)) << n;
    EXPECT_EQ (bytesOf (e), bytesOf (event (0xEE, 0xEE, 0xEE, 0xEE)));
    EXPECT_TRUE (LiveEvent_t::fromReport (report, 5, e));
    EXPECT_EQ (bytesOf (e), bytesOf (event (2, 3, 4, 5)));
}

TEST (LiveReadJob, QueuesWholeEventsOnlyAndEndsWhenSwitchedOff)
{
    std::atomic<int> enabled { 1 };
    LiveEventQueue queue;
    int notified = 0;

    // what the pedal's reads return, one per poll
    const std::vector<std::vector<uint8_t>> reads = { { 0x04, 2, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0 },
                                                      { 0x04, 9, 9 },   // cut short: holds no whole event
                                                      {},
                                                      { 0x04, 2, 11, 21, 31 } };
    size_t next = 0;
    std::vector<int> timeouts;

    LiveReadJob job (enabled, queue, { [&] (uint8_t* buffer, size_t length, int timeoutMs) {
                                          timeouts.push_back (timeoutMs);
                                          const auto& r = reads[next++];
                                          // The flag is cleared while the last report is still
                                          // being returned, yet that event must be queued: a
                                          // read's result is handled before the loop ends. It also
                                          // keeps next from running past the list.
                                          if (next == reads.size())
                                              enabled = 0;
                                          if (! r.empty())
                                              std::memcpy (buffer, r.data(), std::min (length, r.size()));
                                          // next is already incremented here, so 3 means the third
                                          // read, which fails with -1. The second returns its true
                                          // length of 3, too short for an event.
                                          return r.empty() && next == 3 ? -1 : (int) r.size();
                                      },
                                      nullptr, [&] { ++notified; } });
    job.prepareToRun();
    EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);

    EXPECT_TRUE (job.loopHasEnded());
    EXPECT_EQ (next, reads.size());
    // The parentheses matter: this is four elements of value 1, while braces would make the two
    // elements 4 and 1.
    EXPECT_EQ (timeouts, std::vector<int> (reads.size(), 1));
    EXPECT_EQ (notified, 2);
    LiveEvent_t e;
    ASSERT_TRUE (queue.pop (e));
    EXPECT_EQ (bytesOf (e), bytesOf (event (2, 10, 20, 30)));
    ASSERT_TRUE (queue.pop (e));
    EXPECT_EQ (bytesOf (e), bytesOf (event (2, 11, 21, 31)));
    // Had the short read been accepted, an event starting 9, 9 and ending in leftover buffer bytes
    // would have come out between the two.
    EXPECT_FALSE (queue.pop (e));
}

// Every poll takes the queued reports with 1 ms reads, then pauses 60 ms.
TEST (LiveReadJob, PollsEvery60msWith1msReads)
{
    std::atomic<int> enabled { 1 };
    LiveEventQueue queue;
    std::vector<std::string> steps;
    int queued = 2;

    LiveReadJob job (enabled, queue,
                     { [&] (uint8_t* buffer, size_t, int timeoutMs) {
                          steps.push_back ("read " + std::to_string (timeoutMs));
                          // A return of 0 means nothing is waiting, which ends this poll's reads
                          // and leads to the pause.
                          if (queued == 0)
                              return 0;
                          --queued;
                          buffer[1] = 7;
                          return 12;
                      },
                       nullptr, nullptr,
                       [&] (int ms) {
                           // This hook stands in for the real wait, so the test records the pause
                           // length without spending the time.
                           steps.push_back ("pause " + std::to_string (ms));
                           // The first poll gives three reads and a pause, the second one read and
                           // a pause; that sixth step switches the loop off.
                           if (steps.size() > 5)
                               enabled = 0;
                       } });
    job.prepareToRun();
    job.runJob();

    EXPECT_EQ (steps, (std::vector<std::string> { "read 1", "read 1", "read 1", "pause 60", "read 1", "pause 60" }));
}

TEST (LiveReadJob, AFullQueueLeavesThePedalsReportsUnread)
{
    std::atomic<int> enabled { 1 };
    LiveEventQueue queue;
    while (queue.push (event (1)))
        ;

    int reads = 0, polls = 0;
    // A report read without room for it would be lost, so the loop has to check for room before it
    // calls this hook.
    LiveReadJob job (enabled, queue, { [&] (uint8_t*, size_t, int) { ++reads; return 12; },
                                      [&] { return ++polls > 3; },   // the link is taken over after three polls
                                      nullptr });
    job.prepareToRun();
    job.runJob();

    EXPECT_EQ (reads, 0);
    // The hook answers false three times and true on the fourth call, which ends the loop although
    // enabled is still 1.
    EXPECT_EQ (polls, 4);
    EXPECT_TRUE (job.loopHasEnded());
}

// A wake ends the pause between polls at once: twenty polls, each woken, take
// less than the nineteen pauses of 60 ms they would otherwise wait out.
TEST (LiveReadJob, WakeEndsThePauseAtOnce)
{
    std::atomic<int> enabled { 1 };
    LiveEventQueue queue;
    int polls = 0;
    // Declared before it is created because the read hook captures this pointer by reference to
    // wake its own job; it is set by the time runJob calls the hook.
    std::unique_ptr<LiveReadJob> job;
    job = std::make_unique<LiveReadJob> (enabled, queue, LiveReadJob::Hooks { [&] (uint8_t*, size_t, int) {
                                                                                 if (++polls == 20)
                                                                                     enabled = 0;
                                                                                 // The wake comes during the poll, before the pause
                                                                                 // has begun, so it must be remembered and cut short
                                                                                 // the pause that follows.
                                                                                 job->wake();
                                                                                 return 0;
                                                                             },
                                                                             nullptr, nullptr, nullptr });
    job->prepareToRun();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    job->runJob();
    EXPECT_EQ (polls, 20);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 19.0 * LiveReadJob::pollPeriodMs);
}

//==============================================================================
namespace
{
// A main component whose handler table gets a recording entry.
class RecordingMain : public MainComponent
{
public:
    using MainComponent::MainComponent;

    std::vector<std::array<uint8_t, 4>> seen;

    void record (const uint8_t* e) { seen.push_back ({ e[0], e[1], e[2], e[3] }); }

    // The table holds pointers to members of the base class, hence the cast. Calling one is valid
    // because the object really is a RecordingMain. The index is not checked and must lie within
    // the table.
    void install (int index) { liveEventHandlers[(size_t) index] = static_cast<LiveEventHandler> (&RecordingMain::record); }
};

using LiveDispatch = MainComponentFixture;

// Returns silently on a timeout, so the caller has to check the condition again afterwards.
void waitUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);   // the message thread stays busy: no dispatch meanwhile
}
} // namespace

TEST_F (LiveDispatch, ABurstWhileTheMessageThreadIsBusyIsDispatchedWholeAndInOrder)
{
    auto main = makeMain<RecordingMain>();
    ASSERT_TRUE (main->isLiveReadRunning());
    main->install (2);

    // The payload bytes follow different rules so that mixed or swapped events show: i = 1 gives
    // 2, 1, 164, 254.
    for (int i = 0; i < 50; ++i)
        pedal().queueLiveEvent (2, (uint8_t) i, (uint8_t) (i ^ 0xA5), (uint8_t) (255 - i));

    waitUntil ([&] { return main->liveEvents.size() == 50; });
    ASSERT_EQ (main->liveEvents.size(), 50u);
    // All fifty are queued but none is handled, since this thread has not run its dispatch loop
    // yet.
    EXPECT_TRUE (main->seen.empty());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_EQ (main->seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (main->seen[(size_t) i], (std::array<uint8_t, 4> { 2, (uint8_t) i, (uint8_t) (i ^ 0xA5), (uint8_t) (255 - i) }))
            << "event " << i;
}

TEST_F (LiveDispatch, IndexesBeyondTheTableAndEmptyEntriesAreDropped)
{
    auto main = makeMain<RecordingMain>();
    main->install (21);
    main->install (22);

    // Dispatches directly, without queue or message loop, so the result can be checked at once.
    // Only 21 and 22 have a recording entry.
    for (uint8_t index : { 23, 0, 21, 255, 7, 22 })
        main->dispatchLiveEvent (event (index, 5));

    EXPECT_EQ (main->seen, (std::vector<std::array<uint8_t, 4>> { { 21, 5, 0, 0 }, { 22, 5, 0, 0 } }));
}

// Stopping ends the loop and leaves no job behind (that the stop does not wait
// out a poll is the wake's own behaviour, shown above without a clock race).
TEST_F (LiveDispatch, StoppingTheLiveReadEndsTheLoopAndLeavesNoJob)
{
    auto main = makeMain();
    ASSERT_TRUE (main->isLiveReadRunning());

    main->stopLiveRead();
    EXPECT_FALSE (main->isLiveReadRunning());
    // Checked without waiting: stopLiveRead must not return before the job has left the pool.
    EXPECT_EQ (main->pool.getNumJobs(), 0);
    EXPECT_EQ (main->liveReadEnabled.load(), 0);

    main->startLiveRead();   // and it starts again
    EXPECT_TRUE (main->isLiveReadRunning());
    main->stopLiveRead();
    EXPECT_EQ (main->pool.getNumJobs(), 0);
}
