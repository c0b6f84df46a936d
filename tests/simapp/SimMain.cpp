// The whole program against the simulated pedal: a test-only build, never
// installed. It starts exactly as the program does, with the simulated HID
// devices in place of the operating system's.
//
//   DaRidoraSim                    a pedal in application mode
//   DaRidoraSim --no-pedal         no pedal attached
//   DaRidoraSim --bootloader       a pedal waiting in its bootloader
//   DaRidoraSim --firmware 1.2.9   the pedal's firmware version
//   DaRidoraSim --close-after MS   after MS ms: print the content size, close every
//                                  open dialog and press the window's close button
#include "app/Application.h"
#include "sim/SimHidInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
int closeAfterMs = -1;

// Closes every open dialog, then presses the close button as a user would
// (again later if a dialog came up meanwhile and the quit was refused).
void pressCloseButton()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::MessageManager::callAsync ([] {
        auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
        if (app == nullptr || app->mainWindow == nullptr)
            return;
        if (app->mainWindow->isCurrentlyBlockedByAnotherModalComponent())
            juce::Timer::callAfterDelay (200, pressCloseButton);
        else
            app->mainWindow->closeButtonPressed();
    });
}

// Reports the window, then closes it.
void closeMainWindow()
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    if (app == nullptr || app->mainWindow == nullptr)
    {
        std::cerr << "no main window\n";
        if (auto* instance = juce::JUCEApplicationBase::getInstance())
            instance->setApplicationReturnValue (1);
        juce::JUCEApplicationBase::quit();
        return;
    }

    auto& window = *app->mainWindow;
    const auto* content = window.getContentComponent();
    const bool sizeOk = content != nullptr && content->getWidth() == 1230 && content->getHeight() == 731;
    std::cout << "window \"" << window.getName() << "\" visible " << window.isVisible() << ", content "
              << (content != nullptr ? content->getWidth() : 0) << " x " << (content != nullptr ? content->getHeight() : 0)
              << std::endl;
    if (! sizeOk || ! window.isVisible())
        app->setApplicationReturnValue (1);

    pressCloseButton();
}
// The program's application object, with the scripted close started once the window is up.
class SimApplication : public Application
{
public:
    void initialise (const juce::String& commandLine) override
    {
        Application::initialise (commandLine);
        if (closeAfterMs >= 0)
            juce::Timer::callAfterDelay (closeAfterMs, closeMainWindow);
    }
};
} // namespace

int main (int argc, char* argv[])
{
    auto sim = SimHidInterface::installAsDefault();

    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        auto pedal = sim->pedalPtr(); // none after --no-pedal
        if (std::strcmp (argv[i], "--no-pedal") == 0)
            sim->removeAllPedals();
        else if (std::strcmp (argv[i], "--bootloader") == 0 && pedal != nullptr)
            pedal->setMode (SimMode::bootloader);
        else if (std::strcmp (argv[i], "--firmware") == 0 && hasValue)
        {
            int major = 0, minor = 0, patch = 0;
            if (std::sscanf (argv[++i], "%d.%d.%d", &major, &minor, &patch) != 3)
            {
                std::cerr << "--firmware wants MAJOR.MINOR.PATCH\n";
                return 2;
            }
            if (pedal != nullptr)
            {
                pedal->firmwareMajor = major;
                pedal->firmwareMinor = minor;
                pedal->firmwarePatch = patch;
            }
        }
        else if (std::strcmp (argv[i], "--close-after") == 0 && hasValue)
            closeAfterMs = std::atoi (argv[++i]);
    }

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new SimApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
