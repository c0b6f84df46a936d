#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A dialog that Escape and the window's close button end as its own way out
// does (its "OK" or "Cancel"), instead of leaving the modal state with the
// window still on the screen.
class ClosedLikeItsButton : public juce::AlertWindow
{
public:
    ClosedLikeItsButton (const juce::String& title, const juce::String& text, std::function<void()> closeAction);

    // The window that clicks the given button (when it still exists).
    static std::unique_ptr<juce::AlertWindow> clicking (const juce::String& title, juce::Button& wayOut);

    bool keyPressed (const juce::KeyPress& key) override;
    void userTriedToCloseWindow() override;

protected:
    void closeIfModal();

private:
    std::function<void()> close;
};
