// An idle program sleeps: windows paint at full rate only while something
// changes, and the tooltip window exists only while the mouse is in use.
#include <gtest/gtest.h>

#include "common/Pump.h"
#include "look/HoverTooltips.h"
#include "look/QuietTextEditor.h"
#include "look/RepaintPacer.h"

#include <functional>
#include <memory>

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

// The desktop's mouse timer ticks ten times a second while any global mouse listener is registered.
bool desktopMouseTimerRuns()
{
    // the desktop's timer base is private: a C-style cast reaches it
    return ((juce::Timer*) &juce::Desktop::getInstance())->isTimerRunning();
}

void moveMouseTo (juce::Component& window, juce::Point<float> where)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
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

    window.setVisible (false);   // what it covered is painted again
    runFor (300);
    child.repaint();             // but a hidden window asks for nothing
    EXPECT_FALSE (pacer->isPacing());

    window.removeFromDesktop();
    RepaintPacer::uninstall();
    EXPECT_EQ (RepaintPacer::getInstance(), nullptr);
    EXPECT_EQ (displayRates(), before);
}

// What a window left when it was hidden, closed or moved away is painted again
// in the window under it at the next frame, asleep as the pacing was: the
// display server's own notice of it may be read and left unhandled.
TEST (RepaintPacer, WhatAWindowLeavesIsPaintedAgainAtTheNextFrame)
{
    struct PaintedAreas : juce::Component
    {
        juce::RectangleList<int> painted;
        void paint (juce::Graphics& g) override { painted.add (g.getClipBounds()); }
    };

    RepaintPacer::install();
    auto* pacer = RepaintPacer::getInstance();
    pacer->setQuietPeriod (60);
    PaintedAreas window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);

    const std::pair<const char*, std::function<void (std::unique_ptr<juce::Component>&)>> ways[] = {
        { "hidden", [] (auto& popup) { popup->setVisible (false); } },
        { "closed", [] (auto& popup) { popup.reset(); } },
        { "moved away", [] (auto& popup) { popup->setTopLeftPosition (600, 500); } },
    };
    for (const auto& [name, leave] : ways)
    {
        SCOPED_TRACE (name);
        auto popup = std::make_unique<juce::Component>();
        popup->setBounds (150, 140, 80, 60);
        popup->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        popup->setVisible (true);
        pacer->hookDesktopWindows();   // as the pacing does while the window shows
        runFor (300);
        ASSERT_FALSE (pacer->isPacing());

        window.painted.clear();
        leave (popup);
        EXPECT_TRUE (pacer->isPacing());
        RepaintPacer::paintPendingAreas();   // the next frame
        EXPECT_TRUE (window.painted.containsRectangle ({ 50, 40, 80, 60 })) << window.painted.getBounds().toString();
    }

    window.removeFromDesktop();
    RepaintPacer::uninstall();
}

