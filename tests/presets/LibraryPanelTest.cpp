// The external library panel over a real library folder: selection loads a
// file into the record, sorting by each column, the row actions through the
// panel's seams, and drops.
#include "ScopedHome.h"
#include "ModalBoxWindow.h"
#include "ScopedFilePermissions.h"

#include "editor/PresetRecord.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"
#include "presets/PresetLibrary.h"
#include "presets/QZ_exportPreset.h"
#include "presets/QZ_localPreset.h"

#include <map>

namespace
{
juce::MouseEvent clickOn (juce::Component& target)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, {}, now, 1, false);
}

class LibraryPanel : public ::testing::Test
{
protected:
    ScopedHome home;
    fs::path library = home.library();
    PresetLibrary presetLibrary { [this] { return juce::File (library.string()); } };
    juce::ValueTree tree { "SharedParamsValueTree" };
    Parameters_t record {};
    std::unique_ptr<QZ_localPreset> panel;

    std::vector<std::pair<juce::String, juce::String>> boxes;
    juce::StringArray questions;
    std::vector<int> answers;
    juce::StringArray chosen;
    juce::StringArray overwriteQuestions;
    int overwriteAnswer = 0;
    juce::Array<juce::File> opened;
    int loads = 0, toggles = 0, itemDrops = 0, fileDrops = 0;

    void SetUp() override
    {
        fs::create_directories (library);
        QZ_localPreset::Seams seams;
        seams.messageBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
        seams.runDeleteQuestion = [this] (juce::AlertWindow& alert) {
            questions.add (alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false));
            const int a = answers.empty() ? 0 : answers.front();
            if (! answers.empty())
                answers.erase (answers.begin());
            return a;
        };
        seams.runOverwriteQuestion = [this] (juce::AlertWindow& alert) {
            overwriteQuestions.add (alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false));
            return overwriteAnswer;
        };
        seams.chooseFiles = [this] (juce::FileChooser&) { return chosen; };
        seams.openFolder = [this] (const juce::File& f) { opened.add (f); return true; };
        panel = std::make_unique<QZ_localPreset> (tree, record, presetLibrary, seams);
        panel->onPresetSelected = [this] { ++loads; };
        panel->onToggleExternalPanel = [this] { ++toggles; };
        panel->onItemDropped = [this] { ++itemDrops; };
        panel->onFilesDropped = [this] { ++fileDrops; };
        panel->setBounds (0, 0, 300, 600);
    }

    void TearDown() override { panel.reset(); }

    // a preset file whose first parameter tells the files apart
    fs::path addPreset (const std::string& title, const std::string& author, int marker)
    {
        Parameters_t p {};
        PresetRecord::setTitle (p, juce::String::fromUTF8 (title.c_str()), 0x20);
        p.Param1_X = (uint8_t) marker;
        const auto file = library / (Utf8Text::padRight (title, 14) + author + ".json");
        writeBytes (file, PresetFile::writtenForm (p, author));
        return file;
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> t;
        for (const auto& r : panel->rows)
            t.push_back (PresetNames::trim (r.title) + "/" + r.author);
        return t;
    }

    int rowOf (const std::string& title) const
    {
        for (size_t i = 0; i < panel->rows.size(); ++i)
            if (PresetNames::trim (panel->rows[i].title) == title)
                return (int) i;
        return -1;
    }

    void press (const juce::String& id)
    {
        juce::TextButton b;
        b.setComponentID (id);
        panel->buttonClicked (&b);
    }
};
} // namespace

