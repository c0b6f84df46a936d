// Backup, restore and factory reset as the menu runs them: prompts, the job on
// the pool, the outcome's box, log line and progress text, the reconnect, and
// no quit, Connect or second job while one runs.
#include "app/FakeWorkflowHost.h"
#include "app/MainComponentFixture.h"
#include "app/ApplicationProbe.h"
#include "common/Pump.h"
#include "common/BankFiles.h"

#include "app/Application.h"
#include "app/BankCommands.h"
#include "platform/ProgramFolders.h"
#include "link/FactoryPresetImage.h"
#include "presets/ScopedFilePermissions.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
using namespace testfiles;

// A preset takes 96 bytes and its title is the last 14 of them, from offset 82. For preset 95 that
// is 96 * 95 + 82 = 9202, so the title ends at 9216, the end of the bank.
std::string titleAt (const uint8_t* bank, int preset)
{
    return std::string ((const char*) bank + 96 * preset + 82, 14);
}

// An alert window's message: its description is the title, ". " and the message.
juce::String messageOf (juce::AlertWindow& w)
{
    // If the name isn't found in the description the result is an empty string, so a wrong title
    // shows up as a missing message.
    return w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false);
}

// Its buttons in order, each "text=result".
juce::StringArray buttonsOf (juce::AlertWindow& w)
{
    // Pairing the text with the command ID checks in one comparison both what the user reads and
    // what the dialog returns, as in "OK=1".
    juce::StringArray buttons;
    for (auto* child : w.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b->getButtonText() + "=" + juce::String (b->getCommandID()));
    return buttons;
}

bool hasProgressBar (juce::AlertWindow& w)
{
    for (auto* child : w.getChildren())
        if (dynamic_cast<juce::ProgressBar*> (child) != nullptr)
            return true;
    return false;
}

/** A pool job of another kind (a batch export, say) that runs until told to stop. */
struct OtherJob : juce::ThreadPoolJob
{
    // Set by the test thread and polled by the pool thread, hence atomic. The loop also heeds
    // shouldExit, so a pool that is shutting down can end the job without the flag.
    std::atomic<bool> stop { false };
    OtherJob() : juce::ThreadPoolJob ("other") {}
    JobStatus runJob() override
    {
        while (! stop && ! shouldExit())
            juce::Thread::sleep (2);
        return jobHasFinished;
    }
};

/** Holds a bank job inside a seam until released, from any thread. */
struct Gate
{
    // A manual-reset event: once signalled it stays open, so a job that passes the gate several
    // times, as with repeated file writes, is held only until the first release.
    juce::WaitableEvent open { true };
    std::atomic<bool> reached { false };
    void pass()
    {
        // Set before the wait, so the test can tell that the job has arrived and is held here. The
        // wait has no timeout, so every test that uses a gate must signal it.
        reached = true;
        open.wait (-1);
    }
};

// The date of the clock: 3 May 2026, 09:05:03.
std::tm testNow()
{
    // The argument is the seconds. They appear in log lines as [09:05:03], while the plain backup
    // name stops at the minute.
    return mayThirdAt0905 (3);
}

// Gives each test a home folder of its own and scripted answers in place of dialogs. A test uses
// either startOnHost, for the commands on a fake host, or makeBankMain, for the commands inside a
// real main component. Both finish by clearing the pedal's log, so later request counts cover only
// what the test itself triggers.
class BankCommandsTest : public MainComponentFixture
{
protected:
    fs::path home;
    std::string savedHome;
    // Used up from the front, one per confirmation. Once the list is empty every further
    // confirmation counts as Cancel, so an unexpected prompt can't start a job.
    std::vector<int> answers;               // confirmations, in order (1 OK, 0 Cancel)
    juce::StringArray confirmationTexts;    // each confirmation's message when it was run
    std::vector<juce::StringArray> confirmationButtons;
    juce::File chosen;
    int chooserRuns = 0;
    // The pauses the job asked for, in milliseconds. They are recorded instead of slept, and the
    // job's thread adds them, so read them only after the job has ended.
    std::vector<int> waits;

