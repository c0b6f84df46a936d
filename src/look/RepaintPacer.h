#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

// Paints the program's windows without a frame timer that never sleeps.
//
// On Linux every native window has its own frame timer that ticks at the
// display's refresh rate (100 Hz where none is reported) for as long as the
// window exists, and only then paints what was marked for repainting. Once
// installed, the pacer slows those timers to one tick a second and takes over
// their work: while anything happens (a repaint asked for in a window, the
// mouse, a change of focus, an open modal box) it paints the marked areas of
// every window every 10 ms, and it sleeps again two seconds after the last
// change. What a window of the program leaves when it is hidden, closed or
// moved (a menu, a dialog, a bubble) is painted again in the windows under it
// at the next frame, asleep or not. It hears the mouse through listeners on
// the windows it hooks, not through a global mouse listener. An idle program
// then wakes a few times a second instead of a few hundred.
class RepaintPacer : private juce::Timer,
                     private juce::MouseListener,
                     private juce::FocusChangeListener
{
public:
    static constexpr int framePeriodMs = 10;
    static constexpr int defaultQuietPeriodMs = 2000;
    static constexpr double idleFrameRateHz = 1.0;

    // Message thread, before the first window is put on the desktop.
    static void install();
    // Message thread, after the last window has gone: the displays get their own rates back.
    static void uninstall();
    // Message thread, right after the framework read the displays again (a
    // screen or a panel changed): that brought each display's own rate back,
    // and a window moved or resized from then on would restart its frame timer
    // at it (100 Hz where none is reported) for good. One tick a second again.
    static void slowDisplays();
    static RepaintPacer* getInstance();

    // Something changed: paint at the full rate until the program is quiet again.
    void noteActivity();
    bool isPacing() const { return isTimerRunning(); }
    // How long after the last change the pacing goes on.
    void setQuietPeriod (int milliseconds) { quietPeriodMs = milliseconds; }

    // Hooks the windows on the desktop that are not hooked yet (the pacer does it itself while pacing).
    void hookDesktopWindows();

    // A listener that hears the mouse in every window the pacer hooks, nested
    // components included. A global mouse listener would keep the desktop's
    // mouse timer ticking ten times a second for as long as it is registered.
    static void addWindowMouseListener (juce::MouseListener* listener);
    static void removeWindowMouseListener (juce::MouseListener* listener);
    // Marks the screen area in every window on the desktop but the one leaving
    // it, to be painted at the next frame. The windows the pacer hooks call it
    // for the area they leave when they are hidden, closed, moved or shrunk.
    static void repaintUncoveredArea (juce::Rectangle<int> screenArea, const juce::Component* leaving = nullptr);
    // Paints whatever was marked in any window now.
    static void paintPendingAreas();

    ~RepaintPacer() override;

private:
    RepaintPacer();

    void timerCallback() override;
    // a move where nothing moved (sent when a window shows or hides) is no activity
    void mouseMove (const juce::MouseEvent& e) override
    {
        if (std::exchange (lastMousePosition, e.getScreenPosition()) != e.getScreenPosition())
            noteActivity();
    }
    void mouseDown (const juce::MouseEvent&) override { noteActivity(); }
    void mouseDrag (const juce::MouseEvent&) override { noteActivity(); }
    void mouseUp (const juce::MouseEvent&) override { noteActivity(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { noteActivity(); }
    void globalFocusChanged (juce::Component*) override { noteActivity(); }

    juce::uint32 lastActivity = 0;
    std::optional<juce::Point<int>> lastMousePosition;
    int quietPeriodMs = defaultQuietPeriodMs;
    std::vector<std::optional<double>> displayRates;   // as the displays gave them when last read

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintPacer)
};
