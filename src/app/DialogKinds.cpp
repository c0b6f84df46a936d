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