    void SetUp() override
    {
        if (const char* h = std::getenv ("HOME"))
            savedHome = h;
        // The process ID in the name keeps test processes running side by side out of each other's
        // folders. HOME is pointed here before any component exists, so backups land in this
        // folder and not in the user's own.
        home = fs::temp_directory_path() / ("ridora-bankcmd-" + std::to_string (::getpid()));
        fs::remove_all (home);
        fs::create_directories (home);
        ::setenv ("HOME", home.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    void TearDown() override
    {
        // The order matters: the job must end before the commands go, and the commands hold a
        // reference to the host, so they go before it. The home folder is removed last, when
        // nothing can write to it any more. Tests built on makeBankMain leave commands null and
        // skip the wait.
        if (commands != nullptr)
            commands->waitForJobToEnd();
        commands.reset();
        host.reset();
        MainComponentFixture::TearDown();
        ::setenv ("HOME", savedHome.c_str(), 1);
        fs::remove_all (home);
    }

    // Replaces the seams that would block on a user or on time. The lambdas capture the fixture,
    // so the commands must not outlive it. A test that needs another seam sets it after this call,
    // or it would be overwritten.
    void answerWith (BankCommands::Seams& s)
    {
        s.runConfirmation = [this] (juce::AlertWindow& w) {
            confirmationTexts.add (messageOf (w));
            confirmationButtons.push_back (buttonsOf (w));
            if (answers.empty())
                return 0;
            const int a = answers.front();
            answers.erase (answers.begin());
            return a;
        };
        s.chooseBackupFile = [this] (juce::FileChooser&) {
            ++chooserRuns;
            return chosen;
        };
        s.wait = [this] (int ms) { waits.push_back (ms); };
    }

    // the commands on a host without the main window, its link open to the pedal
    std::unique_ptr<FakeWorkflowHost> host;
    std::unique_ptr<BankCommands> commands;

    // The assertion returns from this function only, so if the pedal doesn't open, commands stays
    // null.
    void startOnHost()
    {
        host = std::make_unique<FakeWorkflowHost>();
        host->clock = testNow();
        ASSERT_TRUE (host->openPedal());
        commands = std::make_unique<BankCommands> (*host);
        answerWith (commands->seams);
        pedal().clearLog();
    }

    // Building the main component already shows boxes or talks to the pedal as it connects, so
    // both records are emptied before the caller starts a bank job.
    std::unique_ptr<MainComponent> makeBankMain()
    {
        auto main = makeMain();
        main->seams.localTime = testNow;
        answerWith (main->bankCommands->seams);
        probe.boxes.clear();
        pedal().clearLog();
        return main;
    }

    // Meant for pumpUntil: the tests check box, log line and progress text straight after it turns
    // true, so a job has to count as running until its outcome has been reported.
    static bool finished (MainComponent& main) { return ! main.isBankJobRunning(); }

    juce::String lastLogLine (MainComponent& main) { return logLines (main).strings.getLast(); }

    // The name used when it is still free at the fixed clock. A second backup in the same minute
    // gets a longer name beside it.
    fs::path backupPath() const
    {
        return home / "Documents" / "Quenbridge" / "DA Ridora" / "presets" / "Aurelmontane backup on 03 May 2026 at 09.05.bkp";
    }

    fs::path presetsFolder() const { return backupPath().parent_path(); }

    fs::path userFile (const char* name) const { return home / name; }

    // the files (not the library's folders) in the backup's folder: no temporary is left behind
    static long filesBeside (const fs::path& file)
    {
        // Folders are skipped, so the count covers finished backups plus any partial or temporary
        // file a job failed to remove.
        long n = 0;
        for (const auto& entry : fs::directory_iterator (file.parent_path()))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }
};

using Box = std::pair<juce::String, juce::String>;
} // namespace

TEST_F (BankCommandsTest, CancelledBackupPromptStartsNothing)
{
    startOnHost();

    // A 0 is what the Cancel button returns, as the button list checked below shows.
    answers = { 0 };
    commands->backupPrompt();

    EXPECT_EQ (confirmationTexts, juce::StringArray { "Proceed to create a backup\nfor the presets stored in your pedal?" });
    EXPECT_EQ (confirmationButtons.front(), (juce::StringArray { "OK=1", "Cancel=0" }));
    ASSERT_NE (commands->backupPromptWindow, nullptr);   // kept for the next backup
    EXPECT_FALSE (commands->backupPromptWindow->isVisible());
    EXPECT_FALSE (commands->isJobRunning());
    // the live read was not paused
    EXPECT_TRUE (host->calls.isEmpty());
    EXPECT_TRUE (pedal().requestsWithCommand (0x06).empty());
}

TEST_F (BankCommandsTest, BackupWritesTheFileAndReportsItsPath)
{
    OtherJob other;   // outlives the main component, whose teardown ends it
    auto main = makeBankMain();
    main->pool.addJob (&other, false);

    // A copy of the buffer before the job, compared again at the end. Its 9227 bytes are the 96 *
    // 96 = 9216 of the bank and the 11 that follow.
    const std::vector<uint8_t> logBufferBefore (main->sharedBuffer, main->sharedBuffer + 9227);
    answers = { 1 };
    main->backup_Callback();
    // starting it ended the live read only: another pool job keeps running
    EXPECT_TRUE (main->pool.contains (&other));
    EXPECT_FALSE (other.shouldExit());

    ASSERT_TRUE (pumpUntil ([&] { return finished (*main); }));
    EXPECT_EQ (fileBytes (backupPath()), backupOf (pedal().bank()));
    EXPECT_EQ (probe.boxes, (std::vector<Box> { { "Information", "Backup completed. Backup file location: "
                                                                      + juce::String (backupPath().string()) } }));
    EXPECT_EQ (lastLogLine (*main), "[09:05:03]:  > Backup file succesfully created: " + juce::String (backupPath().string()));
    EXPECT_EQ (main->usb->getProgressText(), "Backup complete");
    // The live read may start only after the job has been reported as finished, so it is pumped
    // for instead of being checked at once.
    EXPECT_TRUE (pumpUntil ([&] { return main->isLiveReadRunning(); }));
    // the job kept its image in a buffer of its own
    EXPECT_EQ (std::vector<uint8_t> (main->sharedBuffer, main->sharedBuffer + 9227), logBufferBefore);

    // The job is on the stack and the pool was told not to delete it, so the test stops it and
    // waits for it before the pool and the job go out of scope.
    other.stop = true;
    main->pool.waitForJobToFinish (&other, -1);
}

// A user who backs up, restores or resets, and backs up again within a minute
// keeps every backup: a name that is taken gets the seconds, then a counter.
TEST_F (BankCommandsTest, BackupsWithinOneMinuteEachKeepAFileOfTheirOwn)
{
    auto main = makeBankMain();
    auto clock = testNow();
    // The clock is captured by reference, so changing tm_sec below moves the time the next backup
    // sees.
    main->seams.localTime = [&clock] { return clock; };
    const auto folder = backupPath().parent_path();

    struct Backup
    {
        int second;
        const char* name;
        std::vector<uint8_t> bank;
    };
    // The first backup gets the plain name. The second, at second 40, finds that name taken and
    // adds .40. The third, in the same second, finds both taken and adds (2).
    std::vector<Backup> backups = { { 3, "Aurelmontane backup on 03 May 2026 at 09.05.bkp", {} },
                                    { 40, "Aurelmontane backup on 03 May 2026 at 09.05.40.bkp", {} },
                                    { 40, "Aurelmontane backup on 03 May 2026 at 09.05.40 (2).bkp", {} } };
    for (size_t i = 0; i < backups.size(); ++i)
    {
        auto& b = backups[i];
        // Byte 90 lies inside the title of preset 7, which spans bytes 82 to 95. The three rounds
        // write 'a', 'b' and 'c', so no two files hold the same bank and a mixed-up file would be
        // noticed.
        pedal().presets[7][90] = (uint8_t) ('a' + i);   // each backup holds another bank
        b.bank = pedal().bank();
        clock.tm_sec = b.second;
        probe.boxes.clear();
        answers = { 1 };
        main->backup_Callback();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); })) << b.name;

        const auto path = (folder / b.name).string();
        EXPECT_EQ (probe.boxes, (std::vector<Box> { { "Information", "Backup completed. Backup file location: " + juce::String (path) } }));
        EXPECT_EQ (lastLogLine (*main), juce::String::formatted ("[09:05:%02d]:  > Backup file succesfully created: ", b.second) + path);
        // One more file per round: 1, 2, then 3. An overwritten backup would leave the count too
        // low, a leftover temporary file too high.
        EXPECT_EQ (filesBeside (backupPath()), (long) i + 1);
    }

    // each file gives back the bank it was made of
    for (const auto& b : backups)
    {
        EXPECT_EQ (fileBytes (folder / b.name), backupOf (b.bank)) << b.name;
        // Changes the bank away from all three backups first, so the comparison after the restore
        // can succeed only if the file was really written to the pedal.
        pedal().presets[7][90] = 'z';
        chosen = juce::File ((folder / b.name).string());
        answers = { 1 };
        main->restore_menuCallback();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); })) << b.name;
        EXPECT_EQ (pedal().bank(), b.bank) << b.name;
    }
}

