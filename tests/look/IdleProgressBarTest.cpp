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

    runFor (1600);
    EXPECT_FALSE (bar.isPolling());  // nothing moved for a second
    EXPECT_TRUE (bar.isVisible());   // still shown while asleep

    progress = 0.5;
    runFor (400);
    EXPECT_TRUE (bar.isPolling());

    runFor (1600);
    EXPECT_FALSE (bar.isPolling());

    bar.setTextToDisplay ("Reading presets...");
    EXPECT_TRUE (bar.isPolling());

    bar.setVisible (false);
    EXPECT_FALSE (bar.isPolling());
}
