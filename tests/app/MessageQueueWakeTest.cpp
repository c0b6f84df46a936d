// A modal loop run by one of a burst of posted messages hands on the messages
// queued behind it without any outside input.
#include <gtest/gtest.h>

#include "platform/MessageQueueWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

TEST (MessageQueueWake, AModalLoopInABurstOfPostedMessagesIsEndedByALaterOne)
{
    ASSERT_TRUE (MessageQueueWake::install());

    // no window: nothing on the display wakes the loop; the only timer is the
    // rescue below, which ends a sleeping loop after 5 s
    juce::Component dialog;
    juce::uint32 startedAt = 0, endedAt = 0;
    bool rescued = false;
    struct Rescue : juce::Timer
    {
        std::function<void()> action;
        void timerCallback() override { stopTimer(); action(); }
    } rescue;
    rescue.action = [&] {
        if (dialog.isCurrentlyModal())
        {
            rescued = true;
            dialog.exitModalState (0);
        }
    };

    // started before the burst: the first timer of a process starts the framework's timer thread with a message
    // (so are the desktop and the modal manager, whose first use may post or read the display)
    rescue.startTimer (5000);
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays(), juce::ModalComponentManager::getInstance());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    constexpr int burst = 300, modal = 200, ender = 250;
    for (int i = 1; i <= burst; ++i)
        juce::MessageManager::callAsync ([&, i] {
            if (i == modal)
            {
                startedAt = juce::Time::getMillisecondCounter();
                dialog.enterModalState (false);   // modal without the keyboard focus: no window to take it
                MessageQueueWake::runModalLoop (dialog);
                endedAt = juce::Time::getMillisecondCounter();
            }
            else if (i == ender)
                dialog.exitModalState (1);
        });

    const auto limit = juce::Time::getMillisecondCounter() + 60000;
    while (endedAt == 0 && juce::Time::getMillisecondCounter() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    rescue.stopTimer();

    ASSERT_NE (endedAt, 0u) << "the modal loop never ended";
    ASSERT_NE (startedAt, 0u);
    EXPECT_FALSE (rescued) << "the message that ends the loop waited for the rescue";
    EXPECT_LT (endedAt - startedAt, 2000u);

    MessageQueueWake::uninstall();
    EXPECT_FALSE (MessageQueueWake::isInstalled());
}