TEST_F (BankCommandsTest, FailedBackupsKeepTheEarlierFileAndSayWhy)
{
    // One way for a backup to fail, with the box and log line it must lead to. The first two cases
    // fail on the link through the fault rule, the third in the file write.
    struct Case
    {
        const char* what;
        bool fullDisk;
        SimFaultRule rule;
        Box box;
        juce::String log;
    };
    const Case cases[] = {
        { "a chunk fails its check three times", false, SimFaultRule { SimFault::badCrc, 0x06, 10, 3 },
          { "Information", "Errors detected while reading preset data, please try again." },
          "[09:05:03]:  Backup operation failed due to data error, try again." },
        { "the pedal stops answering", false, SimFaultRule { SimFault::noReply, 0x06, 50, 1 },
          { "Information", "Failed to create backup file. Check the USB connection." },
          "[09:05:03]:  Backup operation failed, check USB connection." },
        { "the disk is full", true, SimFaultRule { SimFault::badCrc, 0x99 },
          { "DA Ridora", "Backup failed: the backup file could not be written in \"" + juce::String (presetsFolder().string())
                               + "\": the disk is full." },
          "[09:05:03]:  Backup operation failed: the backup file could not be written in \""
              + juce::String (presetsFolder().string()) + "\": the disk is full." },
    };

    auto main = makeBankMain();
    const auto earlier = backupOf (otherBank());
    fs::create_directories (backupPath().parent_path());

    for (const auto& c : cases)
    {
        // The earlier file is written anew for each case and occupies the plain name. A failed
        // attempt must neither change it nor leave a second file beside it, which is why the count
        // below is exactly 1.
        writeBytes (backupPath(), earlier);
        pedal().clearFaults();
        pedal().addFault (c.rule);
        probe.boxes.clear();
        // Takes the failing write of an earlier round away, so each case starts with the default
        // file access.
        main->bankCommands->seams.fileIo.write = nullptr;
        if (c.fullDisk)
            main->bankCommands->seams.fileIo.write = [] (int, const uint8_t*, size_t) -> long {
                // Fails the way the system's write does, with -1 and the reason in errno. The job
                // takes the words "the disk is full" from that code, so errno has to be set before
                // returning.
                errno = ENOSPC;
                return -1;
            };

        answers = { 1 };
        main->backup_Callback();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); })) << c.what;

        EXPECT_EQ (probe.boxes, (std::vector<Box> { c.box })) << c.what;
        EXPECT_EQ (lastLogLine (*main), c.log) << c.what;
        EXPECT_EQ (main->usb->getProgressText(), "Backup error.") << c.what;
        EXPECT_EQ (fileBytes (backupPath()), earlier) << c.what;
        EXPECT_EQ (filesBeside (backupPath()), 1) << c.what;
        EXPECT_TRUE (pumpUntil ([&] { return main->isLiveReadRunning(); })) << c.what;

        pedal().clearFaults();
        main->usb->open();   // nothing of a lost reply stays queued for the next case
    }
}

