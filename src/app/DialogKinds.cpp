#include "app/DialogKinds.h"

#include "app/QZ_promptBase.h"

std::unique_ptr<juce::AlertWindow> DialogKinds::plain()
{
    return titled ("DA Ridora");
}

std::unique_ptr<juce::AlertWindow> DialogKinds::titled (const juce::String& title)
{
    return std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon);
}

namespace
{
class CancelledByButton : public juce::AlertWindow
{
public:
    CancelledByButton (const juce::String& title, juce::Button& b)
        : juce::AlertWindow (title, juce::String(), juce::MessageBoxIconType::NoIcon), cancel (&b)
    {
        setEscapeKeyCancels (false);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! key.isKeyCode (juce::KeyPress::escapeKey))
            return juce::AlertWindow::keyPressed (key);
        clickCancel();
        return true;
    }

    void userTriedToCloseWindow() override { clickCancel(); }

private:
    juce::Component::SafePointer<juce::Button> cancel;

    void clickCancel()
    {
        if (isCurrentlyModal (false) && cancel != nullptr)
            cancel->triggerClick();
    }
};
} // namespace

std::unique_ptr<juce::AlertWindow> DialogKinds::cancelledBy (const juce::String& title, juce::Button& cancel)
{
    return std::make_unique<CancelledByButton> (title, cancel);
}

std::unique_ptr<juce::AlertWindow> DialogKinds::retrieveData()
{
    return std::make_unique<juce::AlertWindow> ("DA Ridora", retrieveDataText, juce::MessageBoxIconType::NoIcon);
}

juce::String DialogKinds::legalNotice()
{
    return juce::String::fromUTF8 ("\xc2\xa9 2026 Quenbridge");
}

juce::String DialogKinds::aboutText()
{
    return "Quenbridge - DA Ridora for Linux\n"
           + juce::String ("DA Ridora 1.5.3") + "\n"
           + legalNotice() + ". All rights reserved.\n"
           + "Support: \">Report a problem\" in the menu.";
}

std::unique_ptr<juce::AlertWindow> DialogKinds::about (QZ_promptBase& body)
{
    auto window = std::make_unique<juce::AlertWindow> ("About", aboutText(), juce::MessageBoxIconType::NoIcon);
    window->addCustomComponent (&body);
    return window;
}

void DialogKinds::prepareBlocking (juce::AlertWindow& window, juce::Component* centreOn, int width, int height)
{
    if (centreOn != nullptr)
        window.centreAroundComponent (centreOn, width, height);
    window.addToDesktop();
}

void DialogKinds::showHosting (juce::AlertWindow& window, juce::Component& panel)
{
    window.addCustomComponent (&panel);
    window.enterModalState (true, nullptr, false);
}

void DialogKinds::close (juce::AlertWindow& window)
{
    window.exitModalState (0);
    window.setVisible (false);
}
