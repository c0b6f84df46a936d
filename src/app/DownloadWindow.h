#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The firmware windows: an alert window without icon that hosts the given
// body (the pedal link's strip with its progress bar) while the newest
// firmware package downloads ("Firmware Download") or while the pedal is
// flashed ("Firmware Update"). It runs modal without blocking, and only the
// status timer ends it: Escape, Return and the window's close button do
// nothing. The download window has a "Cancel" button that calls onCancel
// (the download then ends as a failed one, and the timer closes the window).
// The body is lent: closing or deleting the window gives it back to its
// parent at its old bounds.
class DownloadWindow : public juce::AlertWindow
{
public:
    static constexpr const char* title = "Firmware Download";
    static constexpr const char* updateTitle = "Firmware Update";
    static constexpr const char* cancelText = "Cancel";
    static constexpr int bodyWidth = 360, bodyHeight = 34;   // the bar (20) and a margin below it

    // No cancel action: no "Cancel" button.
    DownloadWindow (juce::Component& body, const juce::String& windowTitle = title, std::function<void()> onCancel = {});
    ~DownloadWindow() override;

    // A new window in the holder (the one held before is deleted), shown modal
    // without blocking: takes focus, no callback, not deleted when dismissed.
    static DownloadWindow& open (std::unique_ptr<juce::AlertWindow>& holder, juce::Component& body,
                                 const juce::String& windowTitle = title, std::function<void()> onCancel = {});

    bool keyPressed (const juce::KeyPress& key) override;
    void userTriedToCloseWindow() override;

    // The "Cancel" button; nullptr on a window without one.
    juce::Button* cancelButton() const { return cancel; }

    // Leaves the modal state with 0, hides, and gives the body back.
    void close();
    // The same on whatever the holder has (nothing when it is empty).
    static void close (juce::AlertWindow* window);

private:
    void giveBodyBack();

    juce::Button* cancel = nullptr;
    juce::Component::SafePointer<juce::Component> body;
    juce::Component::SafePointer<juce::Component> bodyParent;
    juce::Rectangle<int> bodyBounds;
    int bodyIndex = -1;   // its place among the parent's children
    bool bodyWasVisible = false;
    bool lent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadWindow)
};
