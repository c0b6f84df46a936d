// The exports, drops and Add against the simulated pedal under a temporary
// HOME: the files they leave, the questions and messages, and that no file is
// lost when writing fails.
#include "ScopedHome.h"
#include "common/Pump.h"

#include "app/MainComponentFixture.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "presets/AtomicFile.h"
#include "presets/DefaultAuthor.h"
#include "presets/PresetExport.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetNames.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"
#include "presets/Utf8Text.h"

#include "ScopedFilePermissions.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Renders the component at its own size into a PNG in the current working directory. The picture
// is there to be looked at: no test compares it. The old file is deleted first because a JUCE
// FileOutputStream opens an existing file at its end, so a second run would append a new image
// behind the old one.
void snapshot (juce::Component& c, const char* name)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (name));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Turns the simulated full disk on for one scope and off again on every way out, a failed ASSERT
// included. The scope has to enclose the whole write: for a batch that means finishBatch as well,
// because runBatch returns while the job may still be writing.
struct FullDisk
{
    FullDisk() { AtomicFile::simulateFullDisk (true); }
    ~FullDisk() { AtomicFile::simulateFullDisk (false); }
};
} // namespace

// Runs a real MainComponent against the simulated pedal, with its dialogs replaced by scripted
// answers. Tests set the answers first, drive the component through its prompts, then compare the
// recorded questions, boxes and messages with the files left in the library. Work handed to a job
// or to the message loop needs a pump before its results can be checked.
class ExportJobTest : public MainComponentFixture
{
protected:
    // Declared before main, so it is constructed earlier and, as members are destroyed in reverse
    // order, outlives the component that works in its folders.
    ScopedHome home;
    std::vector<juce::String> questions;
    // What the overwrite question of a single export returns: 1 replaces the file, 0 keeps it. The
    // value stays until a test changes it, so a test with several exports has to set it again
    // between them.
    int answer = 1;
    // The import messages in the order they came, each with its warning flag first and its text
    // second.
    std::vector<std::pair<bool, juce::String>> imports;
    std::unique_ptr<MainComponent> main;

    // Answers for the modal dialogs, used up from the front, one per dialog. Once the list is
    // empty each further dialog gets 0, which Delete/Archive takes as Archive and a drop's
    // overwrite question takes as Cancel.
    std::vector<int> deleteAnswers;
    juce::StringArray modalQuestions;   // the messages of the modal dialogs, in order
    // Becomes true if a dialog is run from a thread other than the message thread and stays true
    // from then on, so one check at the end covers all earlier dialogs.
    bool modalOffMessageThread = false;
    juce::StringArray chosenFiles;

    void SetUp() override { makeMainComponent(); }

    // Builds the component with its seams pointing at this fixture. Tests call it again after
    // changing what the component should meet from its start, such as missing pedals or reduced
    // file rights. The old component goes first, so that two of them do not work on the same
    // library and pedal at once.
    void makeMainComponent()
    {
        main.reset();
        auto s = seams();
        s.overwriteQuestion = [this] (MainComponent&, const juce::String& text) {
            questions.push_back (text);
            return answer;
        };
        s.importMessageBox = [this] (bool warning, const juce::String& text) { imports.emplace_back (warning, text); };
        s.runModalDialog = [this] (juce::AlertWindow& alert) {
            // The description is expected to be the dialog's name, a full stop and a space, then
            // the message. What follows that prefix is recorded; without the prefix JUCE returns
            // an empty string, and a comparison with the expected question would fail.
            modalQuestions.add (alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false));
            modalOffMessageThread |= ! juce::MessageManager::existsAndIsCurrentThread();
            const int a = deleteAnswers.empty() ? 0 : deleteAnswers.front();
            if (! deleteAnswers.empty())
                deleteAnswers.erase (deleteAnswers.begin());
            return a;
        };
        s.chooseImportFiles = [this] (juce::FileChooser&) { return chosenFiles; };
        main = std::make_unique<MainComponent> (s);
        // Boxes shown while the component was being built are dropped, so that tests can count
        // from zero.
        probe.boxes.clear();
    }

    // every file of the library folder itself, with its bytes
    std::map<std::string, std::string> presetFiles() const
    {
        // The map sorts by file name, so two results compare equal whatever order the directory
        // was read in. Subfolders are skipped: files in the archived folder do not count here. The
        // library folder has to exist, as directory_iterator throws otherwise.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator (library()))
            if (e.is_regular_file())
                files[e.path().filename().string()] = readBytes (e.path());
        return files;
    }

    // Writes the title field of a record on the simulated pedal: 14 bytes from offset 82, filled
    // with spaces before the text goes in. "Untitled" gives 8 letters and 6 spaces. The title may
    // have at most 14 characters, since its full length is copied.
    void setPedalTitle (int preset, const char* title)
    {
        auto& bytes = pedal().presets[(size_t) preset];
        std::memset (bytes.data() + 82, ' ', 14);
        std::memcpy (bytes.data() + 82, title, std::strlen (title));
    }

    // The component holds callbacks that capture this fixture, so it is destroyed before the base
    // class takes down its own part.
    void TearDown() override
    {
        main.reset();
        MainComponentFixture::TearDown();
    }

    fs::path library() const { return home.library(); }

    // Goes through the prompt as a user would. The synchronous notification lets the fields'
    // listeners run before the export starts. The question about an existing file, if there is
    // one, is answered from the answer member during the last call.
    void exportSingle (const char* title, const char* author)
    {
        main->exportPresetPrompt();
        main->exportForm->titleField->setText (title, juce::sendNotificationSync);
        main->exportForm->authorField->setText (author, juce::sendNotificationSync);
        main->exportSinglePreset();
    }

    // Starts a batch for presets 0 to 31: bit k of the mask selects preset k, so 0x2F means 0, 1,
    // 2, 3 and 5. The other words of the selection are left as the prompt set them. The call
    // returns with the job possibly still running, so finishBatch has to follow before files or
    // boxes are checked.
    void runBatch (uint32_t mask0, const char* author)
    {
        main->batchExportPrompt();
        main->batchForm->selectionMask[0] = mask0;
        main->batchForm->authorField->setText (author, juce::sendNotificationSync);
        main->batchExportPrompt_Callback();
    }

    // Until the batch has ended: by the status timer's check, or by this one
    // (whichever sees the job's end first), then what the job posted before it.
    void finishBatch()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! main->exportInProgress || main->checkBatchExportEnd(); }));
        // The end of the export can be seen before messages the job posted have been handled, so
        // the loop runs 20 ms more to deliver them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
};

