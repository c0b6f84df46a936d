#pragma once

#include "link/BackupFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class WorkflowHost;

/**
    The commands on the pedal's whole preset bank as the main window runs
    them: the backup prompt, restore (file chooser and confirmation) and the
    factory reset (confirmation), each starting its job on the host's pool
    (BankJobs), and the job's outcome shown on the message thread: box, log
    line, progress text, the prompt window closed, and after a restore or
    reset the reconnect.

    One bank job runs at a time. From its start until its outcome was shown,
    another bank job, a quit and a Connect are refused; the host's teardown
    waits for it. Starting a job ends only the live-read loop, never
    the pool's other jobs.
*/
class BankCommands
{
public:
    static constexpr const char* backupChooserTitle = "Browse backup file (.bkp)";
    enum class Job
    {
        none,
        backup,
        restore,
        factoryReset
    };

    /** What the commands ask of the user and the world; empty members get the program's own behaviour. */
    struct Seams
    {
        /** Runs a confirmation modally: 1 "OK", 0 "Cancel". */
        std::function<int (juce::AlertWindow& window)> runConfirmation;
        /** The backup file the user picks in the chooser, or an invalid File when cancelled. */
        std::function<juce::File (juce::FileChooser& chooser)> chooseBackupFile;
        /** The pause after a commit, on the job's thread (ends early at teardown). */
        std::function<void (int ms)> wait;
        /** The file operations of the backup write. */
        BackupFile::Io fileIo;
        /** True while a batch export runs (a bank job then waits for it). */
        std::function<bool()> exportRunning;
    };

    /** The texts of a job's outcome: box, log line format (time stamp first) and progress text. */
    struct Outcome
    {
        const char* box;
        const char* log;
        const char* progress;
    };

    static Outcome outcomeOf (Job job, int result);

    /** A backup whose bank was read whole but whose file could not be written
        (error: its errno): "the backup file could not be written in "<folder>":
        <the cause>" (without "in ..." when the cause names the folder), which
        the box and the log line carry. */
    static juce::String backupFileFailure (const juce::String& folder, int error);

    /** Shown when a bank job cannot start, or Connect cannot run, because another job runs. */
    static const char* const busyText;

    /** Builds the backup prompt window and the backup file chooser. */
    explicit BankCommands (WorkflowHost& host);
    ~BankCommands();

    void backupPrompt();
    void restoreCommand();
    void factoryResetCommand();

    /** The name a backup made now prefers (the minute's), in the presets folder (made when missing).
        The backup itself never replaces a file: when that name is taken it adds the seconds, then a counter. */
    juce::File makeBackupFilePath();

    bool isJobRunning() const { return running.load() != Job::none; }
    Job runningJob() const { return running.load(); }

    /** For the teardown: lets the running job finish (its progress updates and pause end early). */
    void waitForJobToEnd();

    Seams seams;

    // the prompt windows and the chooser outlive a command (the backup prompt and the chooser are reused)
    std::unique_ptr<juce::FileChooser> backupFileChooser;
    std::unique_ptr<juce::AlertWindow> backupPromptWindow;
    std::unique_ptr<juce::AlertWindow> restorePromptWindow;
    std::unique_ptr<juce::AlertWindow> factoryResetPromptWindow;

private:
    class PoolJob;

    WorkflowHost& main;
    std::unique_ptr<PoolJob> job;
    std::atomic<Job> running { Job::none };

    bool refuseWhileBusy();
    /** The presets folder, which holds the backups (made with its parents when missing). */
    juce::File backupFolder();
    /** path: the restore's file, or the backup's folder with time the local time its name carries. */
    void startJob (Job kind, const juce::String& path, std::tm time = {});
    /** path: the file written or restored, or the backup's folder when its file failed (fileError, an errno). */
    void complete (Job kind, int result, const juce::String& path, int fileError);
    std::unique_ptr<juce::AlertWindow>& promptHolder (Job kind);

    JUCE_DECLARE_WEAK_REFERENCEABLE (BankCommands)
    JUCE_DECLARE_NON_COPYABLE (BankCommands)
};
