#include "LinkTestFixture.h"
#include "sim/ForwardingHid.h"

#include <atomic>
#include <random>
#include <thread>

namespace
{
/**
    The simulated HID behind a watch that notices two HID calls in flight at once
    where the bus rules forbid it: a live read beside a transaction's write or
    read, or two transactions' calls side by side.
*/
class OverlapWatch : public ForwardingHid
{
public:
    using ForwardingHid::ForwardingHid;

    std::atomic<std::thread::id> liveThread {};
    std::atomic<int> overlaps { 0 };

    int write (HidHandle d, const uint8_t* data, size_t n) override
    {
        Inside inside (*this);
        return ForwardingHid::write (d, data, n);
    }

    int readTimeout (HidHandle d, uint8_t* data, size_t n, int ms) override
    {
        Inside inside (*this);
        return ForwardingHid::readTimeout (d, data, n, ms);
    }

private:
    std::atomic<int> liveInside { 0 }, transactionInside { 0 };

    struct Inside
    {
        explicit Inside (OverlapWatch& w) : watch (w), live (std::this_thread::get_id() == w.liveThread.load())
        {
            auto& mine = live ? watch.liveInside : watch.transactionInside;
            if (mine.fetch_add (1) > 0 || watch.liveInside.load() + watch.transactionInside.load() > 1)
                ++watch.overlaps;
            std::this_thread::yield(); // widen the window a little
        }
        ~Inside() { --(live ? watch.liveInside : watch.transactionInside); }