TEST_F (LibraryPanel, SelectingARowLoadsItsFileEveryTime)
{
    addPreset ("Hall", "Mia", 11);
    addPreset ("Echo", "Bo", 22);
    panel->syncPresetList (1);
    ASSERT_EQ (panel->getNumRows(), 2);

    record.expressionHeelToe[3] = 7;   // a byte no member of the file names
    const auto echo = rowOf ("Echo");
    panel->table.selectRow (echo);
    EXPECT_EQ (record.Param1_X, 22);
    EXPECT_EQ (record.expressionHeelToe[3], 7);
    EXPECT_EQ (loads, 1);
    panel->cellClicked (echo, 2, clickOn (panel->table));   // the selected row again loads again
    EXPECT_EQ (loads, 2);

    // the background deselects and loads nothing
    panel->backgroundClicked (clickOn (panel->table));
    EXPECT_EQ (panel->table.getSelectedRow(), -1);
    EXPECT_EQ (loads, 2);

    // a file removed behind the panel's back: the message, the rows reloaded, the record kept
    fs::remove (library / "Hall          Mia.json");
    const auto before = record;
    panel->cellClicked (rowOf ("Hall"), 1, clickOn (panel->table));
    EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> { { "DA Ridora", "A preset file might be removed externally." } }));
    EXPECT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (std::memcmp (&before, &record, 96), 0);

    // a file that holds no preset is not read, and the user is told which file it is
    const std::pair<const char*, std::string> noPresets[] = {
        { "Array", "[1, 2, 3]" },
        { "Cut", "{\"Dry_X\": 44, \"Wet_X\": " },
        { "Empty", "" },
        { "Foreign", "{\"name\": \"some-package\", \"version\": \"1.0.0\", \"private\": true}" },
    };
    for (const auto& [title, bytes] : noPresets)
        writeBytes (library / (std::string (title) + ".json"), bytes);
    panel->syncPresetList (1);
    for (const auto& [title, bytes] : noPresets)
    {
        SCOPED_TRACE (title);
        boxes.clear();
        panel->cellClicked (rowOf (title), 1, clickOn (panel->table));
        EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> {
                              { "DA Ridora", "The file \"" + panel->getPresetFileForRow (rowOf (title)).getFileName()
                                                 + "\" holds no preset that can be read: nothing was loaded." } }));
        EXPECT_EQ (loads, 2);
        EXPECT_EQ (std::memcmp (&before, &record, 96), 0);
    }
}

TEST_F (LibraryPanel, SortsByEachColumnAndRowsKeepTheirFiles)
{
    addPreset ("Preset 10", "Mia", 1);
    addPreset ("Preset 9", "Ann", 2);
    addPreset ("delay", "Mia", 3);
    panel->syncPresetList (1);

    panel->sortOrderChanged (2, true);
    EXPECT_EQ (titles(), (std::vector<std::string> { "delay/Mia", "Preset 9/Ann", "Preset 10/Mia" }));
    panel->sortOrderChanged (3, false);
    EXPECT_EQ (titles(), (std::vector<std::string> { "Preset 10/Mia", "delay/Mia", "Preset 9/Ann" }));
    panel->sortOrderChanged (5, true);   // the delete column does not sort
    EXPECT_EQ (titles(), (std::vector<std::string> { "Preset 10/Mia", "delay/Mia", "Preset 9/Ann" }));

    // a row names the file of the preset it shows, whatever the order
    panel->cellClicked (2, 2, clickOn (panel->table));
    EXPECT_EQ (record.Param1_X, 2);

    // number order back by sorting, and by a reload
    panel->sortOrderChanged (1, false);
    EXPECT_EQ (panel->rows.front().number, 3);
    panel->reloadRows();
    EXPECT_EQ (panel->rows.front().number, 1);
}

TEST_F (LibraryPanel, DeleteAndArchiveActOnTheClickedRowAndNextClickStillLoads)
{
    addPreset ("Alpha", "Mia", 1);
    addPreset ("Beta", "Mia", 2);
    addPreset ("Gamma", "Mia", 3);
    panel->syncPresetList (1);
    panel->sortOrderChanged (2, false);   // Gamma, Beta, Alpha: index order differs

    answers = { 1 };
    testing::internal::CaptureStderr();
    press ("DELETE_0");
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ (questions, juce::StringArray ("Remove preset \"Gamma         Mia\" from disk?\nChoose 'Archive' to hide it without deleting."));
    EXPECT_TRUE (err.find ("DELETE_0\n") == 0) << err;
    EXPECT_NE (err.find ("Gamma         Mia.json\n"), std::string::npos);
    EXPECT_FALSE (fs::exists (library / "Gamma         Mia.json"));
    EXPECT_TRUE (fs::exists (library / "Alpha         Mia.json"));
    EXPECT_EQ (panel->getNumRows(), 2);

    // the user's next click is a real selection, not swallowed
    panel->table.selectRow (rowOf ("Beta"));
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (record.Param1_X, 2);

    // Archive (and Escape, which answers 0) moves the file into the archived folder
    answers = { 0 };
    press ("DELETE_" + juce::String (rowOf ("Alpha")));
    EXPECT_FALSE (fs::exists (library / "Alpha         Mia.json"));
    EXPECT_TRUE (fs::exists (library / "archived" / "Alpha         Mia.json"));
    EXPECT_EQ (panel->getNumRows(), 1);

    // a row that is not there does nothing
    press ("DELETE_7");
    EXPECT_EQ (questions.size(), 2);
}