TEST_F (ExportJobTest, SingleExportWritesTheFileAndTheDefaultAuthor)
{
    // The literal fills all 14 bytes of the title: 8 letters and 6 zeros. The prompt has to show
    // the text without the zeros.
    std::memcpy (main->params.title_char, "Big Hall\0\0\0\0\0\0", 14);
    main->params.Wet_X = 77;
    main->exportPresetPrompt();
    EXPECT_EQ (main->exportForm->titleField->getText(), "Big Hall");
    EXPECT_EQ (main->exportForm->authorField->getText(), DefaultAuthor::placeholder);
    snapshot (*main->exportPrompt, "export_prompt.png");
    main->batchExportPrompt();
    snapshot (*main->batchPrompt, "batch_prompt.png");
    // The batch prompt was opened for its picture alone and is closed before the single export is
    // made.
    main->batchForm->onCancel();

    exportSingle ("Abc", "Jane");
    // A file name is the title padded with spaces to 14 characters, followed directly by the
    // author: "Abc", 11 spaces, "Jane". The expected names in the other tests are built the same
    // way.
    const auto file = library() / "Abc           Jane.json";
    ASSERT_TRUE (fs::exists (file));
    // The title starts at byte 82, so "Abc" takes 82 to 84 and 85 to 95 are the rest of the field.
    // In the record in memory they stay zero, while the file checked below holds spaces (32)
    // there: the padding must not leak back into the edited patch.
    for (int i = 85; i < 96; ++i)
        EXPECT_EQ (PresetRecord::bytes (main->params)[i], 0) << i;
    EXPECT_EQ (readBytes (DefaultAuthor::file (library())), "Jane");
    EXPECT_EQ (main->exportForm->defaultAuthor, "Jane");
    // The export has opened the library panel by itself; 300 is its open width and 0 its closed
    // one.
    EXPECT_EQ (main->externalPanelWidth, 300);
    ASSERT_EQ (main->presetLibrary->getRows().size(), 1u);
    EXPECT_EQ (main->presetLibrary->getPresetFileForRow (0).getFileName(), "Abc           Jane.json");
    EXPECT_TRUE (questions.empty());
    EXPECT_TRUE (probe.boxes.empty());

    const auto object = PresetFile::parseObject (readBytes (file));
    EXPECT_EQ ((*object)["Wet_X"], 77);
    EXPECT_EQ ((*object)["Author"], "Jane");
    EXPECT_EQ ((*object)["title_char4"], 32);   // after the synchronisation

    // the next prompt proposes the author just used
    main->exportPresetPrompt();
    EXPECT_EQ (main->exportForm->authorField->getText(), "Jane");
}

// Exports the same title and author four times: as a new file, refused at the question, accepted
// with a full disk, and accepted with room again. The file may change at the last step alone.
TEST_F (ExportJobTest, SingleExportAsksBeforeReplacingAndKeepsTheOldFileOnFailure)
{
    exportSingle ("Abc", "Jane");
    const auto file = library() / "Abc           Jane.json";
    const auto old = readBytes (file);

    // The patch now differs from the stored file, so a write that slipped through would show in
    // the byte comparison.
    main->params.Wet_X = 5;
    answer = 0;
    exportSingle ("Abc", "Jane");
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0], "The title by this author already exists. Overwrite?");
    EXPECT_EQ (readBytes (file), old);

    {
        FullDisk full;
        answer = 1;
        exportSingle ("Abc", "Jane");
    }
    EXPECT_EQ (readBytes (file), old);
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Preset export failed: the file \"Abc           Jane.json\" could not be written: "
                                      "the disk is full. The existing file of that name was kept.");

    // The same export works once the disk has room: the failure left nothing behind that blocks a
    // retry. The box count stays at 1 because this success shows no box.
    exportSingle ("Abc", "Jane");
    EXPECT_EQ ((*PresetFile::parseObject (readBytes (file)))["Wet_X"], 5);
    EXPECT_EQ (probe.boxes.size(), 1u);
}

TEST_F (ExportJobTest, BatchExportReportsWhatFailed)
{
    // preset 2 keeps failing its check on the pedal
    pedal().addFault ({ SimFault::badCrc, 0x06, 0, -1, [] (const std::vector<uint8_t>& r) { return r.size() > 3 && r[3] == 2; } });
    // 0xF selects presets 0 to 3. Three presets share a number, so preset k is called k / 3 + 1
    // followed by the letter at k % 3: preset 2 is 01C and preset 3 is 02A. The failure of 01C
    // must not stop the job from going on to 02A.
    runBatch (0xF, "Bob");
    finishBatch();

    EXPECT_TRUE (fs::exists (library() / "Preset 01A    Bob.json"));
    EXPECT_TRUE (fs::exists (library() / "Preset 01B    Bob.json"));
    EXPECT_FALSE (fs::exists (library() / "Preset 01C    Bob.json"));
    EXPECT_TRUE (fs::exists (library() / "Preset 02A    Bob.json"));
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Preset export finished with errors: 3 of 4 presets exported, 1 failed. "
                                      "1 was not read: the pedal did not answer correctly. Check the USB connection.");
    EXPECT_FALSE (main->exportInProgress);
    EXPECT_EQ (main->exportProgressAlert, nullptr);
    // Progress counts the presets tried, so it reaches 1.0 although one of the four failed.
    EXPECT_DOUBLE_EQ (main->exportProgress, 1.0);

    // a file written by the batch is exactly the pedal's record
    const auto object = PresetFile::parseObject (readBytes (library() / "Preset 01A    Bob.json"));
    Parameters_t loaded {};
    PresetFile::loadRecord (*object, loaded);
    const auto pedalRecord = SimPedal::defaultPreset (0);
    // Compares the first 16 bytes of the record; the author, which the pedal's record does not
    // supply, is checked separately from the JSON.
    EXPECT_EQ (std::memcmp (&loaded, pedalRecord.data(), 16), 0);
    EXPECT_EQ ((*object)["Author"], "Bob");
}

// The first batch makes the files, the second runs with the disk full. Both replacements must
// fail, be counted as write failures rather than read failures, and leave the first batch's bytes
// in place.
TEST_F (ExportJobTest, BatchExportOnAFullDiskLosesNothingAndSaysSo)
{
    runBatch (0x3, "Bob");
    finishBatch();
    const auto before = readBytes (library() / "Preset 01A    Bob.json");
    probe.boxes.clear();

    {
        FullDisk full;
        // Changing a byte on the pedal makes the second export differ from the first. Without it,
        // a file that was wrongly replaced would have the same bytes and the check would pass.
        pedal().presets[0][20] ^= 0xFF;
        runBatch (0x3, "Bob");
        finishBatch();
    }
    EXPECT_EQ (readBytes (library() / "Preset 01A    Bob.json"), before);
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Preset export finished with errors: 0 of 2 presets exported, 2 failed. "
                                      "2 were not written: the disk is full.");
}

TEST_F (ExportJobTest, SecondBatchIsRefusedWhileOneRuns)
{
    // Slow replies keep the first job busy, so that the second request arrives while it still
    // runs.
    pedal().setReadLatency (std::chrono::milliseconds (3));
    runBatch (0x7, "Bob");
    runBatch (0x1, "Other");
    // The refusal comes during the second call itself, so its box is already there before any
    // message is pumped. It is also the first box, ahead of the one that reports the end of the
    // running batch.
    ASSERT_FALSE (probe.boxes.empty());
    EXPECT_EQ (probe.boxes[0].second, "A batch export is still running. Please wait until it has finished.");
    finishBatch();
    EXPECT_EQ (probe.boxes.back().second, "Preset export successful. 3 presets were written.");
    EXPECT_FALSE (fs::exists (library() / "Preset 01A    Other.json"));
    pedal().setReadLatency (std::chrono::microseconds (0));
}