        OverlapWatch& watch;
        const bool live;
    };
};

/** Runs the message loop until every thread has ended (pool jobs may wait for the message-manager lock). */
void joinPumping (std::vector<std::thread>& threads, std::atomic<int>& running)
{
    while (running.load() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    for (auto& t : threads)
        t.join();
}
} // namespace

using Bus = LinkTest;

TEST_F (Bus, LiveReadOnlyWhileTheBusIsFree)
{
    pedal.queueLiveEvent (3, 1, 2, 3);
    uint8_t report[12] = {};

    usb.busFree = 0;
    EXPECT_EQ (usb.readLiveReport (report, 12, 1), 0);
    EXPECT_EQ (pedal.pendingReports(), 1u);
    EXPECT_EQ (usb.liveReadActive.load(), 0);

    usb.busFree = 1;
    EXPECT_EQ (usb.readLiveReport (report, 12, 1), 12);
    EXPECT_EQ (Bytes (report + 1, report + 5), (Bytes { 3, 1, 2, 3 }));
    EXPECT_EQ (usb.liveReadActive.load(), 0);
    EXPECT_EQ (usb.readLiveReport (report, 12, 1), 0); // nothing queued
}

TEST_F (Bus, TransactionWaitsForALiveReadInProgress)
{
    usb.busFree = 1;
    usb.liveReadActive = 1; // a live read is inside its read call

    std::atomic<bool> done { false };
    std::thread t ([&] {
        uint8_t block[25] = {};
        EXPECT_EQ (usb.writeSettingsBlock (block), 0);
        done = true;
    });

    // the transaction claims the bus first (no new live read may start), then waits
    for (int i = 0; i < 10000 && usb.busFree.load() != 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (usb.busFree.load(), 0);

    // however long the read lasts, nothing is written meanwhile
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (done.load());
    EXPECT_TRUE (pedal.requests().empty());

    usb.liveReadActive = 0;
    t.join();
    EXPECT_TRUE (done.load());
    // the write, then the settings read whose reply proves its acknowledgement was its own
    EXPECT_EQ (pedal.requests().size(), 2u);
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (Bus, TransactionsFromTwoThreadsDoNotInterleave)
{
    // two threads share the one buffer: without mutual exclusion their frames and replies mix
    usb.busFree = 1;
    std::atomic<int> running { 2 };
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    threads.emplace_back ([&] {
        uint8_t out[96];
        for (int i = 0; i < 60; ++i)
            if (usb.readPreset (i % 96, out, 1) != 0 || ! std::equal (out, out + 96, pedal.presets[(size_t) (i % 96)].begin()))
                ++failures;
        --running;
    });
    threads.emplace_back ([&] {
        uint8_t map[128];
        uint8_t block[25] = { 1, 2, 3 };
        for (int i = 0; i < 60; ++i)
        {
            if (usb.readMidiMap (map) != 0 || usb.writeSettingsBlock (block) != 0)
                ++failures;
        }
        --running;
    });

    testing::internal::CaptureStdout();
    joinPumping (threads, running);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (failures.load(), 0);
}

TEST_F (Bus, StressLiveReadsLiveWordsAndTransactions)
{
    auto watch = std::make_shared<OverlapWatch> (sim);
    QZ_usbController usb (watch); // hides the fixture's controller
    ASSERT_EQ (usb.open(), 0);

    constexpr int eventCount = 6000;
    constexpr int wordsPerThread = 2000;
    std::atomic<bool> stopReading { false };
    std::atomic<int> running { 5 };
    std::atomic<int> failures { 0 };
    std::atomic<int> eventsRead { 0 };
    std::vector<std::thread> threads;

    // and more events arrive between the data requests and their replies
    auto rng = std::make_shared<std::mt19937> (7);
    for (int command : { 0x04, 0x06 })
    {
        auto between = fault (SimFault::eventBeforeReply, command, -1);
        between.when = [rng] (const Bytes&) { return (*rng)() % 3 == 0; };
        pedal.addFault (between);
    }

    // the live-read loop's rules: read only while busFree is 1, liveReadActive around the read
    threads.emplace_back ([&] {
        watch->liveThread = std::this_thread::get_id();
        uint8_t report[12];
        while (! stopReading.load() || pedal.pendingReports() > 0 || usb.heldLiveReports() > 0)
        {
            std::memset (report, 0, sizeof (report));
            if (usb.readLiveReport (report, 12, 1) > 0)
            {
                // the pedal lists anything that is not its next event (a reply, or one out of order)
                pedal.noteDispatchedEvent (report + 1);
                ++eventsRead;
                continue; // as the loop does, every report queued is read at once
            }
            std::this_thread::yield();
        }
        --running;
    });

    // the pedal: knobs turned while the program talks to it, no faster than its line carries reports (one a
    // millisecond of its clock: queued faster, thousands would stand in front of a reply due 3 ms after its request)
    threads.emplace_back ([&] {
        int64_t last = -1;
        for (int i = 0; i < eventCount; ++i)
        {
            while (pedal.nowMs() <= last)
                std::this_thread::yield();
            last = pedal.nowMs();
            pedal.queueLiveEvent (7, (uint8_t) i, 0, 0);
            std::this_thread::yield();
        }
        --running;
    });

    // two editors sending live words
    for (uint32_t opcode : { 0x13u, 0x1Bu })
    {
        threads.emplace_back ([&, opcode] {
            for (uint32_t i = 0; i < wordsPerThread; ++i)
                usb.sendLiveWord (opcode | ((i & 0xFF) << 8));
            --running;
        });
    }

    // transactions on another thread
    threads.emplace_back ([&] {
        uint8_t out[96];
        uint8_t map[128];
        uint8_t block[25] = {};
        for (int i = 0; i < 600; ++i)
        {
            block[0] = (uint8_t) i;
            if (usb.readPreset (i % 96, out, 1) != 0
                || ! std::equal (out, out + 96, pedal.presets[(size_t) (i % 96)].begin()))
                ++failures;
            if (usb.writeSettingsBlock (block) != 0 || usb.readMidiMap (map) != 0)
                ++failures;
        }
        --running;
    });

    testing::internal::CaptureStdout();
    while (running.load() > 1)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    stopReading = true;
    joinPumping (threads, running);
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (watch->overlaps.load(), 0);
    EXPECT_GT (pedal.emittedEvents().size(), (size_t) eventCount);
    EXPECT_EQ ((size_t) eventsRead.load(), pedal.emittedEvents().size()); // none lost
    EXPECT_EQ (pedal.liveWords.size(), 2u * wordsPerThread);
    EXPECT_EQ (usb.readRetries, 0) << out;
    EXPECT_EQ (usb.writeRetries, 0);
    EXPECT_EQ (usb.busFree.load(), 1);
    EXPECT_EQ (usb.liveReadActive.load(), 0);
    // TearDown: no protocol violation, no reply taken by another request or dispatched as an event
}

TEST_F (Bus, WriteAllPresetsOnAWorkerWhileTheMessageThreadSendsLiveWords)
{
    // the bar update of the bank write takes the message-manager lock; a message-thread
    // transaction waiting for the bus must not stall it
    std::vector<uint8_t> bank (9216, 0x11);
    std::atomic<int> result { 99 };
    std::atomic<int> running { 1 };
    std::vector<std::thread> threads;
    threads.emplace_back ([&] {
        result = usb.writeAllPresets (bank.data());
        --running;
    });

    testing::internal::CaptureStdout();
    int words = 0;
    while (running.load() > 0)
    {
        usb.sendLiveWord (0x00000113u);
        ++words;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    joinPumping (threads, running);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ (result.load(), 0);
    EXPECT_EQ (pedal.bank(), bank);
    EXPECT_EQ (pedal.liveWords.size(), (size_t) words);
    EXPECT_DOUBLE_EQ (usb.progress, 1.0);
}