// A user without write rights to the backup folder: the pedal's data was read
// whole, so the box and the log line name the folder and why, not the pedal.
TEST_F (BankCommandsTest, ABackupThatCannotBeWrittenNamesTheFolderNotThePedal)
{
    // root writes anywhere: the component and its pool threads run without that power
    ScopedFilePermissions permissions;
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    auto main = makeBankMain();
    const auto presets = presetsFolder();
    const auto programFolder = presets.parent_path();
    // The owner may list and enter the folder but not create anything in it.
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;

    // Which folder is locked decides the message. With presets locked the file can't be created,
    // and with its parent locked the missing presets folder can't be made.
    struct Case
    {
        const char* what;
        fs::path lockedFolder;   // made read-only
        bool presetsExist;
        juce::String cause;
    };
    const Case cases[] = {
        { "the backup folder cannot be written", presets, true,
          "the folder \"" + juce::String (presets.string()) + "\" cannot be written" },
        { "the backup folder is missing and cannot be made", programFolder, false,
          "the folder \"" + juce::String (presets.string()) + "\" is missing and cannot be made: \""
              + juce::String (programFolder.string()) + "\" cannot be written" },
    };
    for (const auto& c : cases)
    {
        // The folders are made, and presets removed where the case wants it missing, before the
        // lock goes on, since afterwards neither step would be permitted.
        fs::create_directories (presets);
        if (! c.presetsExist)
            fs::remove_all (presets);
        fs::permissions (c.lockedFolder, readOnly);
        probe.boxes.clear();
        answers = { 1 };
        main->backup_Callback();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); })) << c.what;
        // Write access comes back before the checks, so the next round can create folders and
        // TearDown can delete them even if an expectation fails.
        fs::permissions (c.lockedFolder, fs::perms::owner_all);

        const auto failure = "the backup file could not be written: " + c.cause;
        EXPECT_EQ (probe.boxes, (std::vector<Box> { { "DA Ridora", "Backup failed: " + failure + "." } })) << c.what;
        EXPECT_EQ (lastLogLine (*main), "[09:05:03]:  Backup operation failed: " + failure + ".") << c.what;
        EXPECT_EQ (main->usb->getProgressText(), "Backup error.") << c.what;
        // 288 read requests of 32 bytes make up the 9216 bytes of the bank, so the failure came
        // after the reading and not from the pedal.
        EXPECT_GE (pedal().requestsWithCommand (0x06).size(), 288u) << c.what;   // the whole bank was read
        EXPECT_TRUE (pumpUntil ([&] { return main->isLiveReadRunning(); })) << c.what;
        // Without this the second round's count would include the requests of the first and could
        // pass without a full read.
        pedal().clearLog();
    }
    EXPECT_FALSE (fs::exists (backupPath()));
}

