#pragma once

// A host for the workflows without the main window: its own link (to whatever
// pedal the default HID interface offers), pool and record, the clock fixed at
// 09:05:03, and every log line, box, dialog and call on the window recorded.
// The program thread's job runs when the test says (runProgramJob), on the
// test's thread; the status timer ticks when the test says (timer.tick()).
#include "app/DownloadJobs.h"
#include "app/ProgramJobs.h"
#include "app/StatusTimer.h"
#include "app/WorkerPool.h"
#include "app/WorkflowHost.h"
#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"
#include "link/PedalInfo_t.h"
#include "link/QZ_updatePanel.h"
#include "link/QZ_usbController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class FakeWorkflowHost : public WorkflowHost
{
public:
    std::unique_ptr<QZ_usbController> usb = std::make_unique<QZ_usbController>();
    WorkerPool pool { 2 };   // after the link: its jobs use it
    std::tm clock {};
    juce::String logText;
    std::vector<std::pair<juce::String, juce::String>> boxes;   // title, text
    std::function<int (juce::AlertWindow&)> answerDialog = [] (juce::AlertWindow&) { return 0; };
    juce::Component parent;
    Parameters_t params {};
    std::vector<int> presetIds;   // every setPresetId
    std::vector<int> announced;   // every announcePresetId
    int recordShown = 0;
    bool bankJobRunning = false;
    // every call on the window's state: connect, startLiveRead, stopLiveRead, pauseLiveRead,
    // "timerState n", redraw, "caption c", ... (the name, and its arguments after a space)
    juce::StringArray calls;
    bool applicationFirst = false;
    bool presetsReadable = true;
    int minimumFirmwareAnswer = 1;
    PedalInfo_t pedalInfo {};
    LiveWord_t word {};

    // the program thread and the status timer
    ProgramJobs jobs;
    std::atomic<int> programOp { -1 };
    bool programExitAsked = false;   // the window goes
    int programJobsEnded = 0;         // endProgramJob calls
    std::atomic<int> timerState { -1 };
    bool timerRunning = false;
    int timerPeriod = 0;
    StatusTimer timer { timerState, { [this] { timerRunning = false; },
                                      [this] (int ms) {
                                          timerRunning = true;
                                          timerPeriod = ms;
                                      } } };

    // the firmware update's parts (the panel and the downloads made when first asked for)
    std::unique_ptr<QZ_updatePanel> panel;
    std::unique_ptr<juce::AlertWindow> firmwareWindow;   // after the link: it borrows the link's strip
    std::unique_ptr<DownloadJobs> downloads;
    juce::File chosenFile;   // what the file chooser returns
    int chooserRuns = 0;
    bool internet = true;
    std::vector<std::function<void()>> afterOk;   // the "OK" of each box that goes on when pressed

    FakeWorkflowHost()
    {
        clock.tm_hour = 9;
        clock.tm_min = 5;
        clock.tm_sec = 3;
    }

    ~FakeWorkflowHost() override { pool.removeAllJobs (true, 10000); }

    /** Runs the program thread's job that was started, here, as the thread would; false without one. */
    bool runProgramJob() { return jobs.run (programOp.load()); }

    /** Opens the first pedal, identifies it and reads its bank, as a connect does (the read leaves the bus free). */
    bool openPedal()
    {
        std::vector<uint8_t> bank (9227);
        return usb->hidInit() >= 0 && usb->open() == 0 && usb->getPedalInfo() > 0 && usb->readAllPresetChunks (bank.data()) == 0;
    }

    /** The log's non-empty lines. */
    juce::StringArray logLines() const
    {
        auto lines = juce::StringArray::fromLines (logText);
        lines.removeEmptyStrings (false);
        return lines;
    }

    QZ_usbController& link() override { return *usb; }
    WorkerPool& workerPool() override { return pool; }
    std::tm localTime() override { return clock; }
    void logLine (std::tm, const char* line) override { logText += juce::String::fromUTF8 (line); }
    void showInfo (const char* text) override { boxes.emplace_back ("Information", juce::String::fromUTF8 (text)); }
    void showAppMessage (const char* text) override { boxes.emplace_back ("DA Ridora", juce::String::fromUTF8 (text)); }
    juce::Component* dialogParent() override { return &parent; }
    int runModalDialog (juce::AlertWindow& window) override { return answerDialog (window); }
    void connect() override { calls.add ("connect"); }
    void startLiveRead() override { calls.add ("startLiveRead"); }
    void stopLiveRead() override { calls.add ("stopLiveRead"); }
    void pauseLiveRead() override { calls.add ("pauseLiveRead"); }
    bool isBankJobRunning() const override { return bankJobRunning; }
    void setTimerState (int state) override
    {
        timerState = state;
        calls.add ("timerState " + juce::String (state));
    }
    void redraw() override { calls.add ("redraw"); }
    Parameters_t& record() override { return params; }
    void showRecord() override { ++recordShown; }
    void setPresetId (int slot) override { presetIds.push_back (slot); }
    void announcePresetId (int slot) override { announced.push_back (slot); }

    void showConnectCaption (const char* caption, bool repaintNow) override
    {
        calls.add (juce::String ("caption ") + caption + (repaintNow ? " (repainted)" : ""));
    }
    void clearLiveEvents() override { calls.add ("clearLiveEvents"); }
    void setConnected (bool connected) override { calls.add ("connected " + juce::String ((int) connected)); }
    void setInBootloader (bool bootloader) override { calls.add ("bootloader " + juce::String ((int) bootloader)); }
    bool identifyApplicationFirst() const override { return applicationFirst; }
    void takePedalInfo (const PedalInfo_t& info) override
    {
        pedalInfo = info;
        calls.add ("pedalInfo");
    }
    bool readAllPresets() override
    {
        calls.add ("readAllPresets");
        return presetsReadable;
    }
    LiveWord_t& editorWord() override { return word; }
    void showInstalledFirmware() override { calls.add ("installedFirmware"); }
    void showBootloaderPage (bool fromButton) override { calls.add ("bootloaderPage " + juce::String ((int) fromButton)); }
    void showApplicationPage (bool fromButton) override { calls.add ("applicationPage " + juce::String ((int) fromButton)); }
    int askMinimumFirmwareUpdate (const juce::String& message) override
    {
        calls.add ("updateRequired " + message);
        return minimumFirmwareAnswer;
    }
    void rebootIntoBootloader() override { calls.add ("rebootIntoBootloader"); }
    void quitApplication() override { calls.add ("quit"); }

    ProgramJobs& threadJobs() override { return jobs; }
    StatusTimer& timerStates() override { return timer; }
    void startProgramJob (int op) override
    {
        calls.add ("programJob " + juce::String (op));
        programOp = op;
        programExitAsked = false;
        timerRunning = true;
        timerPeriod = 500;
    }
    void endProgramJob() override
    {
        programOp = -1;
        ++programJobsEnded;
    }
    int programJob() const override { return programOp.load(); }
    bool programThreadShouldExit() override { return programExitAsked; }

    QZ_updatePanel& firmwarePanel() override
    {
        if (panel == nullptr)
            panel = std::make_unique<QZ_updatePanel>();
        return *panel;
    }
    std::unique_ptr<juce::AlertWindow>& firmwareWindowHolder() override { return firmwareWindow; }
    void placeFirmwarePanel() override
    {
        calls.add ("placeFirmwarePanel");
        firmwarePanel().setVisible (true);
    }
    void returnProgressStrip() override { calls.add ("returnProgressStrip"); }
    DownloadJobs& downloadJobs() override
    {
        if (downloads == nullptr)
        {
            DownloadJobs::Hooks hooks;
            hooks.threadOp = &programOp;
            hooks.timerState = &timerState;
            downloads = std::make_unique<DownloadJobs> (std::move (hooks));
        }
        return *downloads;
    }
    juce::File chooseFile (juce::FileChooser&) override
    {
        ++chooserRuns;
        return chosenFile;
    }
    bool internetAvailable() override { return internet; }
    void showRebootBubble (int ms) override
    {
        calls.add ("rebootBubble " + juce::String (ms));
        timerRunning = true;
        timerPeriod = ms;
    }
    void showAppMessageThenQuit (const char* text) override
    {
        showAppMessage (text);
        afterOk.push_back ([this] { quitApplication(); });
    }
    void setIdentifyApplicationFirst (bool first) override { applicationFirst = first; }
};