// Runs the batch function directly, without a component or a pedal, over a selection spread across
// all three mask words.
TEST (ExportJobs, BatchProgressCountsPresetsTried)
{
    PresetExport::BatchInput input;
    // Preset number = 32 * word + bit. Bit 0 of word 0 is preset 0, bit 1 of word 1 is 33, bit 2
    // of word 2 is 66 and bit 31 of word 2 is 95, the last of the 96.
    input.mask[0] = 0x1;
    input.mask[1] = 0x2;
    input.mask[2] = 0x80000000u | 0x4;
    const auto scratch = makeScratchFolder ("batch");
    input.library = scratch / "external";
    input.author = "A";

    std::vector<double> progress;
    std::vector<int> asked;
    const auto result = PresetExport::runBatch (input, [&] (int k, uint8_t* out) {
        asked.push_back (k);
        // Fills the whole 96-byte record, title included, with one letter: A for preset 0, H for
        // 33, O for 66 and R for 95. The titles differ, so the files do not compete for a name.
        std::memset (out, 'A' + (k % 26), 96);
        // A nonzero result means the read failed. Preset 33 fails, and its step still moves the
        // progress from 0.25 to 0.5.
        return k == 33 ? 1 : 0;
    }, [&] (double p) { progress.push_back (p); });

    EXPECT_EQ (asked, (std::vector<int> { 0, 33, 66, 95 }));
    EXPECT_EQ (progress, (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));
    EXPECT_EQ (result.exported, 3);
    EXPECT_EQ (result.failed, 1);

    // no selection: nothing written, and the end says success
    PresetExport::BatchInput none;
    // With nothing selected there is nothing to read and no step to report, which is why both
    // callbacks can be null here.
    none.library = input.library;
    EXPECT_EQ (PresetExport::endMessage (PresetExport::runBatch (none, nullptr, nullptr)), "Preset export successful. 0 presets were written.");
    fs::remove_all (scratch);
}

// A row of the on-pedal list dropped on the library exports that row's preset
// as the pedal holds it; the current row exports the current patch with its edits.
TEST_F (ExportJobTest, ARowDroppedOnTheLibraryExportsThatRowsPreset)
{
    const int current = (int) main->sharedParamsTree.getProperty (SharedParamsTree::presetId, -1);
    ASSERT_GE (current, 0);
    // Picks a row other than the current one and wraps round at 96: from preset 94 it gives 2.
    const int other = (current + 4) % 96;
    setPedalTitle (other, "Dragged");
    pedal().presets[(size_t) other][20] = 44;   // Param1_X
    std::memcpy (main->params.title_char, "Edited\0\0\0\0\0\0\0\0", 14);
    main->params.Param1_X = 9;                  // an edit not stored on the pedal
    // Kept to prove that exporting another row's preset does not load it over the edits in memory.
    const auto editCopy = main->params;

    // Calls the drop handler as the drag would, with the row's component ID and the row itself as
    // the source. The drop just opens the export prompt; the file is written when
    // exportSinglePreset is called. The ASSERT leaves this lambda alone, not the test.
    auto dropRow = [this] (int k) {
        auto& row = *main->presetPanel->presetButtons[(size_t) k];
        main->localPresetPanel->itemDropped (juce::DragAndDropTarget::SourceDetails (row.getComponentID(), &row, {}));
        ASSERT_NE (main->exportPrompt, nullptr);
        main->exportForm->authorField->setText ("Bob", juce::sendNotificationSync);
    };
    auto param1 = [this] (const char* name) { return (*PresetFile::parseObject (readBytes (library() / name)))["Param1_X"]; };

    dropRow (other);
    EXPECT_EQ (main->exportForm->titleField->getText(), "Dragged");
    main->exportSinglePreset();
    EXPECT_EQ (param1 ("Dragged       Bob.json"), 44);
    EXPECT_EQ (std::memcmp (&main->params, &editCopy, sizeof (Parameters_t)), 0);   // the edit copy is not touched

    // The pedal still holds the stored version of this row. The title "Edited" and the value 9 can
    // come from the edit copy alone, so they show which source was used.
    dropRow (current);
    EXPECT_EQ (main->exportForm->titleField->getText(), "Edited");
    main->exportSinglePreset();
    EXPECT_EQ (param1 ("Edited        Bob.json"), 9);

    // after a drop, the menu's export is the current patch's again
    dropRow (other);
    // Cancelling has to forget the dragged preset. Otherwise the prompt opened next from the menu
    // would still propose "Dragged" and export the wrong record.
    main->exportForm->onCancel();
    main->exportPresetPrompt();
    EXPECT_EQ (main->exportForm->titleField->getText(), "Edited");
    main->exportForm->onCancel();
    EXPECT_TRUE (probe.boxes.empty());
}

// Checks the decision behind a dropped row as a table: whether the pedal is read, whether a record
// comes back, and which failure text is given. No record with an empty failure means that the
// current patch is to be exported.
TEST (ExportJobs, ADraggedPresetIsReadUnlessItIsTheCurrentOne)
{
    struct Case
    {
        int dragged, current, readResult;
        bool connected;
        // Expected results: read says whether the callback is asked for the dragged preset, record
        // whether a record is returned.
        bool read, record;
        const char* failure;
    };
    // Valid numbers are 0 to 95, so -1 and 96 lead to no read. The failure texts name the preset
    // by number and letter: 4 gives 4 / 3 + 1 = 2 and 4 % 3 = 1, hence "2 - B"; 95 gives "32 - C".
    // The last two rows both fail to read, and the connection state selects the cause that is
    // named.
    const Case cases[] = {
        { 4, 0, 0, true, true, true, "" },
        { 4, 4, 0, true, false, false, "" },     // the current patch, as edited
        { -1, 4, 0, true, false, false, "" },    // a drag that names no preset
        { 96, 4, 0, true, false, false, "" },
        { 4, 0, -1, true, true, false, "Preset 2 - B could not be read: the pedal did not answer correctly. Check the USB connection." },
        { 95, 0, -1, false, true, false, "Preset 32 - C could not be read: no pedal is connected." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.dragged) + " " + std::to_string (c.current) + " " + std::to_string (c.readResult));
        std::vector<int> asked;
        const auto dragged = PresetExport::draggedPreset (c.dragged, c.current, [&] (int k, uint8_t* out) {
            asked.push_back (k);
            // Byte 20 of a record is Param1_X. Finding 77 there later shows that the returned
            // record is the one this callback filled.
            out[20] = 77;
            return c.readResult;
        }, [&] { return c.connected; });
        EXPECT_EQ (asked, c.read ? std::vector<int> { c.dragged } : std::vector<int> {});
        EXPECT_EQ (dragged.record.has_value(), c.record);
        if (dragged.record)
            EXPECT_EQ (dragged.record->Param1_X, 77);
        EXPECT_EQ (dragged.failure, c.failure);
    }
}

// Drops six items at once, three of them usable. The good ones must be copied and renamed although
// the others are refused.
TEST_F (ExportJobTest, DroppedFilesAreCopiedAndNamed)
{
    const auto outside = home.folder / "Desktop";
    // A folder whose name ends in .json shows that the extension is not enough for an item to be
    // taken.
    fs::create_directories (outside / "folder.json");
    // The author is the first letter of the file name, so Foo.json becomes title "Foo" with author
    // "F". Bar.JSON checks that the extension is matched without regard to case and ends up as
    // .json in the library.
    for (const char* name : { "Foo.json", "Bar.JSON", "Baz.json" })
        writeBytes (outside / name, std::string ("{\"Author\": \"") + name[0] + "\"}");
    writeBytes (outside / "notes.txt", "x");

    testing::internal::CaptureStdout();
    main->processDroppedFiles ({ (outside / "Foo.json").c_str(), (outside / "Bar.JSON").c_str(), (outside / "Baz.json").c_str(),
                                 (outside / "notes.txt").c_str(), (outside / "folder.json").c_str(), "" },
                               true);
    EXPECT_EQ (main->externalPanelWidth, 300);
    pumpUntil ([this] { return main->presetLibrary->getRows().size() == 3; });
    // The condition is never met, so this just runs the message loop for 50 ms: a late extra
    // message would be caught by the comparison of imports below.
    pumpUntil ([] { return false; }, 50);
    EXPECT_NE (testing::internal::GetCapturedStdout().find ("3 file(s) dropped."), std::string::npos);

    EXPECT_TRUE (fs::exists (library() / "Foo           F.json"));
    EXPECT_TRUE (fs::exists (library() / "Bar           B.json"));
    EXPECT_TRUE (fs::exists (library() / "Baz           B.json"));
    // what was not taken is said in the window, once for the whole drop
    EXPECT_EQ (imports, (std::vector<std::pair<bool, juce::String>> {
                            { true, "These dropped items were not added to the library:\n"
                                    "\"notes.txt\" is not a preset file (.json).\n"
                                    "\"folder.json\" is a folder.\n"
                                    "An empty path names no file." } }));
}