// An area that no window of the program lies under has nothing to paint: it
// leaves the idle pacing asleep, wherever it is and whichever window left it.
TEST (RepaintPacer, AnAreaNoWindowLiesUnderDoesNotWakeIt)
{
    RepaintPacer::install();
    auto* pacer = RepaintPacer::getInstance();
    pacer->setQuietPeriod (60);
    juce::Component window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    runFor (300);
    ASSERT_FALSE (pacer->isPacing());

    RepaintPacer::repaintUncoveredArea ({ 600, 500, 80, 60 });           // beside the window
    EXPECT_FALSE (pacer->isPacing());
    RepaintPacer::repaintUncoveredArea ({ 150, 140, 80, 60 }, &window);  // the window's own area, left by itself
    EXPECT_FALSE (pacer->isPacing());

    auto popup = std::make_unique<juce::Component>();   // a popup closed where no window lies under it
    popup->setBounds (600, 500, 80, 60);
    popup->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popup->setVisible (true);
    pacer->hookDesktopWindows();
    runFor (300);
    ASSERT_FALSE (pacer->isPacing());
    popup.reset();
    EXPECT_FALSE (pacer->isPacing());

    RepaintPacer::repaintUncoveredArea ({ 150, 140, 80, 60 });           // but an area over the window does
    EXPECT_TRUE (pacer->isPacing());

    window.removeFromDesktop();
    RepaintPacer::uninstall();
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

TEST (HoverTooltips, TheRestIsCountedFromTheLastUseNotTheFirst)
{
    // the clock the tooltips read, moved by the test; each reading counted (the window's checks read it)
    juce::uint32 now = 1000;
    int readings = 0;
    HoverTooltips tips (700);
    tips.setClock ([&] { ++readings; return now; });
    tips.setQuietPeriod (50);
    // the mouse in steady use for four quiet periods, a use every 30 ms, the window's checks running between
    for (int i = 0; i <= 7; ++i, now += 30)
    {
        tips.mouseWasUsed();
        const int before = readings;
        ASSERT_TRUE (pumpUntil ([&] { return readings > before; })) << "the window's check never ran";
        ASSERT_NE (tips.getWindow(), nullptr) << "gone while the mouse was in use, at use " << i;
    }
    // then resting less than the quiet period: the window is there for the tip the user waits for
    const int before = readings;
    ASSERT_TRUE (pumpUntil ([&] { return readings > before; }));
    EXPECT_NE (tips.getWindow(), nullptr) << "gone " << (now - 1000) << " ms after the first use, 30 ms after the last, under the resting mouse";
    // rested the quiet period since the last use: it goes
    now += 50;
    ASSERT_TRUE (pumpUntil ([&] { return tips.getWindow() == nullptr; })) << "the window stays";
}

TEST (HoverTooltips, AWindowShowingUnderTheRestingPointerIsNoUseOfTheMouse)
{
    // at start the window shows where the pointer rests and gets an enter there:
    // the tooltip window (eight wake-ups a second) must not come for it
    RepaintPacer::install();
    HoverTooltips tips (700);   // the window, once made, stays its ten seconds

    const auto pointer = juce::Desktop::getMousePosition();
    juce::Component window, child;
    window.setBounds (pointer.x - 50, pointer.y - 40, 200, 100);
    window.addAndMakeVisible (child);
    child.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    runFor (300);   // the pacer hooks the window

    moveMouseTo (window, window.getLocalPoint (nullptr, pointer).toFloat());
    EXPECT_EQ (tips.getWindow(), nullptr);

    moveMouseTo (window, window.getLocalPoint (nullptr, pointer + juce::Point<int> (3, 2)).toFloat());
    EXPECT_NE (tips.getWindow(), nullptr);   // a real move still brings it

    window.removeFromDesktop();
    RepaintPacer::uninstall();
}

TEST (IdleWindow, TheMouseInAWindowReachesThePacerAndTheTooltipsWithoutTheDesktopTimer)
{
    {
        juce::TextEditor plain;   // the framework's editor listens to the whole desktop
        EXPECT_TRUE (desktopMouseTimerRuns());
    }
    EXPECT_FALSE (desktopMouseTimerRuns());

    RepaintPacer::install();
    auto* pacer = RepaintPacer::getInstance();
    pacer->setQuietPeriod (60);
    HoverTooltips tips (700);
    tips.setQuietPeriod (60);

    juce::Component window, child;
    QuietTextEditor editor;
    window.setBounds (10, 10, 200, 100);
    window.addAndMakeVisible (child);
    window.addAndMakeVisible (editor);
    child.setBounds (5, 5, 40, 40);
    editor.setBounds (50, 5, 100, 40);
    window.addToDesktop (0);
    window.setVisible (true);

    runFor (300);
    EXPECT_FALSE (desktopMouseTimerRuns());
    EXPECT_FALSE (pacer->isPacing());
    EXPECT_EQ (tips.getWindow(), nullptr);

    moveMouseTo (window, { 20.0f, 20.0f });   // over the child
    EXPECT_TRUE (pacer->isPacing());
    EXPECT_NE (tips.getWindow(), nullptr);

    runFor (300);
    EXPECT_FALSE (pacer->isPacing());
    EXPECT_EQ (tips.getWindow(), nullptr);

    // a window that shows or hides sends a move where nothing moved: no use of the mouse
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
    runFor (20);
    EXPECT_FALSE (pacer->isPacing());
    EXPECT_EQ (tips.getWindow(), nullptr);

    moveMouseTo (window, { 80.0f, 20.0f });   // over the editor
    EXPECT_TRUE (pacer->isPacing());
    EXPECT_NE (tips.getWindow(), nullptr);     // which listens to the desktop while it exists

    runFor (300);
    EXPECT_EQ (tips.getWindow(), nullptr);
    EXPECT_FALSE (desktopMouseTimerRuns());

    window.removeFromDesktop();
    RepaintPacer::uninstall();
}

TEST (HoverTooltips, TheWindowStaysWhileItShowsATipUnderTheRestingMouse)
{
    RepaintPacer::install();
    HoverTooltips tips (50);
    tips.setQuietPeriod (300);

    juce::Component window;
    juce::TextButton control ("control");
    control.setTooltip ("What the control does");
    window.addAndMakeVisible (control);
    window.setBounds (100, 100, 200, 100);
    control.setBounds (20, 20, 100, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    // tips come only while the program has the focus
    ASSERT_TRUE (pumpUntil ([&] {
        window.toFront (true);
        return juce::Process::isForegroundProcess();
    }, 120000));
    runFor (300);   // the pacer hooks the window

    moveMouseTo (window, { 40.0f, 30.0f });   // onto the control, then the mouse rests
    ASSERT_TRUE (pumpUntil ([&] { return tips.getWindow() != nullptr && tips.getWindow()->isVisible(); }, 120000));
    // read for longer than the quiet period: the tip stays
    EXPECT_FALSE (pumpUntil ([&] { return tips.getWindow() == nullptr; }, 1500)) << "the tip went while the mouse rested on it";

    moveMouseTo (window, { 180.0f, 80.0f });  // off the control: the tip goes, then the window after its quiet period
    EXPECT_TRUE (pumpUntil ([&] { return tips.getWindow() == nullptr; }, 120000));

    window.removeFromDesktop();
    RepaintPacer::uninstall();
}