TEST_F (BankCommandsTest, RestoreWritesTheChosenFileThenReconnects)
{
    auto main = makeBankMain();
    const auto bank = otherBank();
    writeBytes (userFile ("Saved set.bkp"), backupOf (bank));
    chosen = juce::File (userFile ("Saved set.bkp").string());
    // Any value other than -1 will do. It makes the reset visible, which has to happen as the
    // command runs and not when the job ends.
    main->timerState = 3;

    answers = { 1 };
    main->restore_menuCallback();
    EXPECT_EQ (main->timerState.load(), -1);
    EXPECT_EQ (confirmationTexts, juce::StringArray { "Proceed to restore 'Saved set.bkp' to your pedal?" });
    EXPECT_EQ (confirmationButtons.front(), (juce::StringArray { "OK=1", "Cancel=0" }));
    // Checked before messages are pumped, while the progress window is still up. Once the job has
    // ended the pointer is null again, as tested further down.
    ASSERT_NE (main->bankCommands->restorePromptWindow, nullptr);
    EXPECT_EQ (messageOf (*main->bankCommands->restorePromptWindow), "Restoring from backup...");
    EXPECT_TRUE (hasProgressBar (*main->bankCommands->restorePromptWindow));

    ASSERT_TRUE (pumpUntil ([&] { return finished (*main); }));
    EXPECT_EQ (pedal().bank(), bank);
    EXPECT_EQ (pedal().applyCount, 1);
    // The bank goes out in 288 writes of 32 bytes, 9216 in all. Exactly 288 also means that no
    // chunk was sent twice.
    EXPECT_EQ (pedal().requestsWithCommand (0x07).size(), 288u);
    // One pause of four seconds, asked for through the seam and therefore not spent here. The
    // factory reset asks for five.
    EXPECT_EQ (waits, std::vector<int> { 4000 });
    EXPECT_EQ (main->bankCommands->restorePromptWindow, nullptr);

    // the reconnect read the restored bank back
    EXPECT_EQ (std::vector<uint8_t> (main->sharedBuffer, main->sharedBuffer + 9216), bank);
    EXPECT_TRUE (logLines (*main).contains ("[09:05:03]:  Connection OK. Presets read OK."));
    EXPECT_EQ (probe.boxes, (std::vector<Box> { { "Information", "Restore completed." } }));
    EXPECT_EQ (lastLogLine (*main), "[09:05:03]:  > Restore completed.");
    EXPECT_EQ (main->usb->getProgressText(), "Restore complete");
    EXPECT_TRUE (main->isLiveReadRunning());
}

TEST_F (BankCommandsTest, RestoreCancelledAtTheChooserOrThePromptDoesNothing)
{
    startOnHost();
    // A default File is what the chooser gives back when the user picks nothing. The command then
    // has to stop before it asks for confirmation.
    chosen = juce::File();
    commands->restoreCommand();
    EXPECT_EQ (chooserRuns, 1);
    EXPECT_TRUE (confirmationTexts.isEmpty());

    writeBytes (userFile ("a.bkp"), backupOf (otherBank()));
    chosen = juce::File (userFile ("a.bkp").string());
    // This time a file is chosen and the prompt is declined, so there is one confirmation and
    // still neither a progress window nor a job.
    answers = { 0 };
    commands->restoreCommand();
    EXPECT_EQ (confirmationTexts.size(), 1);
    EXPECT_EQ (commands->restorePromptWindow, nullptr);
    EXPECT_FALSE (commands->isJobRunning());
    // the status timer's state reset by each command; the live read was not paused
    EXPECT_EQ (host->calls, (juce::StringArray { "timerState -1", "timerState -1" }));
    EXPECT_TRUE (pedal().requests().empty());
}