// Passes false to copyDroppedFiles, so each refused item gets a message of its own instead of one
// summary for the whole drop. The second half checks a copy that meets a full disk.
TEST_F (ExportJobTest, ChosenFilesGiveTheirMessagesAndReplaceAtomically)
{
    auto& lib = *main->presetLibrary;
    const auto outside = home.folder / "Desktop";
    fs::create_directories (outside / "folder.json");
    writeBytes (outside / "Foo.json", "{\"Author\": \"New\"}");
    // Old.json lies in the archived subfolder, not in the library folder itself. It therefore
    // counts as a file to copy, while In.json is refused as already present.
    fs::create_directories (library() / "archived");
    writeBytes (library() / "archived" / "Old.json", "{\"Author\": \"Arch\"}");
    writeBytes (library() / "In.json", "{}");

    testing::internal::CaptureStdout();
    // Two of the four are copied, Old.json and Foo.json; the folder and In.json give the two
    // messages. The number printed on standard output counts the items passed in, not the copies.
    const int copied = lib.copyDroppedFiles ({ (outside / "folder.json").c_str(), (library() / "In.json").c_str(),
                                               (library() / "archived" / "Old.json").c_str(), (outside / "Foo.json").c_str() },
                                             false);
    // The messages may arrive through the message loop after the copy has returned, so the test
    // waits for them before counting.
    pumpUntil ([this] { return imports.size() >= 2; });
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "4 file(s) dropped.");
    EXPECT_EQ (copied, 2);
    ASSERT_EQ (imports.size(), 2u);
    EXPECT_TRUE (imports[0].first);
    EXPECT_EQ (imports[0].second, "The selected item \"folder.json\" is not a valid file.");
    EXPECT_EQ (imports[1].second, "The file \"In.json\" is already in the shared preset folder.");
    EXPECT_TRUE (fs::exists (library() / "Old           Arch.json"));   // synchronised after the copy
    EXPECT_TRUE (fs::exists (library() / "archived" / "Old.json"));

    // a copy onto an existing name replaces it, and a failed one keeps it
    writeBytes (library() / "Foo.json", "old bytes");
    {
        FullDisk full;
        testing::internal::CaptureStdout();
        lib.copyDroppedFiles ({ (outside / "Foo.json").c_str() }, false);
        testing::internal::GetCapturedStdout();
    }
    pumpUntil ([this] { return imports.size() >= 3; });
    ASSERT_EQ (imports.size(), 3u);
    EXPECT_EQ (imports[2].second, "Failed to copy the file \"Foo.json\": the disk is full. The library's file of that name was kept.");
    EXPECT_EQ (readBytes (library() / "Foo.json"), "old bytes");
}

// Opening the panel reads the library, so a file written straight into the folder appears as a
// row. A second toggle must bring the width back to 0.
TEST_F (ExportJobTest, TogglingTheLibraryTwiceReturnsToTheStart)
{
    writeBytes (library() / "Foo.json", "{}");
    main->toggleExternalPanel();
    EXPECT_EQ (main->externalPanelWidth, 300);
    EXPECT_EQ (main->presetLibrary->getRows().size(), 1u);
    main->toggleExternalPanel();
    EXPECT_EQ (main->externalPanelWidth, 0);
}

// Five presets with the same title and author would all have the same file name. Each must get a
// file of its own, keep it through synchronisations, and get the same one again at the next
// export.
TEST_F (ExportJobTest, PresetsSharingATitleEachKeepTheirOwnFile)
{
    for (int k = 0; k < 4; ++k)
    {
        setPedalTitle (k, "Untitled");
        pedal().presets[(size_t) k][20] = (uint8_t) (10 + k);   // Param1_X tells them apart
    }
    setPedalTitle (5, "Untitled");
    pedal().presets[5][20] = 15;
    // The numbers follow the order of export among files of the same name, not the preset number:
    // preset 5 is the fifth "Untitled" and so gets "(5)", with marker 15.
    runBatch (0x2F, "Bob");   // 0..3 and 5
    finishBatch();

    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Preset export successful. 5 presets were written.");
    const std::pair<const char*, int> expected[] = {
        { "Untitled      Bob.json", 10 },     { "Untitled      Bob (2).json", 11 }, { "Untitled      Bob (3).json", 12 },
        { "Untitled      Bob (4).json", 13 }, { "Untitled      Bob (5).json", 15 },
    };
    auto check = [&] (const char* when) {
        // Reading the marker from each name proves which preset went into which file; counting the
        // files alone would not notice two that had been swapped.
        for (const auto& [name, marker] : expected)
        {
            const auto object = PresetFile::parseObject (readBytes (library() / name));
            ASSERT_TRUE (object.has_value()) << name << " " << when;
            EXPECT_EQ ((*object)["Param1_X"], marker) << name << " " << when;
        }
    };
    check ("after the export");

    // the synchronisation keeps the numbered names and lists every file
    main->syncPresetLibrary (1);
    // The second run must find nothing left to rename: a synchronisation of an already
    // synchronised library leaves the names alone.
    main->syncPresetLibrary (1);
    check ("after synchronising");
    EXPECT_EQ (main->presetLibrary->getRows().size(), 5u);

    // a second export of the same selection replaces the same five files
    probe.boxes.clear();
    // Changes the second "Untitled" alone. Its new value must turn up in "(2)", which shows that
    // the repeated export gives each preset its earlier name.
    pedal().presets[1][20] = 99;
    runBatch (0x2F, "Bob");
    finishBatch();
    EXPECT_EQ (presetFiles().size(), 5u);
    EXPECT_EQ ((*PresetFile::parseObject (readBytes (library() / "Untitled      Bob (2).json")))["Param1_X"], 99);
}

// The author is cleaned before it becomes part of a file name: "  Bob " is written as "Bob" and an
// empty author as "Unknown Author". A repeated export must recognise the files under the cleaned
// name, or each round would add further numbered copies.
TEST_F (ExportJobTest, ReExportsWithABlankOrPaddedAuthorReplaceTheirOwnFiles)
{
    // Collects the names ending in .json, in the sorted order of the map, so they can be compared
    // directly with the expected lists.
    auto jsonNames = [this] {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : presetFiles())
            if (Utf8Text::endsWithIgnoringCase (name, ".json"))
                names.push_back (name);
        return names;
    };
    setPedalTitle (0, "Untitled");
    setPedalTitle (1, "Untitled");
    // each author in a library of its own: the files it ends with after every round
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "  Bob ", { "Preset 01C    Bob.json", "Untitled      Bob (2).json", "Untitled      Bob.json" } },
        { "", { "Preset 01C    Unknown Author.json", "Untitled      Unknown Author (2).json",
                "Untitled      Unknown Author.json" } },
    };
    // The expected names are in byte order: "Preset" comes before "Untitled", and "Bob (2).json"
    // before "Bob.json" because a space sorts before a full stop. The first entry is thus the file
    // of preset 2, whose marker is checked in each round.
    for (const auto& [author, expected] : cases)
    {
        SCOPED_TRACE (std::string ("author \"") + author + "\"");
        fs::remove_all (library());
        // Round 0 creates the files. Rounds 1 and 2 must replace them, which is why the same three
        // names are expected each time.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (round);
            // The marker is 40, 41, then 42, so the check fails if a round leaves the file of the
            // round before in place.
            pedal().presets[2][20] = (uint8_t) (40 + round);
            runBatch (0x7, author);
            finishBatch();
            main->syncPresetLibrary (1);
            EXPECT_EQ (jsonNames(), expected);
            EXPECT_EQ ((*PresetFile::parseObject (readBytes (library() / expected[0])))["Param1_X"], 40 + round);
        }
    }
}

