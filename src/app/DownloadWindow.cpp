#include "app/DownloadWindow.h"

DownloadWindow::DownloadWindow (juce::Component& bodyToHost)
    : juce::AlertWindow (title, juce::String(), juce::MessageBoxIconType::NoIcon),
      body (&bodyToHost),
      bodyParent (bodyToHost.getParentComponent()),
      bodyBounds (bodyToHost.getBounds()),
      bodyWasVisible (bodyToHost.isVisible())
{
    if (bodyParent != nullptr)
        bodyIndex = bodyParent->getIndexOfChildComponent (&bodyToHost);
    bodyToHost.setSize (bodyWidth, bodyHeight);
    bodyToHost.setVisible (true);
    addCustomComponent (&bodyToHost);
    lent = true;
}

DownloadWindow::~DownloadWindow()
{
    giveBodyBack();
}

DownloadWindow& DownloadWindow::open (std::unique_ptr<juce::AlertWindow>& holder, juce::Component& body)
{
    holder.reset();   // the old window gives the body back first
    auto window = std::make_unique<DownloadWindow> (body);
    auto& shown = *window;
    holder = std::move (window);
    shown.enterModalState (true, nullptr, false);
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
    for (int i = getNumCustomComponents(); --i >= 0;)
        if (getCustomComponent (i) == body.getComponent())
            removeCustomComponent (i);
    if (body->getParentComponent() == this)
        removeChildComponent (body);
    if (bodyParent != nullptr)
        bodyParent->addChildComponent (*body, bodyIndex);
    body->setBounds (bodyBounds);
    body->setVisible (bodyWasVisible);
}
