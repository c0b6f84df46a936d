/*
 * Takes the pedal's backup, restore and factory reset from prompt to shown outcome. A command
 * first refuses if something else is busy, asks the user modally, then hands over to startJob,
 * which queues one PoolJob on the host's pool. The job's body calls BankJobs on the worker thread
 * and posts the result with callAsync, so that complete handles it on the message thread. The
 * running flag is set before the job is queued and cleared in complete, so it also covers the gap
 * between the end of the work and its shown outcome. The weak reference in the posted message lets
 * this object go away before the message arrives.
 */
#include "app/BankCommands.h"

#include "app/DialogKinds.h"
#include "look/DialogWindows.h"
#include "look/FileChooserWindow.h"
#include "platform/ProgramFolders.h"
#include "app/WorkerPool.h"
#include "app/WorkflowHost.h"
#include "link/BankJobs.h"
#include "link/QZ_usbController.h"
#include "presets/FileFailure.h"

const char* const BankCommands::busyText =
    "Another operation on the pedal is still in progress. Please wait until it has finished.";

//==============================================================================
class BankCommands::PoolJob : public juce::ThreadPoolJob
{
public:
    explicit PoolJob (std::function<void()> work) : juce::ThreadPoolJob ("BankJob"), body (std::move (work)) {}

    JobStatus runJob() override
    {
        // A failed operation also ends as finished: its result travels in the message the body
        // posts, not in the job status, and the pool must not run the job again.
        body();
        return jobHasFinished;
    }

private:
    std::function<void()> body;
};

namespace
{
// False on a thread that is not running a pool job, so the default pause then lasts its full time.
bool currentJobShouldExit()
{
    auto* poolJob = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return poolJob != nullptr && poolJob->shouldExit();
}

// Fills the three members that are called without a check. fileIo and exportRunning may stay
// empty: the first is passed on as it is, the second is tested before its call.
BankCommands::Seams withDefaults (BankCommands::Seams s)
{
    if (! s.runConfirmation)
        s.runConfirmation = [] (juce::AlertWindow& window) { return DialogWindows::runModal (window); };

    if (! s.chooseBackupFile)
        s.chooseBackupFile = [] (juce::FileChooser&) {
            const auto chosen = FileChooserWindow::open (BankCommands::backupChooserTitle, "*.bkp", false);
            // An empty choice becomes an invalid File, which restoreCommand takes as a cancel.
            return chosen.isEmpty() ? juce::File() : chosen.getFirst();
        };

    if (! s.wait)
        s.wait = [] (int ms) {
            // in short steps, so that a teardown does not sit out the whole pause
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
            for (;;)
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= end || currentJobShouldExit())
                    return;
                // The check above guarantees now < end, so the unsigned difference cannot wrap
                // here. A pause of 120 ms sleeps about 50, 50 and 20 ms, looking for an exit
                // request before each step.
                juce::Thread::sleep ((int) juce::jmin<juce::uint32> (50, end - now));
            }
        };

    return s;
}
} // namespace

//==============================================================================
BankCommands::BankCommands (WorkflowHost& host) : seams (withDefaults ({})), main (host)
{
    backupFileChooser = std::make_unique<juce::FileChooser> (backupChooserTitle, juce::File(), "*.bkp");

    // Built once with its buttons, since backupPrompt reuses the same window for every backup.
    backupPromptWindow = std::make_unique<juce::AlertWindow> (
        "DA Ridora", "Proceed to create a backup\nfor the presets stored in your pedal?", juce::MessageBoxIconType::NoIcon);
    // The numbers are what the modal run returns; the commands start their job on 1 and treat any
    // other answer as a cancel.
    backupPromptWindow->addButton ("OK", 1);
    backupPromptWindow->addButton ("Cancel", 0);
}

// the owner's teardown has waited for the job (waitForJobToEnd) while its pool still existed
BankCommands::~BankCommands() = default;

// The sign of the result picks the text: 0 is success, above 0 bad data, below 0 a failed
// transfer. Each log format of a real job begins with three numbers for the time; the one for a
// successful backup also takes a %s for the path.
BankCommands::Outcome BankCommands::outcomeOf (Job kind, int result)
{
    switch (kind)
    {
        case Job::backup:
            // The box text ends in an open "location: " because complete appends the path of the
            // written file to it.
            if (result == 0)
                return { "Backup completed. Backup file location: ", "[%02d:%02d:%02d]:  > Backup file succesfully created: %s\n",
                         "Backup complete" };
            if (result > 0)
                return { "Errors detected while reading preset data, please try again.",
                         "[%02d:%02d:%02d]:  Backup operation failed due to data error, try again.\n", "Backup error." };
            return { "Failed to create backup file. Check the USB connection.",
                     "[%02d:%02d:%02d]:  Backup operation failed, check USB connection.\n", "Backup error." };

        case Job::restore:
            if (result == 0)
                return { "Restore completed.", "[%02d:%02d:%02d]:  > Restore completed.\n", "Restore complete" };
            if (result > 0)
                return { "Errors detected while reading backup data, please try again.",
                         "[%02d:%02d:%02d]:  Restore operation failed due to data error. Please try again.\n", "Restore error." };
            return { "Restore operation failed, check USB connection.",
                     "[%02d:%02d:%02d]:  Restore operation failed, check USB connection.\n", "Restore error." };

        case Job::factoryReset:
            if (result == 0)
                return { "Factory reset completed.", "[%02d:%02d:%02d]:  > Factory reset completed.\n", "Factory reset completed" };
            if (result > 0)
                return { "Errors detected while reading factory reset data, please try again.",
                         "[%02d:%02d:%02d]:  Factory reset operation failed due to data error. Please try again.\n",
                         "Factory reset error." };
            return { "Factory reset operation failed, check USB connection.",
                     "[%02d:%02d:%02d]:  Factory reset operation failed, check USB connection.\n", "Factory reset error." };

        case Job::none:
            // No job has no outcome; the empty strings keep the three pointers valid for a caller
            // that prints them.
            break;
    }
    return { "", "", "" };
}

