// An idle program sleeps: windows paint at full rate only while something
// changes, and the tooltip window exists only while the mouse is in use.
#include <gtest/gtest.h>

#include "look/HoverTooltips.h"
#include "look/RepaintPacer.h"

namespace
{
void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

std::vector<std::optional<double>> displayRates()
{
    std::vector<std::optional<double>> rates;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        rates.push_back (d.verticalFrequencyHz);
    return rates;
}
} // namespace

TEST (RepaintPacer, PacesWhileAWindowRepaintsAndSleepsWhenQuiet)
{
    const auto before = displayRates();
    RepaintPacer::install();
    auto* pacer = RepaintPacer::getInstance();
    ASSERT_NE (pacer, nullptr);
    pacer->setQuietPeriod (60);
    for (const auto& rate : displayRates())
        EXPECT_EQ (rate, std::optional<double> (RepaintPacer::idleFrameRateHz));

    juce::Component window, child;
    window.setBounds (10, 10, 100, 80);
    window.addAndMakeVisible (child);
    child.setBounds (5, 5, 20, 20);
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_TRUE (pacer->isPacing());

    runFor (300);
    EXPECT_NE (window.getCachedComponentImage(), nullptr);   // hooked while pacing
    EXPECT_FALSE (pacer->isPacing());                         // and asleep once nothing changed

    child.repaint();   // a change deep inside the window wakes it
    EXPECT_TRUE (pacer->isPacing());
    runFor (300);
    EXPECT_FALSE (pacer->isPacing());

    window.setVisible (false);
    child.repaint();   // a hidden window asks for nothing
    EXPECT_FALSE (pacer->isPacing());

    window.removeFromDesktop();
    RepaintPacer::uninstall();
    EXPECT_EQ (RepaintPacer::getInstance(), nullptr);
    EXPECT_EQ (displayRates(), before);
}

TEST (HoverTooltips, TheWindowComesWithTheMouseAndGoesWhenItRests)
{
    juce::LookAndFeel_V4 theme;
    HoverTooltips tips (700);
    tips.setLookAndFeel (&theme);
    tips.setQuietPeriod (60);
    EXPECT_EQ (tips.getWindow(), nullptr);

    tips.mouseWasUsed();
    ASSERT_NE (tips.getWindow(), nullptr);
    EXPECT_EQ (&tips.getWindow()->getLookAndFeel(), &theme);

    runFor (300);
    EXPECT_EQ (tips.getWindow(), nullptr);

    tips.mouseWasUsed();
    EXPECT_NE (tips.getWindow(), nullptr);
    tips.setLookAndFeel (nullptr);
}