TEST_F (BankCommandsTest, AnUnusableBackupWritesNothingAndTheLiveReadRunsAgain)
{
    auto main = makeBankMain();
    const auto whole = backupOf (otherBank());
    // Cut off at 9000 bytes, so its length is wrong. The next file has the full 9227 bytes but
    // foreign content, so a length check alone wouldn't reject it. The third name in the loop is
    // never created.
    writeBytes (userFile ("short.bkp"), std::vector<uint8_t> (whole.begin(), whole.begin() + 9000));
    writeBytes (userFile ("foreign.bkp"), std::vector<uint8_t> (9227, 'x'));

    for (const char* name : { "short.bkp", "foreign.bkp", "gone.bkp" })
    {
        chosen = juce::File (userFile (name).string());
        probe.boxes.clear();
        answers = { 1 };
        main->restore_menuCallback();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); })) << name;

        // The file is judged before the first write, so a bad backup can't leave the pedal with
        // half a bank. That is also why the live read may simply carry on.
        EXPECT_TRUE (pedal().requestsWithCommand (0x07).empty()) << name;
        EXPECT_EQ (pedal().applyCount, 0) << name;
        EXPECT_EQ (main->bankCommands->restorePromptWindow, nullptr) << name;
        EXPECT_EQ (probe.boxes, (std::vector<Box> { { "Information", "Errors detected while reading backup data, please try again." } }))
            << name;
        EXPECT_EQ (lastLogLine (*main), "[09:05:03]:  Restore operation failed due to data error. Please try again.") << name;
        EXPECT_EQ (main->usb->getProgressText(), "Restore error.") << name;
        EXPECT_TRUE (pumpUntil ([&] { return main->isLiveReadRunning(); })) << name;
    }
}

TEST_F (BankCommandsTest, FactoryResetWritesTheImageAndTheReconnectReadsIt)
{
    auto main = makeBankMain();

    answers = { 1 };
    main->factoryReset_menuCallback();
    EXPECT_EQ (confirmationTexts, juce::StringArray { "Proceed to revert to factory-assigned presets?" });
    EXPECT_EQ (confirmationButtons.front(), (juce::StringArray { "OK=1", "Cancel=0" }));
    ASSERT_NE (main->bankCommands->factoryResetPromptWindow, nullptr);
    EXPECT_EQ (messageOf (*main->bankCommands->factoryResetPromptWindow), "Resetting...");
    EXPECT_TRUE (hasProgressBar (*main->bankCommands->factoryResetPromptWindow));

    ASSERT_TRUE (pumpUntil ([&] { return finished (*main); }));
    // The size is filled in by the call and gives the end of the range compared with the pedal's
    // bank.
    int size = 0;
    const uint8_t* image = factoryPresetImage (size);
    EXPECT_EQ (pedal().bank(), std::vector<uint8_t> (image, image + size));
    EXPECT_EQ (pedal().applyCount, 1);
    EXPECT_EQ (waits, std::vector<int> { 5000 });
    EXPECT_EQ (main->bankCommands->factoryResetPromptWindow, nullptr);

    // These titles come from the main component's buffer and not from the pedal, so they show that
    // the reconnect read the new bank. Presets 0 and 95 are the first and the last, which covers
    // both ends of the read.
    EXPECT_EQ (titleAt (main->sharedBuffer, 0), "Space Time    ");
    EXPECT_EQ (titleAt (main->sharedBuffer, 95), "Empty 32C     ");
    EXPECT_EQ (probe.boxes, (std::vector<Box> { { "Information", "Factory reset completed." } }));
    EXPECT_EQ (lastLogLine (*main), "[09:05:03]:  > Factory reset completed.");
    EXPECT_EQ (main->usb->getProgressText(), "Factory reset completed");
    EXPECT_TRUE (main->isLiveReadRunning());
}