// The text has no capital and no full stop, because complete sets it between "Backup failed: " and
// "." in the box, and likewise in the log line.
juce::String BankCommands::backupFileFailure (const juce::String& folder, int error)
{
    const auto where = folder.toStdString();
    const auto cause = FileFailure::reason (error, { std::filesystem::path (where) });
    // the folder named once: by the cause when it names it
    const bool named = cause.find ("\"" + where + "\"") != std::string::npos;
    // The search above includes the quotes, so a longer quoted path that merely begins with the
    // folder does not count as naming it. If the cause quotes "/a/b" itself, the text goes
    // straight on with ": " and the cause; otherwise in "/a/b" comes first.
    return juce::String::fromUTF8 (("the backup file could not be written" + (named ? std::string() : " in \"" + where + "\"")
                                    + ": " + cause)
                                       .c_str());
}

juce::File BankCommands::backupFolder()
{
    // the presets folder with its parents: a home without a Documents folder gets one
    ProgramFolders::createPresetFolders();
    const auto folder = ProgramFolders::presets();
    // Covers the case where the call above left the presets folder itself missing.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File BankCommands::makeBackupFilePath()
{
    return backupFolder().getChildFile (BackupFile::fileName (main.localTime()));
}

// True means the command must stop, and the user has already been told why.
bool BankCommands::refuseWhileBusy()
{
    if (! isJobRunning() && ! (seams.exportRunning && seams.exportRunning()))
        return false;

    main.showAppMessage (busyText);
    return true;
}

// Returns the holder by reference so that the caller can empty it. Every kind but restore gets the
// reset's window, so complete leaves a backup out before it asks.
std::unique_ptr<juce::AlertWindow>& BankCommands::promptHolder (Job kind)
{
    return kind == Job::restore ? restorePromptWindow : factoryResetPromptWindow;
}

//==============================================================================
void BankCommands::backupPrompt()
{
    if (refuseWhileBusy())
        return;

    auto& window = *backupPromptWindow;
    DialogKinds::prepareBlocking (window, main.dialogParent(), 350, 200);
    // Returns once the user has answered; the job starts after the window is closed, so a backup
    // has no prompt window open while it runs.
    const int answer = seams.runConfirmation (window);

    // the window stays in its holder for the next backup
    DialogKinds::close (window);

    // the job names the file: the minute's name when it is free, else one that is
    if (answer == 1)
        startJob (Job::backup, backupFolder().getFullPathName(), main.localTime());
}

void BankCommands::restoreCommand()
{
    main.setTimerState (-1);
    if (refuseWhileBusy())
        return;

    // The file is chosen before the confirmation because the question names it. A cancel here
    // leaves no prompt window behind.
    const auto file = seams.chooseBackupFile (*backupFileChooser);
    if (file == juce::File())
        return;

    auto& holder = restorePromptWindow;
    if (holder == nullptr)
    {
        // The buttons are added together with the new window, so one that is still in the holder
        // does not get a second pair.
        holder = DialogKinds::plain();
        holder->addButton ("OK", 1);
        holder->addButton ("Cancel", 0);
    }
    holder->setMessage ("Proceed to restore '" + file.getFileName() + "' to your pedal?");
    DialogKinds::prepareBlocking (*holder);   // where it stands, not centred

    if (seams.runConfirmation (*holder) == 1)
    {
        // From here the prompt serves as the progress window: it stays in its holder and complete
        // closes it.
        holder->setMessage ("Restoring from backup...");
        // The bar keeps a reference to this value and reads it repeatedly, so the link has to
        // outlive the window.
        holder->addProgressBarComponent (main.link().progress);
        // the job reads the file chosen now, whatever the chooser holds later
        startJob (Job::restore, file.getFullPathName());
        return;
    }

    DialogKinds::close (*holder);
    // Emptied so that the next restore starts with a new window.
    holder.reset();
}

void BankCommands::factoryResetCommand()
{
    if (refuseWhileBusy())
        return;

    auto& holder = factoryResetPromptWindow;
    if (holder == nullptr)
        holder = DialogKinds::plain();
    holder->setMessage ("Proceed to revert to factory-assigned presets?");
    holder->addButton ("OK", 1);
    holder->addButton ("Cancel", 0);
    DialogKinds::prepareBlocking (*holder, main.dialogParent(), 350, 200);

    if (seams.runConfirmation (*holder) == 1)
    {
        holder->setMessage ("Resetting...");
        holder->addProgressBarComponent (main.link().progress);
        // The reset needs no file, so its path is empty. The window stays open with the bar until
        // complete closes it.
        startJob (Job::factoryReset, {});
        return;
    }

    DialogKinds::close (*holder);
    holder.reset();
}

//==============================================================================
void BankCommands::startJob (Job kind, const juce::String& path, std::tm time)
{
    // the previous job has shown its outcome and is at most returning from its last line
    if (job != nullptr)
        main.workerPool().waitForJobToFinish (job.get(), -1);

    // Set before the job is queued, so that no second command can slip in while it waits for a
    // worker.
    running = kind;
    // The live read ends before the job starts to use the same link.
    main.pauseLiveRead();

    BankJobs::Hooks hooks;
    hooks.wait = seams.wait;
    hooks.fileIo = seams.fileIo;
    // BankJobs may call this from the worker. During a teardown the host is waiting for this very
    // job, so the live read must not start again.
    hooks.restartLiveRead = [owner = &main] {
        if (! currentJobShouldExit())
            owner->startLiveRead();
    };

    // Assigning the new job deletes the previous one, which is why the wait above comes first. The
    // lambda copies its values, as it outlives this call; the link is held by plain pointer and
    // must outlast the job.
    job = std::make_unique<PoolJob> ([kind, path, time, hooks, usb = &main.link(),
                                      self = juce::WeakReference<BankCommands> (this)] {
        // A restore or reset leaves fileError at 0, so complete can read a nonzero value as a
        // backup file that could not be written.
        int result = 0, fileError = 0;
        std::string written;
        switch (kind)
        {
            case Job::backup:       result = BankJobs::backup (*usb, { path.toStdString(), time }, hooks, written, &fileError); break;
            case Job::restore:      result = BankJobs::restore (*usb, path.toStdString(), hooks); break;
            case Job::factoryReset: result = BankJobs::factoryReset (*usb, hooks); break;
            case Job::none:         break;
        }

        // a backup reports the file it wrote, or the folder it could not write into
        const auto reported = kind == Job::backup && result == 0 ? juce::String::fromUTF8 (written.c_str()) : path;
        // The windows may be touched on the message thread alone, so the worker just posts the
        // values. If this object is gone when the message is delivered, self is null and nothing
        // happens.
        juce::MessageManager::callAsync ([self, kind, result, reported, fileError] {
            if (auto* commands = self.get())
                commands->complete (kind, result, reported, fileError);
        });
    });

    // False keeps ownership here: the pool does not delete the job, so it must have left the pool
    // before the job pointer is replaced or destroyed.
    main.workerPool().addJob (job.get(), false);
}

void BankCommands::complete (Job kind, int result, const juce::String& path, int fileError)
{
    // Cleared first, because a Connect is refused while a job counts as running and the reconnect
    // below would be too.
    running = Job::none;
    main.redraw();

    if (kind != Job::backup)
    {
        if (auto& holder = promptHolder (kind); holder != nullptr)
        {
            DialogKinds::close (*holder);
            holder.reset();
        }

        // After a failed restore or reset there is no reconnect here; the user just sees the
        // outcome.
        if (result == 0)
        {
            main.connect();
            main.startLiveRead();
        }
    }

    // Three ways to report: a written backup with its path, a backup whose file failed with the
    // cause, and the fixed texts for the rest. The file error is tested before those, which would
    // blame the data or the USB connection.
    const auto outcome = outcomeOf (kind, result);
    if (kind == Job::backup && result == 0)
    {
        main.showInfo ((juce::String (outcome.box) + path).toRawUTF8());
        main.logTimestamped (outcome.log, path.toRawUTF8());
    }
    else if (kind == Job::backup && fileError != 0)
    {
        // the pedal's data was fine: the file is what failed
        const auto failure = backupFileFailure (path, fileError);
        main.showAppMessage (("Backup failed: " + failure + ".").toRawUTF8());
        main.logTimestamped ("[%02d:%02d:%02d]:  Backup operation failed: %s.\n", failure.toRawUTF8());
    }
    else
    {
        main.showInfo (outcome.box);
        main.logTimestamped (outcome.log);
    }
    // The bar is filled after a failure as well; its text tells which outcome it was.
    main.link().setProgress (1.0, outcome.progress, juce::Colour (QZ_usbController::barColour));
}

void BankCommands::waitForJobToEnd()
{
    // Nothing to wait for when no job was ever started or the last one has left the pool.
    if (job == nullptr || ! main.workerPool().contains (job.get()))
        return;

    // its progress updates give up the message-manager lock, which this thread cannot grant now
    job->signalJobShouldExit();
    // Waits without a time limit, as the job uses the link and the host up to its end. Its posted
    // outcome may still be queued afterwards, which the weak reference covers.
    main.workerPool().waitForJobToFinish (job.get(), -1);
}
