// The live-read loop against the link and the simulated pedal: every report
// already queued is taken at each poll (up to a bound), so a burst of events
// reaches the event queue at once, whole and in order.
#include "app/LiveReadJob.h"
#include "link/QZ_usbController.h"
#include "sim/SimHidInterface.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
struct LoopOnPedal
{
    std::shared_ptr<SimHidInterface> sim = std::make_shared<SimHidInterface>();
    SimPedal& pedal = sim->pedal();
    QZ_usbController usb { sim };
    std::atomic<int> enabled { 1 };
    LiveEventQueue queue;
    std::vector<size_t> queuedAtPoll;   // queue size at the start of each poll

    LoopOnPedal() { EXPECT_EQ (usb.open(), 0); }

    /** Runs the loop on this thread for `polls` polls. */
    void run (int polls)
    {
        LiveReadJob job (enabled, queue,
                         { [this] (uint8_t* b, size_t n, int ms) { return usb.readLiveReport (b, n, ms); },
                           [this, polls] {
                               queuedAtPoll.push_back (queue.size());
                               return (int) queuedAtPoll.size() > polls;
                           },
                           nullptr });
        job.prepareToRun();
        job.runJob();
    }

    std::vector<std::array<uint8_t, 4>> popAll()
    {
        std::vector<std::array<uint8_t, 4>> events;
        LiveEvent_t e;
        while (queue.pop (e))
        {
            events.push_back ({ e.bytes[0], e.bytes[1], e.bytes[2], e.bytes[3] });
            pedal.noteDispatchedEvent (e.bytes);
        }
        return events;
    }

    ~LoopOnPedal()
    {
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }
};
} // namespace

TEST (LiveReadBurst, FortyEventsReachTheQueueWithinTwoPolls)
{
    // knobs turned while the live read was stopped: some events were taken off the
    // queue by a transaction meanwhile, the rest still wait in the HID queue
    LoopOnPedal loop;
    loop.pedal.queueEventBurst (25);
    uint8_t record[96];
    testing::internal::CaptureStdout();
    EXPECT_EQ (loop.usb.readPreset (3, record, 1), 0);
    testing::internal::GetCapturedStdout();
    loop.pedal.queueEventBurst (15);

    loop.run (2);
    ASSERT_GE (loop.queuedAtPoll.size(), 2u);
    EXPECT_EQ (loop.queuedAtPoll[1], 40u); // all of them after the first poll
    EXPECT_EQ (loop.popAll(), loop.pedal.emittedEvents());
}

TEST (LiveReadBurst, APollTakesABoundedShare)
{
    LoopOnPedal loop;
    loop.usb.busFree = 1;
    loop.pedal.queueEventBurst (100);

    loop.run (2);
    ASSERT_EQ (loop.queuedAtPoll.size(), 3u);
    EXPECT_EQ (loop.queuedAtPoll[1], (size_t) LiveReadJob::maxReportsPerPoll);
    EXPECT_EQ (loop.queuedAtPoll[2], 100u);
    EXPECT_EQ (loop.popAll(), loop.pedal.emittedEvents());
}

//==============================================================================
#include "app/MainComponentFixture.h"
#include "common/Pump.h"
#include "link/QZ_updatePanel.h"

namespace
{
class RecordingMainOnQueue : public MainComponent
{
public:
    using MainComponent::MainComponent;

    std::vector<std::array<uint8_t, 4>> seen;
    SimPedal* pedal = nullptr;

    void record (const uint8_t* e)
    {
        seen.push_back ({ e[0], e[1], e[2], e[3] });
        if (pedal != nullptr)
            pedal->noteDispatchedEvent (e);
    }

    void install (int index) { liveEventHandlers[(size_t) index] = static_cast<LiveEventHandler> (&RecordingMainOnQueue::record); }
};

using LiveReadConnect = MainComponentFixture;
} // namespace

TEST_F (LiveReadConnect, EventsDuringTheConnectReadComeAfterItInOrderAndTheBankIsExact)
{
    // the knobs are turned while the connect reads the bank with the live read stopped
    auto between = std::make_shared<int> (0);
    SimFaultRule before { SimFault::eventBeforeReply, 0x06, 0, -1 };
    before.when = [between] (const std::vector<uint8_t>&) { return ++*between % 7 == 0; };
    pedal().addFault (before);
    SimFaultRule burst { SimFault::eventBeforeNextRequest, 0x06, 100, 1 };
    burst.count = 40;
    pedal().addFault (burst);

    testing::internal::CaptureStdout();
    auto main = makeMain<RecordingMainOnQueue>();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ (main->isConnected, 1);
    const auto bank = pedal().bank();
    EXPECT_TRUE (std::equal (bank.begin(), bank.end(), main->sharedBuffer));

    main->pedal = &pedal();
    main->install (2);
    const auto emitted = pedal().emittedEvents();
    ASSERT_GT (emitted.size(), 80u);

    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (main->seen.size() < emitted.size() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (main->seen, emitted);
}

// The update panel takes the link over while it is shown: the live read's loop
// ends by itself at its next poll, though nobody stopped it.
TEST_F (LiveReadConnect, ShowingTheUpdatePanelEndsTheLiveRead)
{
    testing::internal::CaptureStdout();
    auto main = makeMain<RecordingMainOnQueue>();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ (main->isConnected, 1);
    ASSERT_TRUE (main->isLiveReadRunning());

    main->updatePanel->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! main->isLiveReadRunning(); }, 10000)) << "the loop ends by itself";
    EXPECT_EQ (main->liveReadEnabled.load(), 1);
    main->updatePanel->setVisible (false);
}