TEST_F (LibraryPanel, ModifyRenamesTheFileItsPopupOpenedFor)
{
    const auto delay = addPreset ("Delay 1", "Mia", 5);
    addPreset ("Hall", "Bo", 6);
    panel->syncPresetList (1);

    press ("EDIT_" + juce::String (rowOf ("Delay 1")));
    ASSERT_NE (panel->editPopup, nullptr);
    EXPECT_EQ (panel->editForm->titleField->getText(), "Delay 1       ");
    EXPECT_EQ (panel->editForm->authorField->getText(), "Mia");
    EXPECT_EQ (panel->editForm->actionButton->getButtonText(), "Modify");

    // the rows change order while the popup is open: Modify still acts on its file
    panel->sortOrderChanged (2, false);

    // a name another preset has: refused with the name, the popup stays
    panel->editForm->titleField->setText ("Hall", juce::dontSendNotification);
    panel->editForm->authorField->setText ("Bo", juce::dontSendNotification);
    panel->modifyAction();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_TRUE (boxes[0].second.contains ("\"Hall          Bo.json\" already exists")) << boxes[0].second;
    EXPECT_NE (panel->editPopup, nullptr);
    EXPECT_TRUE (fs::exists (delay));

    panel->editForm->titleField->setText ("Echo", juce::dontSendNotification);
    panel->editForm->authorField->setText ("Mia", juce::dontSendNotification);
    panel->modifyAction();
    EXPECT_EQ (panel->editPopup, nullptr);
    EXPECT_EQ (panel->editRow, -1);
    EXPECT_FALSE (fs::exists (delay));
    const auto echo = library / "Echo          Mia.json";
    ASSERT_TRUE (fs::exists (echo));
    auto object = PresetFile::parseObject (readBytes (echo));
    ASSERT_TRUE (object);
    EXPECT_EQ ((*object)["title_char4"].get<int>(), 'o');
    EXPECT_EQ ((*object)["title_char5"].get<int>(), 32);
    EXPECT_EQ ((*object)["Param1_X"].get<int>(), 5);
    EXPECT_NE (rowOf ("Echo"), -1);

    // Cancel writes nothing
    const auto bytes = readBytes (echo);
    press ("EDIT_" + juce::String (rowOf ("Echo")));
    panel->editForm->titleField->setText ("Other", juce::dontSendNotification);
    panel->cancelAction();
    EXPECT_EQ (panel->editPopup, nullptr);
    EXPECT_EQ (readBytes (echo), bytes);

    // a row whose file went away: the message, no popup
    fs::remove (echo);
    press ("EDIT_" + juce::String (rowOf ("Echo")));
    EXPECT_EQ (boxes.back().second, "A preset file might be removed externally.");
    EXPECT_EQ (panel->editPopup, nullptr);
}