// Keeps asking for synchronisations while a batch replaces files in the same folder. Both can
// rename or rewrite library files, so each round checks that all 12 presets are present under the
// right name with that round's values.
TEST_F (ExportJobTest, SynchronisationsRacingABatchExportLoseNoExport)
{
    // files of an earlier export, which the batch replaces while the library synchronises
    runBatch (0xFFF, "Bob");
    finishBatch();
    probe.boxes.clear();
    bool refreshAskedDuringAJob = false;
    for (int round = 0; round < 3; ++round)
    {
        // The marker is round * 20 + k. With k below 12 the ranges 0 to 11, 20 to 31 and 40 to 51
        // do not overlap, so a leftover from an earlier round cannot pass for a new file.
        for (int k = 0; k < 12; ++k)
            pedal().presets[(size_t) k][20] = (uint8_t) (round * 20 + k);
        setPedalTitle (0, "Untitled");
        setPedalTitle (1, "Untitled");
        pedal().setReadLatency (std::chrono::microseconds (1500));
        // The last round uses a new author. Its rows can then be told apart from those of the
        // earlier rounds when the refresh is checked at the end.
        runBatch (0xFFF, round == 2 ? "Cy" : "Bob");
        int synchronisations = 0;
        // the status timer may end the export while the loop lets messages run
        while (main->exportInProgress && ! main->exportDone.load())
        {
            // on a busy machine the job can run whole between two requests: note whether
            // one that refreshes the rows came while it ran (it then runs at the job's end)
            if (round == 2 && synchronisations % 2 == 1 && main->presetLibrary->lock().jobRunning())
                refreshAskedDuringAJob = true;
            // Alternates between a synchronisation without a refresh of the rows (0) and one with
            // it (1), starting with 0.
            main->syncPresetLibrary (synchronisations % 2);
            ++synchronisations;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        // If the status timer has already seen the end inside the loop, there is nothing left to
        // finish.
        if (main->exportInProgress)
            finishBatch();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        pedal().setReadLatency (std::chrono::microseconds (0));
        EXPECT_GE (synchronisations, 1);

        const auto author = std::string (round == 2 ? "Cy" : "Bob");
        for (int k = 0; k < 12; ++k)
        {
            // Presets 0 and 1 share the title "Untitled", so the second one gets "(2)". The rest
            // use their default titles: k = 7 gives 7 / 3 + 1 = 3 and the letter at 1, so "Preset
            // 03B", 4 spaces and the author.
            const auto name = k == 0 ? "Untitled      " + author + ".json"
                            : k == 1 ? "Untitled      " + author + " (2).json"
                                     : juce::String::formatted ("Preset %02d%c    ", k / 3 + 1, "ABC"[k % 3]).toStdString() + author + ".json";
            const auto object = PresetFile::parseObject (readBytes (library() / name));
            ASSERT_TRUE (object.has_value()) << name << " round " << round;
            EXPECT_EQ ((*object)["Param1_X"], round * 20 + k) << name << " round " << round;
        }
        ASSERT_EQ (probe.boxes.size(), 1u);
        // Compares the beginning only, because a batch that replaced files goes on to say where
        // the old versions were kept.
        EXPECT_TRUE (probe.boxes[0].second.startsWith ("Preset export successful. 12 presets were written."))
            << probe.boxes[0].second;
        probe.boxes.clear();
    }

    // a synchronisation asked for during the job ran at its end: the rows show the last export's files
    // (that it runs is the lock's own test; here, that it comes after the race)
    if (! refreshAskedDuringAJob)
        return;
    pumpUntil ([this] {
        const auto& rows = main->presetLibrary->getRows();
        return std::count_if (rows.begin(), rows.end(), [] (const LibraryRow& r) { return r.author == "Cy"; }) == 12;
    }, 2000);
    // The wait above ends quietly when its 2 seconds run out, so the count is taken again here,
    // where a wrong number fails the test.
    const auto& rows = main->presetLibrary->getRows();
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const LibraryRow& r) { return r.author == "Cy"; }), 12);
}

