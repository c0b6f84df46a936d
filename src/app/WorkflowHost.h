#pragma once

#include "app/LogLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <memory>
#include <vector>

class DownloadJobs;
class ProgramJobs;
class StatusTimer;
class QZ_updatePanel;
class QZ_usbController;
class WorkerPool;
struct LiveWord_t;
struct Parameters_t;
struct PedalInfo_t;

/**
    What the workflows beside the main window (the bank commands, the preset
    commands, the connect sequence, the firmware update) use of the window:
    the pedal link, the log, the message boxes and modal dialogs, the worker
    pool and live read, the program thread and status timer, the edited record
    and what the window shows of the connection and the update. The main
    component implements it; tests give a small host of their own.
*/
class WorkflowHost
{
public:
    virtual ~WorkflowHost() = default;

    // ---- the pedal link and the pool -------------------------------------------
    virtual QZ_usbController& link() = 0;
    virtual WorkerPool& workerPool() = 0;

    // ---- log and message boxes (any thread) ------------------------------------
    /** The local time of the log's stamps. */
    virtual std::tm localTime() = 0;
    /** Appends a formatted log line stamped at time (handed to the message thread from elsewhere). */
    virtual void logLine (std::tm time, const char* line) = 0;

    /** Formats a log line (the format begins with the time stamp; further
        arguments follow the hour, minute and second) and appends it. */
    template <typename... Args>
    void logTimestamped (const char* format, Args... args)
    {
        const auto now = localTime();
        std::vector<char> line (LogLine::bufferSize);
        LogLine::format (line.data(), line.size(), format, now, args...);
        logLine (now, line.data());
    }

    /** A box titled "Information" / "DA Ridora" with one "OK" button. */
    virtual void showInfo (const char* text) = 0;
    virtual void showAppMessage (const char* text) = 0;

    // ---- modal dialogs (message thread) -----------------------------------------
    /** What a confirmation is centred on. */
    virtual juce::Component* dialogParent() = 0;
    /** Runs a dialog's blocking modal loop; the result of the pressed button. */
    virtual int runModalDialog (juce::AlertWindow& window) = 0;

    // ---- connection, live read and the jobs on the pedal -----------------------------
    /** The connect sequence as the program runs it after start-up and updates. */
    virtual void connect() = 0;
    virtual void startLiveRead() = 0;
    /** Ends the live-read loop and every other job of the pool. */
    virtual void stopLiveRead() = 0;
    /** Ends the live-read loop only; the pool's other jobs keep running. */
    virtual void pauseLiveRead() = 0;
    /** From a bank job's start until its outcome was shown. */
    virtual bool isBankJobRunning() const = 0;
    /** The status timer's state. */
    virtual void setTimerState (int state) = 0;
    /** Redraws the window (its connection state and progress). */
    virtual void redraw() = 0;

    // ---- the edited preset ---------------------------------------------------------
    /** The record the editor shows and edits. */
    virtual Parameters_t& record() = 0;
    /** The record changed: the editor shows it. */
    virtual void showRecord() = 0;
    /** The pedal's current slot ("presetId"); its listeners follow. */
    virtual void setPresetId (int slot) = 0;
    /** Tells the listeners of "presetId" once more when it holds slot, for a slot that was current already. */
    virtual void announcePresetId (int slot) = 0;

    // ---- the connection as the window keeps and shows it ---------------------------
    /** The Connect button's caption; repaintNow repaints the button at once. */
    virtual void showConnectCaption (const char* caption, bool repaintNow) = 0;
    /** Drops the live events of the session before. */
    virtual void clearLiveEvents() = 0;
    virtual void setConnected (bool connected) = 0;
    virtual void setInBootloader (bool inBootloader) = 0;
    /** Whether the identify asks the application before the bootloader (after a failed update). */
    virtual bool identifyApplicationFirst() const = 0;
    /** The pedal's identify reply: kept, and the editor learns the firmware version. */
    virtual void takePedalInfo (const PedalInfo_t& info) = 0;
    /** Reads every preset of the pedal into the list; false after its box and log line. */
    virtual bool readAllPresets() = 0;
    /** The word the editor sends its edits with. */
    virtual LiveWord_t& editorWord() = 0;
    /** In bootloader mode: the installed version, the update panel in the editor's place. */
    virtual void showInstalledFirmware() = 0;
    /** The window's panels and buttons as in bootloader mode / with the application running. */
    virtual void showBootloaderPage (bool fromButton) = 0;
    virtual void showApplicationPage (bool fromButton) = 0;
    /** The "Update Required" alert, run modally: 1 "Proceed to update", 0 "Quit DA Ridora". */
    virtual int askMinimumFirmwareUpdate (const juce::String& message) = 0;
    /** The program thread reboots the pedal into the bootloader; the next identify asks the bootloader first. */
    virtual void rebootIntoBootloader() = 0;
    virtual void quitApplication() = 0;

    // ---- the program thread and the status timer -------------------------------------
    /** The program thread's jobs by op code: the workflows register theirs. */
    virtual ProgramJobs& threadJobs() = 0;
    /** The status timer's states (the workflows register theirs) and its start. */
    virtual StatusTimer& timerStates() = 0;
    /** The program thread runs job op, and the status timer polls every 500 ms. */
    virtual void startProgramJob (int op) = 0;
    /** On the program thread, as its job's last step: no job, and the thread may end. */
    virtual void endProgramJob() = 0;
    /** The job the program thread runs; -1 none. */
    virtual int programJob() const = 0;
    /** Whether the program thread's job is asked to stop (the window goes). */
    virtual bool programThreadShouldExit() = 0;

    // ---- the firmware update ------------------------------------------------------------
    /** The page shown in bootloader mode: the package, its notes and the update's buttons. */
    virtual QZ_updatePanel& firmwarePanel() = 0;
    /** Holds the "Firmware Download" or "Firmware Update" window, one at a time. */
    virtual std::unique_ptr<juce::AlertWindow>& firmwareWindowHolder() = 0;
    /** The update panel in the editor's place, shown. */
    virtual void placeFirmwarePanel() = 0;
    /** The link's progress strip back in the window (after a firmware window lent it), hidden. */
    virtual void returnProgressStrip() = 0;
    /** The two downloads of the program thread. */
    virtual DownloadJobs& downloadJobs() = 0;
    /** Runs a file chooser's open dialog; the chosen file, or an invalid File when cancelled. */
    virtual juce::File chooseFile (juce::FileChooser& chooser) = 0;
    /** The connectivity probe; blocks for a few seconds at most. */
    virtual bool internetAvailable() = 0;
    /** "Pedal rebooting..." over the window's centre for ms; the status timer ticks again after ms. */
    virtual void showRebootBubble (int ms) = 0;
    /** A "DA Ridora" box whose "OK" quits the program. */
    virtual void showAppMessageThenQuit (const char* text) = 0;
    /** Whether the next identify asks the application before the bootloader. */
    virtual void setIdentifyApplicationFirst (bool applicationFirst) = 0;
};