TEST_F (LibraryPanel, ModifyChangesAFileWithNestedMembersAndSaysWhenItCannot)
{
    writeBytes (library / "Deep.json", "{\"meta\": {\"k\": 1}, \"Wet_X\": 123456789012345678901234, \"Author\": \"Old\"}");
    writeBytes (library / "Bad.json", "[\"no preset\"]");
    panel->syncPresetList (1);
    ASSERT_EQ (panel->getNumRows(), 2);

    press ("EDIT_" + juce::String (rowOf ("Deep")));
    panel->editForm->authorField->setText ("New", juce::dontSendNotification);
    panel->modifyAction();
    EXPECT_EQ (panel->editPopup, nullptr);
    EXPECT_TRUE (boxes.empty());
    panel->syncPresetList (1);   // and the next synchronisation keeps the change
    const auto deep = library / "Deep          New.json";
    ASSERT_TRUE (fs::exists (deep));
    const auto bytes = readBytes (deep);
    EXPECT_NE (bytes.find ("\"meta\": {\"k\":1}"), std::string::npos) << bytes;
    EXPECT_NE (bytes.find ("\"Wet_X\": 123456789012345678901234,"), std::string::npos) << bytes;
    EXPECT_EQ (PresetFile::authorOf (*PresetFile::parseObject (bytes)), "New");
    auto shown = titles();
    std::sort (shown.begin(), shown.end());
    EXPECT_EQ (shown, (std::vector<std::string> { "Bad/Unknown Author", "Deep/New" }));

    const auto bad = library / "Bad           Unknown Author.json";
    press ("EDIT_" + juce::String (rowOf ("Bad")));
    panel->editForm->authorField->setText ("Mia", juce::dontSendNotification);
    panel->modifyAction();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].second, "The preset file \"Bad           Unknown Author.json\" could not be changed: it holds no preset "
                                "that can be read. It was left as it is.");
    EXPECT_NE (panel->editPopup, nullptr);
    EXPECT_EQ (readBytes (bad), "[\"no preset\"]");
    panel->cancelAction();
}

TEST_F (LibraryPanel, AddReloadHideAndFolderButtons)
{
    const auto outside = home.folder / "Chosen.json";
    writeBytes (outside, PresetFile::writtenForm (Parameters_t {}, "Zed"));

    chosen = {};   // cancelled
    panel->buttonClicked (&panel->addButton);
    EXPECT_EQ (panel->getNumRows(), 0);

    chosen = { juce::String (outside.string()) };
    panel->buttonClicked (&panel->addButton);
    EXPECT_EQ (panel->getNumRows(), 1);
    EXPECT_TRUE (fs::exists (outside));

    addPreset ("Late", "Mia", 1);
    panel->buttonClicked (&panel->reloadButton);
    EXPECT_EQ (panel->getNumRows(), 2);

    panel->table.selectRow (0);
    const int loaded = loads;
    panel->buttonClicked (&panel->hideButton);
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (panel->table.getSelectedRow(), -1);
    EXPECT_EQ (loads, loaded);

    panel->buttonClicked (&panel->folderButton);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].getFullPathName(), juce::String (library.string()));

    // a library folder that is gone: nothing opens
    fs::rename (library, home.folder / "elsewhere");
    panel->buttonClicked (&panel->folderButton);
    EXPECT_EQ (opened.size(), 1);
}

// Add of a file named as a library file: asked first, as the export asks;
// Cancel keeps the library's file, OK replaces it; other files go in unasked.
TEST_F (LibraryPanel, AddAsksBeforeReplacingALibraryFileAndKeepsItOnCancel)
{
    const auto own = addPreset ("Big Hall", "Jane", 1);
    auto marker = [] (const fs::path& file) { return (*PresetFile::parseObject (readBytes (file)))["Param1_X"].get<int>(); };
    const auto outside = home.folder / "Desktop";
    fs::create_directories (outside);
    Parameters_t other {};
    PresetRecord::setTitle (other, "Big Hall", 0x20);
    other.Param1_X = 2;
    writeBytes (outside / own.filename(), PresetFile::writtenForm (other, "Jane"));
    writeBytes (outside / "Fresh.json", PresetFile::writtenForm (Parameters_t {}, "Zed"));
    chosen = { juce::String ((outside / own.filename()).string()), juce::String ((outside / "Fresh.json").string()) };
    const juce::String question = "The file \"Big Hall      Jane.json\" already exists. Overwrite?";

    overwriteAnswer = 0;
    panel->buttonClicked (&panel->addButton);
    EXPECT_EQ (overwriteQuestions, juce::StringArray { question });
    EXPECT_EQ (marker (own), 1);
    EXPECT_EQ (titles(), (std::vector<std::string> { "Big Hall/Jane", "Fresh/Zed" }));

    overwriteAnswer = 1;
    chosen = { juce::String ((outside / own.filename()).string()) };
    panel->buttonClicked (&panel->addButton);
    EXPECT_EQ (overwriteQuestions, (juce::StringArray { question, question }));
    EXPECT_EQ (marker (own), 2);
    EXPECT_TRUE (boxes.empty());
    // the replaced file is kept in the archived folder
    EXPECT_EQ (marker (library / "archived" / own.filename()), 1);
}

