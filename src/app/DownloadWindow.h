#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Firmware Download" window: an alert window without icon that hosts the
// given body (the pedal link's strip with its progress bar) while the newest
// firmware package downloads. It runs modal without blocking; the status
// timer closes it when the download ends. The body is lent: closing or
// deleting the window gives it back to its parent at its old bounds.
class DownloadWindow : public juce::AlertWindow
{
public:
    static constexpr const char* title = "Firmware Download";
    static constexpr int bodyWidth = 360, bodyHeight = 34;   // the bar (20) and a margin below it

    explicit DownloadWindow (juce::Component& body);
    ~DownloadWindow() override;

    // A new window in the holder (the one held before is deleted), shown modal
    // without blocking: takes focus, no callback, not deleted when dismissed.
    static DownloadWindow& open (std::unique_ptr<juce::AlertWindow>& holder, juce::Component& body);

    // Leaves the modal state with 0, hides, and gives the body back.
    void close();
    // The same on whatever the holder has (nothing when it is empty).
    static void close (juce::AlertWindow* window);

private:
    void giveBodyBack();

    juce::Component::SafePointer<juce::Component> body;
    juce::Component::SafePointer<juce::Component> bodyParent;
    juce::Rectangle<int> bodyBounds;
    int bodyIndex = -1;   // its place among the parent's children
    bool bodyWasVisible = false;
    bool lent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadWindow)
};
