/*
 * Lends a component to a modal alert window and later puts it back where it was. The constructor
 * records the body's parent, child index, bounds and visibility before it changes them, and
 * giveBodyBack restores them from these records. Both close and the destructor go through
 * giveBodyBack, and the lent flag turns a second call into nothing. The Cancel button, Escape and
 * Return leave the modal state alone.
 */
#include "app/DownloadWindow.h"

#include "look/DialogWindows.h"

DownloadWindow::DownloadWindow (juce::Component& bodyToHost, const juce::String& windowTitle, std::function<void()> onCancel)
    : juce::AlertWindow (windowTitle, juce::String(), juce::MessageBoxIconType::NoIcon),
      body (&bodyToHost),
      bodyParent (bodyToHost.getParentComponent()),
      bodyBounds (bodyToHost.getBounds()),
      bodyWasVisible (bodyToHost.isVisible())
{
    // Read before addCustomComponent moves the body into this window. Without a parent the index
    // stays -1.
    if (bodyParent != nullptr)
        bodyIndex = bodyParent->getIndexOfChildComponent (&bodyToHost);
    bodyToHost.setSize (bodyWidth, bodyHeight);
    bodyToHost.setVisible (true);
    addCustomComponent (&bodyToHost);
    lent = true;

    setEscapeKeyCancels (false);
    if (onCancel)
    {
        addButton (cancelText, 0);
        // the button asks for the end; it does not end the modal state itself
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == cancelText)
                cancel = button;
        jassert (cancel != nullptr);
        // Replacing onClick drops the handler AlertWindow gave the button, which would dismiss the
        // window at once.
        if (cancel != nullptr)
            cancel->onClick = [this, onCancel] {
                cancel->setEnabled (false);   // once is enough
                onCancel();
            };
    }
}

bool DownloadWindow::keyPressed (const juce::KeyPress& key)
{
    // neither key may end the window: only the status timer does
    if (key.isKeyCode (juce::KeyPress::escapeKey) || key.isKeyCode (juce::KeyPress::returnKey))
        return true;
    return juce::AlertWindow::keyPressed (key);
}

void DownloadWindow::userTriedToCloseWindow()
{
    // the close button does nothing either
}

DownloadWindow::~DownloadWindow()
{
    giveBodyBack();
}

DownloadWindow& DownloadWindow::open (std::unique_ptr<juce::AlertWindow>& holder, juce::Component& body,
                                     const juce::String& windowTitle, std::function<void()> onCancel)
{
    // Made before this reset, the new window would record the old one as the body's parent, and
    // the lent size as its bounds.
    holder.reset();   // the old window gives the body back first
    auto window = std::make_unique<DownloadWindow> (body, windowTitle, std::move (onCancel));
    auto& shown = *window;
    holder = std::move (window);
    DialogWindows::enterModal (shown);
    return shown;
}

void DownloadWindow::close()
{
    exitModalState (0);
    setVisible (false);
    giveBodyBack();
}

void DownloadWindow::close (juce::AlertWindow* window)
{
    if (auto* download = dynamic_cast<DownloadWindow*> (window))
        download->close();
    else if (window != nullptr)
    {
        window->exitModalState (0);
        window->setVisible (false);
    }
}

void DownloadWindow::giveBodyBack()
{
    if (! lent)
        return;
    lent = false;

    if (body == nullptr)
        return;
    // Counts down because a removal shifts the entries behind it.
    for (int i = getNumCustomComponents(); --i >= 0;)
        if (getCustomComponent (i) == body.getComponent())
            removeCustomComponent (i);
    if (body->getParentComponent() == this)
        removeChildComponent (body);
    // A parent deleted in the meantime reads as null here; the body then only gets its bounds and
    // visibility back.
    if (bodyParent != nullptr)
        bodyParent->addChildComponent (*body, bodyIndex);
    body->setBounds (bodyBounds);
    body->setVisible (bodyWasVisible);
}