// Tries each way of changing the library in turn while its folder can be read but not written.
// Each attempt must name the folder as the cause, and at the end the files must have the same
// bytes as before the first attempt.
TEST_F (ExportJobTest, AReadOnlyLibraryReportsEveryFailureAndLosesNothing)
{
    // root writes anywhere: the component and its pool threads run without that power
    ScopedFilePermissions permissions;
    // If the restriction does not take effect, the writes below would succeed and the test would
    // prove nothing, so it stops here.
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    // SetUp built its component before the rights were reduced, so a new one is made under them.
    makeMainComponent();

    fs::create_directories (library());
    Parameters_t keep {};
    keep.Param1_X = 7;
    writeBytes (library() / "Keep          Mia.json", PresetFile::writtenForm (keep, "Mia"));
    writeBytes (library() / "Other         Mia.json", PresetFile::writtenForm (keep, "Mia"));
    // Opens and synchronises the library while it can still be written. The names and contents
    // settle now, and the copy in before is taken after this.
    main->toggleExternalPanel();
    ASSERT_EQ (main->presetLibrary->getRows().size(), 2u);
    const auto outside = home.folder / "Desktop";
    fs::create_directories (outside);
    writeBytes (outside / "New.json", "{\"Author\": \"Zed\"}");

    // Read and execute let the folder be listed and its files opened, but without write permission
    // no entry can be created, renamed or deleted in it.
    fs::permissions (library(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                    | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto before = presetFiles();
    auto& panel = *main->localPresetPanel;
    // Titles in the rows can be padded with spaces, so they are trimmed before the comparison. The
    // result is -1 when no row has the title.
    auto rowOf = [&] (const char* title) {
        for (size_t i = 0; i < panel.rows.size(); ++i)
            if (PresetNames::trim (panel.rows[i].title) == title)
                return (int) i;
        return -1;
    };
    auto lastBox = [this] { return probe.boxes.empty() ? juce::String() : probe.boxes.back().second; };

    // every failure names the folder that cannot be written; a kept file only where there is one
    const auto folder = "the folder \"" + juce::String (library().string()) + "\" cannot be written";

    // single export
    answer = 1;
    // "Keep" already exists, so the question is answered with OK and the message adds that the old
    // file was kept. "Fresh" below has no earlier file, and its message must not claim one.
    exportSingle ("Keep", "Mia");
    EXPECT_EQ (lastBox(), "Preset export failed: the file \"Keep          Mia.json\" could not be written: " + folder
                              + ". The existing file of that name was kept.");
    exportSingle ("Fresh", "Mia");
    EXPECT_EQ (lastBox(), "Preset export failed: the file \"Fresh         Mia.json\" could not be written: " + folder + ".");

    // batch export
    runBatch (0x3, "Mia");
    finishBatch();
    EXPECT_EQ (lastBox(), "Preset export finished with errors: 0 of 2 presets exported, 2 failed. 2 were not written: "
                              + folder + ".");

    // a drop, and Add
    testing::internal::CaptureStdout();
    main->processDroppedFiles ({ juce::String ((outside / "New.json").string()) }, false);
    // The drop's message is awaited before Add starts, so that the two cannot be mixed up.
    pumpUntil ([this] { return imports.size() == 1; }, 5000);
    chosenFiles = { juce::String ((outside / "New.json").string()) };
    panel.buttonClicked (&panel.addButton);
    pumpUntil ([this] { return imports.size() == 2; }, 5000);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ (imports.size(), 2u);
    for (const auto& import : imports)
        EXPECT_EQ (import.second, "Failed to copy the file \"New.json\": " + folder + ".");

    // Modify
    panel.openEditPopup (rowOf ("Keep"));
    panel.editForm->titleField->setText ("Changed", juce::dontSendNotification);
    panel.modifyAction();
    EXPECT_EQ (lastBox(), "The preset file \"Keep          Mia.json\" could not be changed: " + folder + ". It was left as it is.");
    // The edit popup stays open after the failure, with the user's input still in it, and has to
    // be closed by Cancel.
    EXPECT_NE (panel.editPopup, nullptr);
    panel.cancelAction();

    // Delete and Archive
    deleteAnswers = { 1 };
    // Answer 1 chooses Delete in this dialog and answer 0, used next, chooses Archive. Archiving
    // fails one step earlier than a plain move: the archived folder does not exist yet and cannot
    // be made inside the read-only library.
    panel.deleteOrArchiveRow (rowOf ("Keep"));
    EXPECT_EQ (lastBox(), "The preset file \"Keep          Mia.json\" could not be deleted: " + folder + ".");
    deleteAnswers = { 0 };
    panel.deleteOrArchiveRow (rowOf ("Other"));
    EXPECT_EQ (lastBox(), "The preset file \"Other         Mia.json\" could not be moved into the archived folder: "
                              "the folder \"" + juce::String ((library() / "archived").string()) + "\" is missing and cannot be made: \""
                              + juce::String (library().string()) + "\" cannot be written.");

    EXPECT_EQ (presetFiles(), before);
    EXPECT_EQ (main->presetLibrary->getRows().size(), 2u);
    // Gives the owner the rights back, so that the temporary folder can be removed afterwards.
    fs::permissions (library(), fs::perms::owner_all, fs::perm_options::add);
    // Destroys the component while the reduced rights still apply. TearDown would do it later,
    // after the local permissions object has gone.
    main.reset();
}

// What a new user meets: a home that cannot be written (the library cannot
// even be made there), and a batch export with no pedal connected.
TEST_F (ExportJobTest, FailuresNameTheirRealCause)
{
    // The component is built anew after the pedals are gone, so it starts without one, as on a
    // first launch.
    sim->removeAllPedals();
    makeMainComponent();
    // Selects all 32 presets of the first mask word. Each of them has to be counted as not read,
    // with the missing pedal as the single cause.
    runBatch (0xFFFFFFFF, "Mia");
    finishBatch();
    ASSERT_FALSE (probe.boxes.empty());
    EXPECT_EQ (probe.boxes.back().second, "Preset export finished with errors: 0 of 32 presets exported, 32 failed. "
                                          "32 were not read: no pedal is connected.");

    ScopedFilePermissions permissions;
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    // The order matters: Documents has to be removed while the home can still be written. After
    // the next line neither it nor the library inside it can be made again.
    fs::remove_all (home.folder / "Documents");
    fs::permissions (home.folder, fs::perms::owner_read | fs::perms::owner_exec);
    makeMainComponent();
    answer = 1;
    exportSingle ("Untitled", "Alex Moore");
    // The rights come back before the checks, because a failed ASSERT leaves the test at once and
    // would otherwise leave a home folder that cannot be cleaned up.
    fs::permissions (home.folder, fs::perms::owner_all);
    main.reset();

    ASSERT_FALSE (probe.boxes.empty());
    EXPECT_EQ (probe.boxes.back().second, "Preset export failed: the file \"Untitled      Alex Moore.json\" could not be written: the folder \""
                                              + juce::String (library().string()) + "\" is missing and cannot be made: \""
                                              + juce::String (home.folder.string()) + "\" cannot be written.");
    // The file did not exist, so there was nothing to ask about, even though answer was set to 1.
    EXPECT_TRUE (questions.empty());
}

// A library row clicked while a batch export runs asks for the index only; it
// is put off until the export ends. The job's end hands it to the message loop
// and the batch's end, seen by the status timer, synchronises the rows:
// whichever comes first, the library ends the same, its rows and list.json
// listing every exported file (list.json in the form a synchronisation of the
// rows leaves it, the title parts).
TEST_F (ExportJobTest, ARowClickedDuringABatchExportUpdatesTheIndexAfterIt)
{
    for (const bool endSeenFirst : { false, true })
    {
        SCOPED_TRACE (endSeenFirst ? "the batch's end seen first" : "the job's message first");
        fs::remove_all (library());
        exportSingle ("Abc", "Jane");   // a row to click, the panel shown
        auto& panel = *main->localPresetPanel;
        ASSERT_EQ (panel.rows.size(), 1u);
        int loaded = 0;
        panel.onPresetSelected = [&loaded] { ++loaded; };   // the click's own work, without the pedal

        // the job stops in its read of preset 1 until released
        juce::WaitableEvent reached, release;
        // Lets the gate stop the job once: the first request for preset 1 sets the flag, and
        // further requests for it pass straight through.
        std::atomic<bool> held { false };
        SimFaultRule gate { SimFault::noReply, 0x06 };
        gate.times = -1;
        // Uses the fault rule as a hook on the pedal's requests. It returns false for all of them,
        // so the fault itself is not applied and the replies stay normal. Byte 3 of the request is
        // the preset number, which is why the size is checked first.
        gate.when = [&] (const std::vector<uint8_t>& request) {
            if (request.size() > 3 && request[3] == 1 && ! held.exchange (true))
            {
                reached.signal();
                release.wait (-1);
            }
            return false;
        };
        pedal().addFault (gate);

        runBatch (0x7, "Bob");
        // With the timer running, the status check could see the end of the batch by itself, and
        // the order that this case sets up would be left to chance.
        main->stopTimer();   // the batch's end is seen below, in the order of this case
        // Waits without dispatching messages until the job stands in its read. Preset 0 is already
        // past by then and preset 2 still to come, so the click falls in the middle of the export.
        ASSERT_TRUE (reached.wait (60000));
        ASSERT_TRUE (main->presetLibrary->lock().jobRunning());
        const auto index = LibrarySync::indexFile (library());
        const auto indexBefore = readBytes (index);
        panel.selectedRowsChanged (0);
        EXPECT_EQ (loaded, 1);
        EXPECT_EQ (readBytes (index), indexBefore);   // not while the job writes

        release.signal();
        // Waits for the job's end without letting messages run. What the job posted stays in the
        // queue, so the lines below decide whether it or the batch's end is handled first.
        ASSERT_TRUE (waitWithoutMessages ([this] { return main->exportDone.load(); }));
        if (! endSeenFirst)
            ASSERT_TRUE (runPostedMessages());
        EXPECT_TRUE (main->checkBatchExportEnd());
        ASSERT_TRUE (runPostedMessages());
        // The gate refers to local variables of this pass, so it has to be removed before they go
        // out of scope.
        pedal().clearFaults();

        const std::vector<std::string> files { "Abc           Jane.json", "Preset 01A    Bob.json",
                                               "Preset 01B    Bob.json", "Preset 01C    Bob.json" };
        std::vector<std::string> rows, listed, indexed;
        for (const auto& row : panel.rows)
            rows.push_back (row.fileName);
        const auto array = PresetFile::parseArray (readBytes (index));
        ASSERT_TRUE (array.has_value()) << readBytes (index);
        for (const auto& element : *array)
            listed.push_back (element["name"].get<std::string>());
        // The index holds the title part without the author: the first 14 characters of the file
        // name and ".json", so "Preset 01A    Bob.json" is listed as "Preset 01A    .json".
        for (const auto& file : files)
            indexed.push_back (file.substr (0, 14) + ".json");
        std::sort (rows.begin(), rows.end());
        std::sort (listed.begin(), listed.end());
        EXPECT_EQ (rows, files);
        EXPECT_EQ (listed, indexed);
        ASSERT_EQ (probe.boxes.size(), 1u);
        EXPECT_EQ (probe.boxes[0].second, "Preset export successful. 3 presets were written.");
        probe.boxes.clear();
    }
}

// A batch export ends with the library's rows and index showing what it wrote,
// whether the library was open when it started or the export opened it.
TEST_F (ExportJobTest, TheLibraryTableShowsTheBatchExportWhenItEnds)
{
    for (const bool openBefore : { true, false })
    {
        SCOPED_TRACE (openBefore ? "library open" : "library closed");
        fs::remove_all (library());
        // Toggles only when the panel is not yet in the state this case needs. The first pass
        // leaves the library open, so the second one has to close it.
        if ((main->externalPanelWidth != 0) != openBefore)
            main->toggleExternalPanel();
        auto& panel = *main->localPresetPanel;
        ASSERT_EQ (panel.getNumRows(), 0);
        probe.boxes.clear();

        runBatch (0x7, "Bob");
        finishBatch();
        ASSERT_EQ (probe.boxes.size(), 1u);
        EXPECT_EQ (probe.boxes[0].second, "Preset export successful. 3 presets were written.");
        EXPECT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.table.getNumRows(), 3);
        std::vector<std::string> shown;
        for (const auto& row : panel.rows)
            shown.push_back (PresetNames::trim (row.title) + "/" + row.author);
        // The order of the table's rows is not what is tested here, so the entries are sorted
        // before the comparison.
        std::sort (shown.begin(), shown.end());
        EXPECT_EQ (shown, (std::vector<std::string> { "Preset 01A/Bob", "Preset 01B/Bob", "Preset 01C/Bob" }));
        const auto index = PresetFile::parseArray (readBytes (LibrarySync::indexFile (library())));
        ASSERT_TRUE (index.has_value());
        EXPECT_EQ (index->size(), 3u);
    }
    main->setSize (1230, 731);
    snapshot (*main, "library_after_batch_export.png");
}

// Every export says in the log what it wrote and where (or why it did not).
TEST_F (ExportJobTest, EveryExportLogsWhatItWroteAndWhere)
{
    const auto folder = juce::String (library().string());
    // Gives an empty string for an empty log, so a missing line shows as a failed comparison
    // rather than as an access outside the list.
    auto lastLine = [this] { return logLines (*main).isEmpty() ? juce::String() : logLines (*main)[logLines (*main).size() - 1]; };

    exportSingle ("Abc", "Jane");
    EXPECT_EQ (lastLine(), "[09:05:03]:  Preset exported to \"" + folder + "/Abc           Jane.json\".");

    answer = 0;   // the question before the file is replaced: Cancel
    exportSingle ("Abc", "Jane");
    EXPECT_EQ (lastLine(), "[09:05:03]:  Preset export cancelled: the file \"" + folder + "/Abc           Jane.json\" was kept.");

    {
        FullDisk full;
        // The answer is still 0, but no file has the title "Full" yet. No question is asked, and
        // the export gets as far as the write that fails.
        exportSingle ("Full", "Jane");
    }
    EXPECT_EQ (lastLine(), "[09:05:03]:  Preset export failed: the file \"Full          Jane.json\" could not be written: "
                           "the disk is full.");

    // a row of the on-pedal list dragged onto the library
    const int current = (int) main->sharedParamsTree.getProperty (SharedParamsTree::presetId, -1);
    auto& row = *main->presetPanel->presetButtons[(size_t) ((current + 1) % 96)];
    main->localPresetPanel->itemDropped (juce::DragAndDropTarget::SourceDetails (row.getComponentID(), &row, {}));
    ASSERT_NE (main->exportPrompt, nullptr);
    // The title alone is set. The author field keeps the proposed "Jane" from the exports above,
    // as the expected file name shows.
    main->exportForm->titleField->setText ("Dragged", juce::sendNotificationSync);
    main->exportSinglePreset();
    EXPECT_EQ (lastLine(), "[09:05:03]:  Preset exported to \"" + folder + "/Dragged       Jane.json\".");

    runBatch (0x3, "Bob");
    finishBatch();
    EXPECT_EQ (lastLine(), "[09:05:03]:  Batch export: 2 of 2 presets written to \"" + folder + "\".");

    {
        FullDisk full;
        runBatch (0x3, "Bob");
        finishBatch();
    }
    // The log line gives the count and folder as for a success and adds the cause, so a batch that
    // wrote nothing can still be traced to its folder.
    EXPECT_EQ (lastLine(), "[09:05:03]:  Batch export: 0 of 2 presets written to \"" + folder
                               + "\". 2 were not written: the disk is full.");
}

// A batch export replaces a library file of the same title and author without
// asking, but keeps its old bytes in the archived folder, as Add and a drop do;
// the box and the log say so and where. Every other file stays as it was.
TEST_F (ExportJobTest, ABatchExportKeepsTheLibraryFilesItReplacesInTheArchivedFolder)
{
    const auto folder = library().string();
    setPedalTitle (0, "Big Hall");
    fs::create_directories (library() / "archived");
    const auto own = library() / "Big Hall      Jane.json";
    writeBytes (own, "{\"Author\": \"Jane\", \"Param1_X\": 7, \"note\": \"the user's own\"}");
    // Occupies the name the old version would take in the archived folder. The batch has to choose
    // "(2)" there instead of overwriting what was archived earlier.
    writeBytes (library() / "archived" / own.filename(), "archived before");
    writeBytes (library() / "Other         Jane.json", "{\"Author\": \"Jane\"}");
    // Synchronising may rewrite a file into the library's own form. Doing it first makes the bytes
    // in before the ones the batch really meets.
    main->syncPresetLibrary (1);   // the files as the library keeps them
    const auto before = presetFiles();
    const auto old = before.at (own.filename().string());

    // Preset 0 is titled "Big Hall" and meets the existing file; preset 1 keeps its default title
    // and is new. One of the two writes is therefore a replacement.
    runBatch (0x3, "Jane");
    finishBatch();

    const auto after = presetFiles();
    EXPECT_NE (readBytes (own), old);   // the pedal's preset is in the file now
    const auto keptAs = library() / "archived" / "Big Hall      Jane (2).json";
    EXPECT_EQ (readBytes (keptAs), old);
    EXPECT_EQ (readBytes (library() / "archived" / own.filename()), "archived before");
    EXPECT_EQ (after.at ("Other         Jane.json"), before.at ("Other         Jane.json"));
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Preset export successful. 2 presets were written. The library file \"Big Hall      "
                                      "Jane.json\" was replaced; its old version was kept in the archived folder as \"Big Hall      Jane (2).json\".");
    const auto lines = logLines (*main);
    EXPECT_EQ (lines[lines.size() - 1], juce::String ("[09:05:03]:  Batch export: 2 of 2 presets written to \"" + folder
                                                      + "\". The library file \"Big Hall      Jane.json\" was replaced; its old "
                                                        "version was kept in \"" + folder + "/archived\" as \"Big Hall      Jane (2).json\"."));

    // a second export replaces both; the log names the folder that keeps them
    runBatch (0x3, "Jane");
    finishBatch();
    // Both files exist from the first run, so two are replaced. For more than one the text gives a
    // count and the folder instead of naming each file.
    EXPECT_TRUE (logLines (*main)[logLines (*main).size() - 1].endsWith (
        "2 library files of the same names were replaced; the old versions were kept in \"" + folder + "/archived\"."));
}

