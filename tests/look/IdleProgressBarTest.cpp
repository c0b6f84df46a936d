// The progress bar polls its value only while something changes.
#include <gtest/gtest.h>

#include "look/IdleProgressBar.h"

namespace
{
void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
}

TEST (IdleProgressBar, SleepsWhenTheValueRestsAndWakesWhenItMovesOrTheTextChanges)
{
    double progress = 0.0;
    juce::Component parent;
    IdleProgressBar bar (progress);
    parent.addAndMakeVisible (bar);
    EXPECT_TRUE (bar.isPolling());   // shown: it looks at once
    EXPECT_TRUE (bar.isWatching());

    runFor (1600);
    EXPECT_FALSE (bar.isPolling());  // nothing moved for a second
    EXPECT_FALSE (bar.isWatching()); // and nothing runs at all
    EXPECT_TRUE (bar.isVisible());   // still shown while asleep

    bar.setTextToDisplay ("Reading presets...");
    EXPECT_TRUE (bar.isPolling());
    EXPECT_TRUE (bar.isWatching());

    // a value that keeps moving keeps it awake
    for (int i = 1; i <= 6; ++i)
    {
        progress = i / 10.0;
        runFor (300);
        EXPECT_TRUE (bar.isPolling()) << "after move " << i;
    }

    runFor (1600);
    EXPECT_FALSE (bar.isPolling());
    EXPECT_FALSE (bar.isWatching());

    progress = 0.9;
    bar.setTextToDisplay ("Writing presets...");
    EXPECT_TRUE (bar.isPolling());

    bar.setVisible (false);
    EXPECT_FALSE (bar.isPolling());
    EXPECT_FALSE (bar.isWatching());
}