TEST_F (BankCommandsTest, FactoryResetCancelledOrRefusedCommitsNothing)
{
    startOnHost();
    answers = { 0 };
    commands->factoryResetCommand();
    EXPECT_EQ (commands->factoryResetPromptWindow, nullptr);
    EXPECT_TRUE (pedal().requests().empty());
    EXPECT_TRUE (host->calls.isEmpty());

    // Write requests are refused partway through the bank, so the job fails with some chunks
    // already sent. The commit must then not follow, which applyCount at 0 confirms.
    pedal().addFault (SimFaultRule { SimFault::refuse, 0x07, 60, 3 });
    answers = { 1 };
    commands->factoryResetCommand();
    ASSERT_TRUE (pumpUntil ([&] { return ! commands->isJobRunning(); }));
    EXPECT_EQ (pedal().applyCount, 0);
    EXPECT_EQ (host->boxes, (std::vector<Box> { { "Information", "Errors detected while reading factory reset data, please try again." } }));
    EXPECT_EQ (host->logLines().strings.getLast(), "[09:05:03]:  Factory reset operation failed due to data error. Please try again.");
    EXPECT_EQ (host->usb->getProgressText(), "Factory reset error.");
    EXPECT_EQ (commands->factoryResetPromptWindow, nullptr);
    // after a failed bank write the live read waits for the next connect: no reconnect, no live read
    EXPECT_EQ (host->calls, (juce::StringArray { "pauseLiveRead", "redraw" }));
}

// The commit that tells the pedal to keep its new bank: written short (0 bytes
// too), the restore or reset is no success.
TEST_F (BankCommandsTest, ACommitWrittenShortIsNotReportedAsCompleted)
{
    writeBytes (userFile ("set.bkp"), backupOf (otherBank()));
    auto main = makeBankMain();

    // Tries a commit of which nothing was written and one cut off after 11 bytes, each for a
    // restore and for a reset, four rounds in all.
    for (int bytes : { 0, 11 })
        for (bool restore : { true, false })
        {
            SCOPED_TRACE (juce::String (bytes) + (restore ? " restore" : " factory reset"));
            // The fault hits only the commit command, so the bank itself goes through and the
            // short commit alone decides the outcome.
            SimFaultRule rule { SimFault::shortWrite, 0x0D };
            rule.bytes = bytes;
            pedal().clearFaults();
            pedal().addFault (rule);
            pedal().applyCount = 0;
            probe.boxes.clear();
            chosen = juce::File (userFile ("set.bkp").string());
            answers = { 1 };
            if (restore)
                main->restore_menuCallback();
            else
                main->factoryReset_menuCallback();
            ASSERT_TRUE (pumpUntil ([&] { return finished (*main); }));

            EXPECT_EQ (pedal().applyCount, 0);
            ASSERT_EQ (probe.boxes.size(), 1u);
            // The exact wording is left open. Neither the box nor the progress text may claim
            // completion, and the progress check ignores case because its success texts vary in
            // capitals.
            EXPECT_FALSE (probe.boxes[0].second.contains ("completed")) << probe.boxes[0].second;
            EXPECT_FALSE (main->usb->getProgressText().containsIgnoreCase ("complete")) << main->usb->getProgressText();
            // After a failed bank write the live read stays off until the next connect, so each
            // round connects again to give the following one a working link.
            main->connect();
        }
}