// A drop of files named as library files asks once, on the message thread and
// before the copy starts; Cancel keeps the library's files, OK replaces them
// and keeps their old bytes in the archived folder. The log says which.
TEST_F (ExportJobTest, ADropAsksOnceBeforeReplacingLibraryFilesAndKeepsTheOldOnes)
{
    Parameters_t own {};
    own.Param1_X = 1;
    const char* names[] = { "Big Hall      Jane.json", "Room          Jane.json" };
    fs::create_directories (library());
    for (const char* name : names)
        writeBytes (library() / name, PresetFile::writtenForm (own, "Jane"));
    // Opening the panel synchronises the library, so the bytes read next are the ones that must
    // later be found in the archived folder.
    main->toggleExternalPanel();
    std::map<std::string, std::string> libraryBytes;   // as the synchronisation left them
    for (const char* name : names)
        libraryBytes[name] = readBytes (library() / name);

    const auto outside = home.folder / "Desktop";
    fs::create_directories (outside);
    Parameters_t theirs {};
    // The marker tells the files apart by origin: 1 is the library's own version, 2 the dropped
    // one.
    theirs.Param1_X = 2;
    for (const char* name : names)
        writeBytes (outside / name, PresetFile::writtenForm (theirs, "Jane"));
    // Becomes "Fresh         Zed.json" in the library and clashes with nothing. It is missing from
    // the question and must be copied whatever the answer is.
    writeBytes (outside / "Fresh.json", PresetFile::writtenForm (theirs, "Zed"));
    const juce::StringArray drop { juce::String ((outside / names[0]).string()), juce::String ((outside / names[1]).string()),
                                   juce::String ((outside / "Fresh.json").string()) };
    const juce::String question = "The files \"Big Hall      Jane.json\", \"Room          Jane.json\" already exist. Overwrite?";
    auto param1 = [] (const fs::path& file) { return (*PresetFile::parseObject (readBytes (file)))["Param1_X"].get<int>(); };
    const auto archived = library() / "archived";

    struct Case
    {
        const char* what;
        int answer;                 // 0: Cancel or Escape, 1: OK
        bool onPedalList;
        int libraryMarker;          // Param1_X of the library's files afterwards
        std::vector<juce::String> log;
    };
    const auto folder = juce::String (archived.string());
    // Cancel comes first because it leaves the library's files unchanged for the next case. After
    // OK they would hold marker 2, and a later Cancel could no longer be checked against 1.
    const Case cases[] = {
        { "Cancel, dropped on the library", 0, false, 1,
          { "[09:05:03]:  The library's file \"Big Hall      Jane.json\" was kept; the file of that name was not copied.",
            "[09:05:03]:  The library's file \"Room          Jane.json\" was kept; the file of that name was not copied." } },
        { "OK, dropped on the on-pedal list", 1, true, 2,
          { "[09:05:03]:  The library's file \"Big Hall      Jane.json\" was replaced; its old version was kept as \""
                + folder + "/Big Hall      Jane.json\".",
            "[09:05:03]:  The library's file \"Room          Jane.json\" was replaced; its old version was kept as \""
                + folder + "/Room          Jane.json\"." } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        modalQuestions.clear();
        deleteAnswers = { c.answer };
        clearLog (*main);
        // Removes the copy made by the previous case, so that the file is new each time. In the
        // first pass there is nothing to remove, which fs::remove accepts.
        fs::remove (library() / "Fresh         Zed.json");
        if (c.onPedalList)
            main->presetPanel->filesDropped (drop, 10, 10);
        else
            main->localPresetPanel->filesDropped (drop, 10, 10);
        // asked at once, before the drop returned
        EXPECT_EQ (modalQuestions, juce::StringArray { question });
        EXPECT_FALSE (modalOffMessageThread);
        // The log lines mark the end of the copy, which goes on after the drop has returned. Both
        // cases write one line for each of the two clashing files.
        ASSERT_TRUE (pumpUntil ([&] { return logLines (*main).size() == (int) c.log.size(); }));
        pumpUntil ([this] { return main->presetLibrary->getRows().size() == 3; });

        for (const char* name : names)
            EXPECT_EQ (param1 (library() / name), c.libraryMarker) << name;
        EXPECT_EQ (param1 (library() / "Fresh         Zed.json"), 2);
        const auto lines = logLines (*main);
        EXPECT_EQ (std::vector<juce::String> (lines.begin(), lines.end()), c.log);
        EXPECT_EQ (main->presetLibrary->getRows().size(), 3u);
        EXPECT_TRUE (imports.empty());
    }
    // the replaced files' old bytes, and nothing else, in the archived folder
    for (const char* name : names)
        EXPECT_EQ (readBytes (archived / name), libraryBytes[name]) << name;
    // Exactly two entries: the cancelled drop put nothing into the archived folder.
    EXPECT_EQ (std::distance (fs::directory_iterator (archived), fs::directory_iterator()), 2);
}

// Items a drop does not take are named in the window as well as on standard
// error; a file that is taken but holds no preset says so when its row is
// clicked, and nothing reaches the record or the pedal.
TEST_F (ExportJobTest, ADropSaysWhatItRefusedAndARowWithoutAPresetLoadsNothing)
{
    const auto outside = home.folder / "Desktop";
    fs::create_directories (outside / "Folder");
    writeBytes (outside / "notes.txt", "x");
    // Valid JSON with neither an author nor preset values. It passes the check of the extension
    // and is listed under "Unknown Author", so it is first recognised as unusable when its row is
    // clicked.
    writeBytes (outside / "foreign.json", "{\"name\": \"some-package\", \"version\": \"1.0.0\"}");
    main->toggleExternalPanel();
    auto& panel = *main->localPresetPanel;

    testing::internal::CaptureStderr();
    panel.filesDropped ({ juce::String ((outside / "notes.txt").string()), juce::String ((outside / "Folder").string()) }, 5, 5);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "No valid JSON files found in dropped items.\n");
    // The line on standard error is there as soon as the drop returns, while the window's message
    // may come through the message loop.
    pumpUntil ([this] { return ! imports.empty(); });
    EXPECT_EQ (imports, (std::vector<std::pair<bool, juce::String>> {
                            { true, "These dropped items were not added to the library:\n"
                                    "\"notes.txt\" is not a preset file (.json).\n\"Folder\" is a folder." } }));

    testing::internal::CaptureStdout();
    panel.filesDropped ({ juce::String ((outside / "foreign.json").string()) }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() == 1; }));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ (panel.rows[0].author, "Unknown Author");

    // The record and the count of edit marks are kept from before the click. The count would also
    // catch a load that marked the patch as edited without changing its bytes.
    const auto record = main->params;
    const int marks = main->presetEditedMarks;
    probe.boxes.clear();
    // Calls the table's click handler for row 0 with a hand-made single click, since no real mouse
    // is involved.
    panel.cellClicked (0, 2, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                               0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(), {},
                                               juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (probe.boxes, (std::vector<std::pair<juce::String, juce::String>> {
                                { "DA Ridora", "The file \"foreign       Unknown Author.json\" holds no preset that can be "
                                               "read: nothing was loaded." } }));
    EXPECT_EQ (std::memcmp (&record, &main->params, sizeof (Parameters_t)), 0);
    EXPECT_EQ (main->presetEditedMarks, marks);
    main->setSize (1230, 731);
    snapshot (*main, "library_after_refused_drop.png");
}