// The line under the table breaks a long path between its folders: never
// after the slash that opens it, and every line fits the panel.
TEST_F (LibraryPanel, TheProblemLineKeepsAPathsFirstFolderWithItsSlash)
{
    panel->problemLine = "The library index could not be written: the folder "
                         "\"/home/someone/Documents/Quenbridge/DA Ridora/presets/external/list\" cannot be written.";
    for (int width = 100; width <= 420; ++width)
    {
        SCOPED_TRACE (width);
        const auto lines = panel->problemLines (width);
        for (const auto& line : lines)
        {
            EXPECT_FALSE (line.endsWith ("\"/")) << line;
            EXPECT_NE (line, "/");
        }
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), panel->problemLine.removeCharacters (" "));
        if (::testing::Test::HasFailure())
            break;
    }
}

// A library whose index cannot be written: the table still shows what the
// folder holds after every change, and a line under it says why the index
// was not written, until it can be again.
TEST_F (LibraryPanel, AnIndexThatCannotBeWrittenLeavesTheTableTrueAndALineSaysWhy)
{
    ScopedFilePermissions permissions;   // root writes anywhere
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    const auto list = library / "list";
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    auto sortedTitles = [this] {
        auto t = titles();
        std::sort (t.begin(), t.end());
        return t;
    };
    addPreset ("Hall", "Mia", 1);
    const auto room = addPreset ("Room", "Mia", 2);

    // a user without write rights to the library, which has no index yet
    fs::permissions (library, readOnly);
    panel->buttonClicked (&panel->reloadButton);
    fs::permissions (library, fs::perms::owner_all);
    EXPECT_EQ (sortedTitles(), (std::vector<std::string> { "Hall/Mia", "Room/Mia" }));
    EXPECT_EQ (panel->problemLine, "The library index could not be written: the folder \"" + juce::String (list.string())
                                       + "\" is missing and cannot be made: \"" + juce::String (library.string())
                                       + "\" cannot be written.");
    const auto line = panel->problemArea();
    EXPECT_FALSE (line.isEmpty());
    EXPECT_EQ (line.getBottom(), panel->getHeight());
    EXPECT_LE (panel->viewport->getBottom(), line.getY());
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile ("library_index_not_written.png"));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat().writeImageToStream (image, stream);

    // an index folder that cannot be written: files that come and go, and an archived row
    fs::create_directories (list);
    fs::permissions (list, readOnly);
    addPreset ("Plate", "Ann", 3);
    fs::remove (room);
    panel->buttonClicked (&panel->reloadButton);
    EXPECT_EQ (sortedTitles(), (std::vector<std::string> { "Hall/Mia", "Plate/Ann" }));
    answers = { 0 };   // Archive
    panel->deleteOrArchiveRow (rowOf ("Hall"));
    EXPECT_EQ (sortedTitles(), (std::vector<std::string> { "Plate/Ann" }));
    EXPECT_EQ (panel->problemLine, "The library index could not be written: the folder \"" + juce::String (list.string())
                                       + "\" cannot be written.");
    EXPECT_TRUE (boxes.empty());

    fs::permissions (list, fs::perms::owner_all);
    panel->buttonClicked (&panel->reloadButton);
    EXPECT_EQ (panel->problemLine, "");
    EXPECT_TRUE (panel->problemArea().isEmpty());
    EXPECT_EQ (panel->viewport->getBottom(), panel->getHeight());
}

TEST_F (LibraryPanel, FolderButtonOpensTheLibraryOfTheDocumentsFolderByAnyName)
{
    // a desktop whose documents folder has another name
    fs::create_directories (home.folder / ".config");
    writeBytes (home.folder / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    const auto external = home.folder / "Dokumente" / "Quenbridge" / "DA Ridora" / "presets" / "external";
    fs::create_directories (external);
    fs::create_directories (home.folder / "Documents" / "Quenbridge" / "DA Ridora" / "presets" / "external");

    PresetLibrary programLibrary;
    QZ_localPreset::Seams seams;
    seams.openFolder = [this] (const juce::File& f) { opened.add (f); return true; };
    QZ_localPreset programPanel (tree, record, programLibrary, seams);
    programPanel.buttonClicked (&programPanel.folderButton);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].getFullPathName(), juce::String (external.string()));
}