TEST_F (BankCommandsTest, QuitConnectAndASecondJobAreRefusedWhileEachJobRuns)
{
    writeBytes (userFile ("set.bkp"), backupOf (otherBank()));

    for (auto kind : { BankCommands::Job::backup, BankCommands::Job::restore, BankCommands::Job::factoryReset })
    {
        SCOPED_TRACE ((int) kind);
        // Each kind of job gets an application of its own, so quit counts and refusals start from
        // zero every time.
        QuitProbe quit;
        auto app = makeApplication (quit);
        app->initialise ({});
        auto* main = app->mainWindow->getMainComponent();
        ASSERT_NE (main, nullptr);
        // This main component is made by the application and not by makeBankMain, so the test has
        // to point its boxes and clock at the fixture itself.
        main->seams.messageBox = [this] (const juce::String& title, const juce::String& text) { probe.boxes.emplace_back (title, text); };
        main->seams.localTime = testNow;
        auto& seams = main->bankCommands->seams;
        answerWith (seams);
        chosen = juce::File (userFile ("set.bkp").string());

        // the job stops at its pause (restore, reset) or inside its file write (backup)
        Gate gate;
        // Has to come after answerWith, which would otherwise put the recording wait back and let
        // a restore or reset run through without stopping.
        seams.wait = [&] (int) { gate.pass(); };
        // The gate is passed before any byte is written, so a backup is held with its file
        // unfinished. After the release the data goes to the real write.
        seams.fileIo.write = [&] (int fd, const uint8_t* data, size_t size) {
            gate.pass();
            return (long) ::write (fd, data, size);
        };

        answers = { 1 };
        if (kind == BankCommands::Job::backup)
            main->backup_Callback();
        else if (kind == BankCommands::Job::restore)
            main->restore_menuCallback();
        else
            main->factoryReset_menuCallback();
        // Nothing below means anything unless the job is known to be held. From here it can't end
        // by itself, so every attempt meets a running job.
        ASSERT_TRUE (pumpUntil ([&] { return gate.reached.load(); }));
        ASSERT_TRUE (main->isBankJobRunning());
        probe.boxes.clear();

        app->mainWindow->closeButtonPressed();
        app->systemRequestedQuit();
        EXPECT_EQ (quit.quits, 0);
        EXPECT_EQ (quit.refusalTexts(), (juce::StringArray { Application::quitRefusedText, Application::quitRefusedText }));

        // The simulated interface counts how often a device is opened. An unchanged count and an
        // empty request log show that Connect left the link to the job alone.
        const int opens = sim->openCount();
        pedal().clearLog();
        main->connectButton->onClick();
        EXPECT_EQ (sim->openCount(), opens);
        EXPECT_TRUE (pedal().requests().empty());
        EXPECT_EQ (main->connectButton->getButtonText(), "Connect");

        // Taken as starting values, because the job under test has already used a confirmation
        // and, for a restore, the chooser.
        const int prompts = confirmationTexts.size();
        const int choosers = chooserRuns;
        main->backup_Callback();
        main->factoryReset_menuCallback();
        main->restore_menuCallback();
        EXPECT_EQ (confirmationTexts.size(), prompts);
        EXPECT_EQ (chooserRuns, choosers);
        // Four boxes: one from Connect and one from each of the three menu commands. The refused
        // quits don't count here, as their text goes to the quit probe.
        EXPECT_EQ (probe.boxes, std::vector<Box> (4, Box { "DA Ridora", BankCommands::busyText }));

        gate.open.signal();
        ASSERT_TRUE (pumpUntil ([&] { return finished (*main); }));
        ASSERT_FALSE (probe.boxes.empty());
        // A backup's message goes on with the file's path after "Backup completed.", while the
        // other two end in "completed.", so the two forms are tested separately.
        EXPECT_TRUE (probe.boxes.back().second.startsWith ("Backup completed.") || probe.boxes.back().second.endsWith ("completed."))
            << probe.boxes.back().second;
        // A backup only reads, so it commits nothing. A restore or reset commits exactly once,
        // even after all the refused attempts.
        EXPECT_EQ (pedal().applyCount, kind == BankCommands::Job::backup ? 0 : 1);

        // once it has ended, quitting is allowed again
        app->systemRequestedQuit();
        EXPECT_EQ (quit.quits, 1);
        app->shutdown();
        // The simulated pedal and the fixture's records outlive the application, so they are
        // emptied by hand before the next kind of job.
        pedal().applyCount = 0;
        probe.boxes.clear();
        confirmationTexts.clear();
    }
}

TEST_F (BankCommandsTest, AnExportInProgressHoldsBankJobsBack)
{
    startOnHost();
    // The seam reports an export without one running. The two commands must refuse before they
    // prompt or pause the live read, so confirmations and host calls both stay empty.
    commands->seams.exportRunning = [] { return true; };
    commands->backupPrompt();
    commands->factoryResetCommand();
    EXPECT_TRUE (confirmationTexts.isEmpty());
    EXPECT_EQ (host->boxes, std::vector<Box> (2, Box { "DA Ridora", BankCommands::busyText }));
    EXPECT_TRUE (host->calls.isEmpty());
}

TEST_F (BankCommandsTest, TeardownWaitsForTheRunningJobToFinish)
{
    auto main = makeBankMain();
    Gate gate;
    main->bankCommands->seams.wait = [&] (int) { gate.pass(); };

    answers = { 1 };
    main->factoryReset_menuCallback();
    ASSERT_TRUE (pumpUntil ([&] { return gate.reached.load(); }));

    // The release has to come from another thread, since destroying the main component blocks this
    // one until the job is through.
    std::thread releaser ([&] {
        juce::Thread::sleep (200);
        gate.open.signal();
    });
    const auto start = juce::Time::getMillisecondCounter();
    main.reset();
    releaser.join();

    // The gate opens after about 200 ms, so a teardown that waits can't return much sooner. The
    // limit of 150 leaves room for the time between starting the thread and reading the clock.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 150u);
    EXPECT_EQ (pedal().applyCount, 1);
    // All 288 writes and the single commit reached the pedal, so the teardown let the reset finish
    // instead of cutting it short.
    EXPECT_EQ (pedal().requestsWithCommand (0x07).size(), 288u);
}
