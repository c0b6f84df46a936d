// The whole program against the simulated pedal: a test-only build, never
// installed. It starts exactly as the program does, with the simulated HID
// devices in place of the operating system's.
//
//   DaRidoraSim                    a pedal in application mode
//   DaRidoraSim --no-pedal         no pedal attached
//   DaRidoraSim --bootloader       a pedal waiting in its bootloader
//   DaRidoraSim --firmware 1.2.9   the pedal's firmware version
//   --firmware-package DIR         writes a firmware package for the simulated pedal,
//                                  DIR/QZ_firmware_v1.6.2.fdt, for a firmware update to try
//   DaRidoraSim --close-after MS   after MS ms: print the content size, close every
//                                  open dialog and press the window's close button
//   DaRidoraSim --edit-script MS   after MS ms: turn knobs on the pedal (DSP-Y wet 77,
//                                  DSP-X algorithm Ethereal Hall); 2 s later move the
//                                  editor's wet slider to 25; print what each side shows;
//                                  2 s later swap the engines on the pedal
//   DaRidoraSim --scripted-run     every user workflow in turn, each checked; exit code 1
//                                  on a failed check, a protocol violation or a run that
//                                  ended before its last step (the quit). It works in
//                                  $HOME/scripted-run, made afresh
//   --screenshots DIR              with --scripted-run: one PNG per workflow's main moment
//   DaRidoraSim --window-check DIR the window on its screen checked while a script shrinks
//                                  it (tests/simapp/window-on-screens.sh); ends when DIR/stop appears
#include "app/Application.h"
#include "app/MainComponent.h"
#include "editor/QZ_parameters.h"
#include "link/FirmwarePackageBuilder.h"
#include "sim/SimHidInterface.h"
#include "simapp/EndToEndScript.h"
#include "simapp/QuitWake.h"
#include "simapp/WindowCheck.h"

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
        // the close may come inside one of the scripted run's own waits
        wake.keepLoopTurningIfQuitting();
        if (! wake.quitting())
            startTimer (200);   // runs again: the quit was refused
    }

private:
    bool reported = false;
    QuitWake wake;
};

// Edits in both directions: on the simulated pedal first, then in the editor.
class EditScript : public juce::Timer
{
public:
    explicit EditScript (std::shared_ptr<SimPedal> p) : pedal (std::move (p)) {}

    void timerCallback() override
    {
        auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
        auto* main = app != nullptr && app->mainWindow != nullptr
                         ? app->mainWindow->getMainComponent() : nullptr;
        if (main == nullptr || pedal == nullptr)
        {
            stopTimer();
            return;
        }
        auto& editor = *main->parametersPanel;
        if (step == 0)
        {
            std::cout << "pedal: DSP-Y wet knob to 77, DSP-X algorithm Ethereal Hall" << std::endl;
            pedal->editOnPedal (9, 0, 77);
            pedal->editOnPedal (0, 32);
            startTimer (2000);
        }
        else if (step == 1)
        {
            std::cout << "editor: DSP-Y wet " << (int) main->params.Wet_Y << ", DSP-X algorithm "
                      << (int) main->params.algoId_X << ", shown " << (editor.showDspX ? "X" : "Y") << std::endl;
            editor.wetSlider->setValue (25, juce::sendNotificationSync);
            auto l = pedal->lock();
            std::cout << "editor: DSP-X wet slider to 25; pedal edit buffer DSP-X wet " << (int) pedal->editBuffer[18]
                      << ", equal to the editor's record "
                      << (std::memcmp (pedal->editBuffer.data(), &main->params, 96) == 0) << std::endl;
        }
        else if (step == 2)
        {
            std::cout << "pedal: DSP-X and DSP-Y swapped" << std::endl;
            pedal->editOnPedal (20);
        }
        else
        {
            stopTimer();
        }
        ++step;
    }

private:
    std::shared_ptr<SimPedal> pedal;
    int step = 0;
};

int editScriptAfterMs = -1;
std::shared_ptr<SimPedal> scriptedPedal;
bool scriptedRun = false;
juce::File screenshotFolder;
juce::File windowCheckFolder;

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
        if (scriptedRun)
        {
            endToEnd = std::make_unique<EndToEndScript> (scriptedPedal, screenshotFolder);
            makeContent = [this] { return std::make_unique<MainComponent> (endToEnd->windowSeams()); };
        }
        // the window's places followed from before it exists
        if (windowCheckFolder != juce::File())
        {
            windowCheck = std::make_unique<WindowCheck> (windowCheckFolder);
            windowCheck->watchPlaces();
        }
        Application::initialise (commandLine);
        if (endToEnd != nullptr)
            endToEnd->start();
        if (windowCheck != nullptr)
            windowCheck->start();
        if (editScriptAfterMs >= 0)
        {
            editScript = std::make_unique<EditScript> (scriptedPedal);
            editScript->startTimer (juce::jmax (1, editScriptAfterMs));
        }
    }

    void shutdown() override
    {
        closeScript.reset();
        editScript.reset();
        windowCheck.reset();
        Application::shutdown();
        // a run that ended early (a quit, a crash of the script's order) or with a failed step fails
        if (endToEnd != nullptr && ! endToEnd->reportVerdict())
            setApplicationReturnValue (1);
        endToEnd.reset();
    }

private:
    std::unique_ptr<CloseScript> closeScript;
    std::unique_ptr<EditScript> editScript;
    std::unique_ptr<EndToEndScript> endToEnd;
    std::unique_ptr<WindowCheck> windowCheck;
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
        else if (std::strcmp (argv[i], "--firmware-package") == 0 && hasValue)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]).getChildFile ("QZ_firmware_v1.6.2.fdt");
            file.getParentDirectory().createDirectory();
            FirmwarePackageBuilder().write (file.getFullPathName().toStdString());
            std::cout << "firmware package written: " << file.getFullPathName() << std::endl;
        }
        else if (std::strcmp (argv[i], "--close-after") == 0 && hasValue)
            closeAfterMs = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--edit-script") == 0 && hasValue)
        {
            editScriptAfterMs = std::atoi (argv[++i]);
            scriptedPedal = pedal;
        }
        else if (std::strcmp (argv[i], "--scripted-run") == 0)
        {
            scriptedRun = true;
            scriptedPedal = pedal;
        }
        else if (std::strcmp (argv[i], "--window-check") == 0 && hasValue)
            windowCheckFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (std::strcmp (argv[i], "--screenshots") == 0 && hasValue)
            screenshotFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
    }

    if (scriptedRun)
    {
        if (scriptedPedal == nullptr)
        {
            std::cerr << "--scripted-run needs a pedal in application mode\n";
            return 2;
        }
        // a fresh home of the run's own: the library, backups and downloads start empty
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scripted-run");
        home.deleteRecursively();
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new SimApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
