// A modal loop run by a posted message, after a burst of posted messages:
// every message queued behind it still runs, with no outside input to wake
// the message thread (no mouse, no key, no other program's post).
#include <gtest/gtest.h>

#include "common/Pump.h"
#include "look/DialogWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Posts one message after `afterMs`, unless told to stand down first: the only
// outside event the message thread gets. The test asks whether the modal loop
// ended before it came, not how soon.
class Rescue
{
public:
    explicit Rescue (int afterMs)
        : thread ([this, afterMs] {
              std::unique_lock<std::mutex> l (m);
              if (! cv.wait_for (l, std::chrono::milliseconds (afterMs), [this] { return standDown; }))
                  juce::MessageManager::callAsync ([this] { came = true; });
          })
    {
    }

    ~Rescue()
    {
        {
            std::lock_guard<std::mutex> l (m);
            standDown = true;
        }
        cv.notify_all();
        thread.join();
    }

    std::atomic<bool> came { false };

private:
    std::mutex m;
    std::condition_variable cv;
    bool standDown = false;
    std::thread thread;
};

// 300 messages posted from inside one message (so that nothing reads their
// wake-up bytes meanwhile); the 200th runs a modal loop through `runNested`,
// the 250th ends it. Returns once the last has run (the rescue, if it comes,
// wakes a loop that waits for it).
void burstWithModalLoop (const std::function<int (std::function<void()>& end)>& runNested, std::vector<int>& order,
                         int& result, bool& rescued)
{
    constexpr int count = 300, modalAt = 200, endAt = 250;
    std::function<void()> end;
    bool finished = false;
    Rescue rescue (20000);

    juce::MessageManager::callAsync ([&] {
        for (int i = 1; i <= count; ++i)
            juce::MessageManager::callAsync ([&, i] {
                order.push_back (i);
                if (i == modalAt)
                {
                    result = runNested (end);
                    rescued = rescue.came;
                    order.push_back (-modalAt);
                }
                if (i == endAt && end)
                    end();
                if (i == count)
                    finished = true;
            });
    });

    ASSERT_TRUE (pumpUntil ([&] { return finished; }, 120000)) << "the burst never ran to its end";
}
} // namespace

void expectEveryMessageRanInTheLoop (const std::vector<int>& order, int result, bool rescued)
{
    EXPECT_FALSE (rescued) << "the nested loop waited for an outside event to run the messages queued behind it";
    EXPECT_EQ (result, 7);
    // every message ran once, in the order posted; the loop ended after the 250th had run
    std::vector<int> ran;
    for (auto i : order)
        if (i > 0)
            ran.push_back (i);
    ASSERT_EQ (ran.size(), 300u);
    for (int i = 1; i <= 300; ++i)
        EXPECT_EQ (ran[(size_t) i - 1], i);
    const auto loopEnd = std::find (order.begin(), order.end(), -200);
    ASSERT_NE (loopEnd, order.end());
    EXPECT_NE (std::find (order.begin(), loopEnd, 250), loopEnd);
}

// The loop the framework runs for a modal window, bare: nothing in it posts a
// message of its own, so only the queue's wake-up can run what waits behind it.
TEST (NestedModalLoop, ALoopRunByAPostedMessageRunsEveryMessageQueuedBehindIt)
{
    std::vector<int> order;
    int result = 0;
    bool rescued = true;
    bool ended = false;

    burstWithModalLoop (
        [&] (std::function<void()>& end) {
            end = [&] { ended = true; };
            return DialogWindows::nestedLoop ([&] {
                while (! ended)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                return 7;
            });
        },
        order, result, rescued);

    expectEveryMessageRanInTheLoop (order, result, rescued);
}

// The same with the program's own modal box.
TEST (NestedModalLoop, ABoxRunByAPostedMessageRunsEveryMessageQueuedBehindIt)
{
    std::vector<int> order;
    int result = 0;
    bool rescued = true;
    juce::AlertWindow box ("Burst", "A box shown by a posted message", juce::MessageBoxIconType::NoIcon);
    box.addButton ("OK", 1);
    DialogWindows::centre (box);

    burstWithModalLoop (
        [&] (std::function<void()>& end) {
            end = [&] { box.exitModalState (7); };
            return DialogWindows::runModal (box);
        },
        order, result, rescued);

    expectEveryMessageRanInTheLoop (order, result, rescued);
}