TEST_F (LibraryPanel, DropsOfFilesAndOfPedalPresets)
{
    const auto a = home.folder / "a.json";
    writeBytes (a, "{}");
    writeBytes (home.folder / "b.txt", "x");
    fs::create_directories (home.folder / "c.json");
    const juce::StringArray paths { juce::String (a.string()), juce::String ((home.folder / "b.txt").string()),
                                    juce::String ((home.folder / "c.json").string()) };

    panel->fileDragEnter (paths, 0, 0);
    EXPECT_TRUE (panel->dragHover);
    testing::internal::CaptureStderr();
    panel->filesDropped (paths, 0, 0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Valid JSON files dropped (1/3): " + a.string() + "\n");
    EXPECT_FALSE (panel->dragHover);
    EXPECT_EQ (panel->droppedFiles, juce::StringArray (juce::String (a.string())));
    EXPECT_EQ (panel->lastDroppedFiles, paths);

    panel->filesDropped ({ juce::String ((home.folder / "b.txt").string()) }, 0, 0);
    EXPECT_TRUE (panel->droppedFiles.isEmpty());
    EXPECT_EQ (panel->lastDropMessage, "No valid JSON files found in dropped items.");
    EXPECT_EQ (fileDrops, 2);

    juce::TextButton source;
    source.setComponentID ("7");
    const juce::DragAndDropTarget::SourceDetails details ("7", &source, juce::Point<int>());
    panel->itemDragEnter (details);
    EXPECT_TRUE (panel->dragHover);
    testing::internal::CaptureStderr();
    panel->itemDropped (details);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Dropped button ID: 7\n");
    EXPECT_EQ (itemDrops, 1);
    EXPECT_FALSE (panel->dragHover);
}

namespace
{
// The panel as its own window on the display, clicked as the display server
// reports a click: pressed and released on a cell (the table selects on the
// press, and the same press's click follows).
class LibraryPanelOnScreen : public LibraryPanel
{
protected:
    void SetUp() override
    {
        LibraryPanel::SetUp();
        panel->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        panel->setVisible (true);
    }

    void click (int row)
    {
        panel->viewport->setViewPosition (0, 0);
        const auto at = panel->getLocalPoint (&panel->table, panel->table.getCellPosition (2, row, true).getCentre()).toFloat();
        for (auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            panel->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, time += 40);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

// One click on a row whose file cannot be loaded: one box, naming the cause
// (a file too large to be a preset file is told so); a second click tells
// again; the record and every file stay as they were.
TEST_F (LibraryPanelOnScreen, OneClickOnARowThatCannotBeLoadedShowsOneBoxNamingTheCause)
{
    addPreset ("Hall", "Mia", 11);
    std::string preset = PresetFile::writtenForm (Parameters_t {}, "Mia");
    preset.pop_back();   // the 0x00 byte: the blanks after it would not be read
    const struct { const char* title; std::string bytes; const char* cause; } cases[] = {
        { "Cut", preset.substr (0, preset.size() / 2), "holds no preset that can be read" },
        { "Empty", "", "holds no preset that can be read" },
        { "Foreign", "{\"name\": \"some-package\", \"version\": \"1.0.0\", \"private\": true}", "holds no preset that can be read" },
        { "Padded", preset + std::string (20 * 1024 * 1024, ' '), "is too large to be read as a preset file" },
    };
    for (const auto& c : cases)
        writeBytes (library / (std::string (c.title) + ".json"), c.bytes);
    panel->syncPresetList (1);
    std::map<fs::path, std::string> contents;   // every library file, byte for byte
    for (const auto& entry : fs::directory_iterator (library))
        if (entry.is_regular_file())
            contents[entry.path()] = readBytes (entry.path());

    record.Param1_X = 99;
    const auto before = record;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto name = panel->getPresetFileForRow (rowOf (c.title)).getFileName();
        const std::pair<juce::String, juce::String> box { "DA Ridora", "The file \"" + name + "\" " + c.cause + ": nothing was loaded." };
        boxes.clear();
        click (rowOf (c.title));
        EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> { box }));
        click (rowOf (c.title));   // the row is selected now: its click alone tells again
        EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> { box, box }));
        EXPECT_EQ (loads, 0);
        EXPECT_EQ (std::memcmp (&before, &record, 96), 0);
    }
    for (const auto& [file, bytes] : contents)
        EXPECT_TRUE (readBytes (file) == bytes) << file;

    // a file this user may not read says so
    ScopedFilePermissions permissions;
    if (ScopedFilePermissions::permissionsApply())
    {
        const auto hall = panel->getPresetFileForRow (rowOf ("Hall"));
        fs::permissions (hall.getFullPathName().toStdString(), fs::perms::none);
        boxes.clear();
        click (rowOf ("Hall"));
        fs::permissions (hall.getFullPathName().toStdString(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> {
                              { "DA Ridora", "The file \"" + hall.getFileName()
                                                 + "\" could not be read (it may not be read by this user): nothing was loaded." } }));
        click (rowOf ("Hall"));
        EXPECT_EQ (loads, 1);
        EXPECT_EQ (record.Param1_X, 11);
    }
}

