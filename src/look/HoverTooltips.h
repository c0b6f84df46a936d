#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The program's tooltip window, there only while the mouse is in use.
//
// The framework's tooltip window looks at the mouse eight times a second for
// as long as it exists. This one is made at the first mouse event in any of
// the program's windows and goes again when the mouse has been still (or away)
// for ten seconds with no tip on the screen, so an idle program is not woken
// for it (a tip under the resting mouse stays while it shows). It hears the mouse
// in the windows the repaint pacer hooks.
class HoverTooltips : private juce::MouseListener,
                      private juce::Timer
{
public:
    static constexpr int defaultQuietPeriodMs = 10000;

    explicit HoverTooltips (int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    // Used by the tooltip window from now on (nullptr: the default).
    void setLookAndFeel (juce::LookAndFeel* lookAndFeel);

    // The window while it exists.
    juce::TooltipWindow* getWindow() const { return window.get(); }

    // What a mouse event does: makes the window if needed.
    void mouseWasUsed();

    // How long the mouse must rest before the window goes.
    void setQuietPeriod (int milliseconds) { quietPeriodMs = milliseconds; }

    // The clock the rest is measured with (milliseconds; the system's by default).
    void setClock (std::function<juce::uint32()> milliseconds) { clock = std::move (milliseconds); }

private:
    // The framework sends a move where nothing moved whenever a window shows or
    // hides (the tooltip's own among them), and an enter where the pointer
    // rests when a window shows under it: only a real move counts as use.
    void mouseMove (const juce::MouseEvent& e) override { mouseMovedTo (e.getScreenPosition()); }
    void mouseEnter (const juce::MouseEvent& e) override { mouseMovedTo (e.getScreenPosition()); }
    void mouseMovedTo (juce::Point<int> screenPosition);
    void mouseDown (const juce::MouseEvent&) override { mouseWasUsed(); }
    void mouseDrag (const juce::MouseEvent&) override { mouseWasUsed(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { mouseWasUsed(); }
    void timerCallback() override;

    const int delayMs;
    juce::LookAndFeel* theme = nullptr;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastUse = 0;
    std::optional<juce::Point<int>> lastPosition;
    int quietPeriodMs = defaultQuietPeriodMs;
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltips)
};
