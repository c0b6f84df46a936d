#pragma once

#include "app/LogLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <vector>

class QZ_usbController;
class WorkerPool;
struct LiveWord_t;
struct Parameters_t;
struct PedalInfo_t;

/**
    What the workflows beside the main window (the bank commands, the preset
    commands, the connect sequence) use of the window: the pedal link, the log,
    the message boxes and modal dialogs, the worker pool and live read, the
    edited record and what the window shows of the connection. The main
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
};