// A row whose file vanished, selected by keyboard: the rows are reloaded and
// the user told; the first click afterwards on the row in that place loads it.
TEST_F (LibraryPanelOnScreen, AVanishedRowSelectedByKeyboardLeavesTheNextClickWhole)
{
    addPreset ("Alpha", "Mia", 1);
    addPreset ("Beta", "Mia", 2);
    addPreset ("Gamma", "Mia", 3);
    panel->syncPresetList (1);
    const int beta = 0;   // the first row, whichever file the folder listed first
    fs::remove (panel->getPresetFileForRow (beta).getFullPathName().toStdString());

    panel->table.selectRow (beta);   // as the arrow keys select
    EXPECT_EQ (boxes, (std::vector<std::pair<juce::String, juce::String>> { { "DA Ridora", "A preset file might be removed externally." } }));
    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (loads, 0);

    panel->table.selectRow (beta);   // the keyboard again: now another preset stands there
    EXPECT_EQ (loads, 1);
    const int marker = record.Param1_X;
    record.Param1_X = 0;
    click (beta);                    // on the selected row: its click loads it again
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (record.Param1_X, marker);
    EXPECT_EQ (boxes.size(), 1u);
}

// Files dropped while a box is open over the window: the drop comes to the
// panel (as the display's drop reaches the window), is handed on once, and the
// panel is no longer dimmed; the box stays open and modal.
TEST_F (LibraryPanelOnScreen, ADropWhileABoxIsOpenIsTakenAndLeavesThePanelUndimmed)
{
    const auto outside = home.folder / "Dropped.json";
    writeBytes (outside, PresetFile::writtenForm (Parameters_t {}, "Zed"));
    ModalBoxWindow box;
    ASSERT_TRUE (panel->isCurrentlyBlockedByAnotherModalComponent());

    const auto drag = dragOver (*panel, outside.string());
    auto& peer = *panel->getPeer();
    peer.handleDragMove (drag);
    EXPECT_TRUE (panel->dragHover);
    EXPECT_TRUE (peer.handleDragDrop (drag));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // the framework hands the drop on asynchronously

    EXPECT_EQ (fileDrops, 1);
    EXPECT_EQ (panel->droppedFiles, juce::StringArray (juce::String (outside.string())));
    EXPECT_FALSE (panel->dragHover);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &box);

    // a drag that only passes over the panel hands the modal state back too
    peer.handleDragMove (drag);
    EXPECT_TRUE (panel->dragHover);
    peer.handleDragExit (drag);
    EXPECT_FALSE (panel->dragHover);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &box);
    EXPECT_EQ (fileDrops, 1);

    // a drag that ends unseen: the user's next input to the box takes it back
    peer.handleDragMove (drag);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), panel.get());
    box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 50.0f },
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 40);
    box.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 50.0f }, {},
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 40);
    EXPECT_FALSE (panel->dragHover);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &box);
}
