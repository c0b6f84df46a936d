/*
 * An alert window that leads Escape and its close button to one stored action, which has to end
 * the modal state itself.
 */
#include "look/ClosedLikeItsButton.h"

ClosedLikeItsButton::ClosedLikeItsButton (const juce::String& title, const juce::String& text, std::function<void()> closeAction)
    : juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon), close (std::move (closeAction))
{
    setEscapeKeyCancels (false);
}

std::unique_ptr<juce::AlertWindow> ClosedLikeItsButton::clicking (const juce::String& title, juce::Button& wayOut)
{
    // The safe pointer turns null when the button is deleted first; triggerClick posts the click,
    // so its handlers run after this key or close event.
    return std::make_unique<ClosedLikeItsButton> (title, juce::String(), [b = juce::Component::SafePointer<juce::Button> (&wayOut)] {
        if (b != nullptr)
            b->triggerClick();
    });
}

bool ClosedLikeItsButton::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return juce::AlertWindow::keyPressed (key);
    closeIfModal();
    return true;
}

void ClosedLikeItsButton::userTriedToCloseWindow()
{
    closeIfModal();
}

void ClosedLikeItsButton::closeIfModal()
{
    // False also accepts a window that is modal beneath another one.
    if (isCurrentlyModal (false) && close)
        close();
}
