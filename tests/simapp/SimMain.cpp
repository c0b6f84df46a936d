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

// Reports the window (its content size and visibility) and presses its close
// button as a user would. Whatever is open is closed first: a dialog, even one
// that came up while the window was still being built, is dismissed, and the
// step runs again a moment later; so is a refused quit.
class CloseScript : public juce::Timer
{
public:
    void timerCallback() override
    {
        stopTimer();
        auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());

        if (auto* modal = juce::ModalComponentManager::getInstance(); modal->getNumModalComponents() > 0)
        {
            modal->cancelAllModalComponents();
            startTimer (200);
            return;
        }

        if (app == nullptr || app->mainWindow == nullptr)
        {
            std::cerr << "no main window\n";
            if (auto* instance = juce::JUCEApplicationBase::getInstance())
                instance->setApplicationReturnValue (1);
            juce::JUCEApplicationBase::quit();
            return;
        }

        auto& window = *app->mainWindow;
        if (! reported)
        {
            reported = true;
            const auto* content = window.getContentComponent();
            const bool sizeOk = content != nullptr && content->getWidth() == 1230 && content->getHeight() == 731;
            std::cout << "window \"" << window.getName() << "\" visible " << window.isVisible() << ", content "
                      << (content != nullptr ? content->getWidth() : 0) << " x "
                      << (content != nullptr ? content->getHeight() : 0) << std::endl;
            if (! sizeOk || ! window.isVisible())
                app->setApplicationReturnValue (1);
        }

        window.closeButtonPressed();
        startTimer (200);   // runs again only if the quit was refused
    }

private:
    bool reported = false;
};

// The program's application object, with the scripted close armed before the
// window is built (a dialog may block the building itself) and freed at the end.
class SimApplication : public Application
{
public:
    void initialise (const juce::String& commandLine) override
    {
        if (closeAfterMs >= 0)
        {
            closeScript = std::make_unique<CloseScript>();
            closeScript->startTimer (juce::jmax (1, closeAfterMs));
        }
        Application::initialise (commandLine);
    }

    void shutdown() override
    {
        closeScript.reset();
        Application::shutdown();
    }

private:
    std::unique_ptr<CloseScript> closeScript;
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
