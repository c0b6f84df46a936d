#pragma once

// Drives every user workflow of the real window against the simulated pedal,
// one step after another, and checks each step's outcome. Modal dialogs are
// answered by pressing their own buttons; the file choosers, the browser, the
// documents and the internet are answered through the program's seams.

#include "app/MainComponent.h"
#include "sim/SimPedal.h"
#include "simapp/QuitWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IdleWakes;
class LoopbackHttpServer;

class EndToEndScript : private juce::Timer
{
public:
    /** screenshots: a folder for one PNG per workflow's main moment; an invalid File takes none. */
    EndToEndScript (std::shared_ptr<SimPedal> pedal, juce::File screenshots);
    ~EndToEndScript() override;

    /** The seams the window is built with: the update server on 127.0.0.1, the browser and documents recorded. */
    MainComponent::Seams windowSeams();

    /** Starts the steps once the window stands. */
    void start();

    /** Failed checks and the pedal's protocol violations. */
    int failures() const { return failureCount; }

    /** Whether every step ran, the last one (the quit) included, and none failed.
        However the program ends, it ends with this verdict: a run that ended
        before its last step, or with a failed one, failed. */
    bool passed() const;
    /** Prints the verdict ("scripted run passed" or "scripted run FAILED ..."). */
    bool reportVerdict() const;

private:
    struct Step
    {
        std::string name;
        std::function<void()> act;                   // posted to the message loop: it may run a modal loop
        std::vector<std::string> answers;            // buttons pressed, in order, on the dialogs that come up
        std::function<bool()> done;                  // polled until true (and no dialog is open)
        std::function<std::string()> check;          // empty text: passed
        std::string screenshot;                      // taken of the first dialog, or of the window when done
        // how long the step may take: far above what a loaded two-core machine needs
        int timeoutMs = 60000;
        std::function<void (juce::AlertWindow& dialog)> onDialog;  // fills the first dialog in before its answer
        bool pressOkOnOthers = true;                 // further boxes get "OK"
    };

    void timerCallback() override;
    void addSteps();
    bool answerDialog (Step& step);
    void finishStep (Step& step, const std::string& failure);
    void shoot (const std::string& name);
    // Keeps two pictures of a failed comparison (the screen's and the window's) beside the screenshots.
    void keepPictures (const std::string& name, const juce::Image& screen, const juce::Image& drawn);
    // Runs the message loop for a while with this script's own ticks held.
    void runLoopWithTicksHeld (int ms);
    MainComponent* main() const;
    std::string violations() const;

    std::shared_ptr<SimPedal> pedal;
    juce::File screenshotFolder;
    std::unique_ptr<LoopbackHttpServer> server;
    // the count of the idle program's wakes after every workflow, and what it found
    std::unique_ptr<IdleWakes> idleWakes;
    std::optional<juce::StringArray> idleFailures;
    std::vector<Step> steps;
    size_t current = 0;
    bool started = false;
    juce::int64 stepStart = 0;
    size_t answered = 0;
    bool shotTaken = false;
    bool dialogPrepared = false;
    juce::uint32 lastPress = 0;
    /** Tells when the button the script pressed has taken its click (a press is a posted message),
        and when the click has gone by (a message posted after it has come): a button not enabled as
        its click came lets it go untaken. */
    struct PressWatch : juce::Button::Listener
    {
        bool clicked = false;
        bool countedAnswer = false;   // the press was one of the step's answers
        std::shared_ptr<bool> goneBy = std::make_shared<bool> (false);
        void buttonClicked (juce::Button*) override { clicked = true; }
    };
    PressWatch pressWatch;
    juce::Component::SafePointer<juce::Button> pressedButton;
    /** Whether the last press has been taken (or its button is gone); ends the watch then. A click
        that went by untaken is forgotten: its button is pressed again once it takes clicks. */
    bool pressTaken();
    std::string reportedViolations;
    int failureCount = 0;
    QuitWake quitWake;   // the last step's quit may be taken inside a loop run from within an event
    std::vector<std::string> failureLines;   // repeated in the verdict, the part of the output a log's tail keeps
    juce::StringArray openedPages;
    juce::StringArray openedDocuments;
    juce::File importSource;
    juce::File firmwarePackage;
    int freeCC = -1;

    // what earlier steps leave for later ones
    std::vector<uint8_t> bankBefore;
    std::vector<uint8_t> bankAtBackup;
    std::array<uint8_t, 25> settingsBefore {};
    std::array<uint8_t, 128> mapBefore {};
    int libraryFilesBefore = 0;
};
