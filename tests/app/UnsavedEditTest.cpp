// The main window on the screen against the simulated pedal, with an unsaved
// edit of the current preset: what keeps it (a row dragged onto the library,
// a click on a row whose file is gone, the batch export) and what gives it up
// in the list, the editor and the pedal alike (Connect). The mouse goes
// through the window's own peer, as the display server's events do.
#include "app/MainComponentFixture.h"
#include "common/Pump.h"
#include "common/SnapshotFile.h"
#include "presets/ScopedHome.h"

#include "app/PresetCommands.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"

#include <array>
#include <cstring>
#include <fstream>

namespace
{
using Record = std::array<uint8_t, 96>;

juce::String titleOf (const Record& r)
{
    return PresetRecord::decodeTitleBytes (r.data() + 82, 14);
}
} // namespace

class UnsavedEdit : public MainComponentFixture
{
protected:
    ScopedHome home;
    std::unique_ptr<MainComponent> main;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();

    void TearDown() override
    {
        closeWindow();
        MainComponentFixture::TearDown();
    }

    // The window on the screen, connected, preset 1 - A current and edited (DSP-X wet) but not saved.
    void openEditedWindow()
    {
        closeWindow();
        probe = {};
        auto s = seams();
        s.runModalDialog = [] (juce::AlertWindow&) { return 1; };
        main = std::make_unique<MainComponent> (s);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_EQ (main->isConnected, 1);
        ASSERT_EQ (presetId(), 0);

        main->parametersPanel->wetSlider->setValue (main->params.Wet_X == 77 ? 78 : 77, juce::sendNotificationSync);
        ASSERT_EQ (pedalEditBuffer(), recordOf (main->params));
        ASSERT_NE (recordOf (main->params), storedPreset (0));
        ASSERT_EQ (rowText (0), "1 - A*");
        pedal().clearLog();
        probe.boxes.clear();
    }

    void closeWindow()
    {
        if (main == nullptr)
            return;
        if (main->exportPrompt != nullptr)
            main->exportPrompt->exitModalState (0);
        main->removeFromDesktop();
        main.reset();
    }

    int presetId() const { return (int) main->sharedParamsTree.getProperty (SharedParamsTree::presetId, -1); }
    juce::String rowText (int k) const { return main->presetPanel->presetButtons[(size_t) k]->getButtonText(); }
    Record storedPreset (int k)
    {
        auto l = pedal().lock();
        return pedal().presets[(size_t) k];
    }
    Record pedalEditBuffer()
    {
        auto l = pedal().lock();
        return pedal().editBuffer;
    }
    int pedalCurrent()
    {
        auto l = pedal().lock();
        return pedal().currentPreset;
    }

    // The flags of the preset reads since the log was cleared (one per read: its first chunk).
    std::vector<int> readFlags()
    {
        std::vector<int> flags;
        for (const auto& r : pedal().requestsWithCommand (0x06))
            if (r.bytes[2] == 0)
                flags.push_back (r.bytes[4]);
        return flags;
    }

    // The unsaved edit is where it was: in the editor, on the pedal, and as the current row's "*".
    void expectEditKept (const Record& edited)
    {
        EXPECT_EQ (presetId(), 0);
        EXPECT_EQ (recordOf (main->params), edited);
        EXPECT_EQ (rowText (0), "1 - A*");
        EXPECT_TRUE (main->presetPanel->presetButtons[0]->getToggleState());
        EXPECT_EQ (pedalCurrent(), 0);
        EXPECT_EQ (pedalEditBuffer(), edited);
        EXPECT_TRUE (pedal().requestsWithCommand (0x12).empty()) << "the pedal's edit buffer was replaced";
    }

    juce::Point<int> centreOf (juce::Component& c, juce::Rectangle<int> area) const
    {
        return main->getLocalPoint (&c, area.getCentre());
    }

    void mouse (juce::Point<int> at, bool buttonDown)
    {
        mouseTime += 40;
        main->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                           buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mouseTime);
    }

    void click (juce::Point<int> at)
    {
        mouseTime += 2000;   // a click of its own, never the second of a double click
        mouse (at, false);
        mouse (at, true);
        mouse (at, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        mouse (from, false);
        mouse (from, true);
        for (int step = 1; step <= 8; ++step)
            mouse (from + (to - from) * step / 8, true);
        mouse (to, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
};

// The dragged row's preset is read without selecting it and goes into the export
// prompt; the press that carried the drag clicks no row. Whether the export is
// written or cancelled, the edit of the current preset stays where it was.
TEST_F (UnsavedEdit, ARowDraggedOntoTheLibraryExportsItsPresetAndLeavesTheEditAlone)
{
    for (const bool exported : { true, false })
    {
        SCOPED_TRACE (exported ? "Export" : "Cancel");
        openEditedWindow();
        const auto edited = recordOf (main->params);
        main->toggleExternalPanel();
        auto& row = *main->presetPanel->presetButtons[7];
        ASSERT_TRUE (row.isShowing());

        drag (centreOf (row, row.getLocalBounds()), centreOf (*main->localPresetPanel, main->localPresetPanel->getLocalBounds()));

        ASSERT_NE (main->exportPrompt, nullptr);
        EXPECT_TRUE (main->exportPrompt->isCurrentlyModal());
        EXPECT_EQ (main->exportForm->titleField->getText(), titleOf (storedPreset (7)));
        EXPECT_EQ (readFlags(), std::vector<int> { PresetCommands::plainRead });
        EXPECT_FALSE (row.getToggleState());
        expectEditKept (edited);

        main->exportForm->authorField->setText ("Mia", juce::sendNotificationSync);
        if (exported)
            main->exportForm->onAction();
        else
            main->exportForm->onCancel();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto file = home.library() / PresetNames::fileName (titleOf (storedPreset (7)).toStdString(), "Mia");
        EXPECT_EQ (fs::exists (file), exported);
        if (exported)
            EXPECT_EQ ((*PresetFile::parseObject (readBytes (file)))["Wet_X"], storedPreset (7)[18]);
        expectEditKept (edited);
        EXPECT_TRUE (probe.boxes.empty());
        fs::remove_all (home.library());
    }
}

// A click on a row whose file was deleted outside the program: the box, the
// table reloaded with no row selected, and nothing loaded, although another
// preset now sits in the clicked row's place. That preset loads on its own click.
TEST_F (UnsavedEdit, AClickOnARowWhoseFileVanishedLoadsNothing)
{
    fs::create_directories (home.library());
    for (const auto* title : { "Alpha", "Bravo", "Charlie" })
    {
        Parameters_t p {};
        PresetRecord::setTitle (p, title);
        p.Wet_X = (uint8_t) title[0];
        std::ofstream (home.library() / PresetNames::fileName (title, "Mia"), std::ios::binary)
            << PresetFile::writtenForm (p, "Mia");
    }
    openEditedWindow();
    const auto edited = recordOf (main->params);
    main->toggleExternalPanel();
    auto& library = *main->localPresetPanel;
    ASSERT_EQ (library.getNumRows(), 3);
    int bravo = -1;
    for (int r = 0; r < 3; ++r)
        if (juce::String (library.rows[(size_t) r].title).trim() == "Bravo")
            bravo = r;
    ASSERT_GE (bravo, 0);
    ASSERT_LT (bravo, 2) << "another file should move into its place";
    const auto place = centreOf (library.table, library.table.getCellPosition (2, bravo, true));

    fs::remove (home.library() / PresetNames::fileName ("Bravo", "Mia"));
    click (place);

    EXPECT_EQ (probe.boxes, (std::vector<std::pair<juce::String, juce::String>> {
                                { "DA Ridora", "A preset file might be removed externally." } }));
    EXPECT_EQ (library.getNumRows(), 2);
    EXPECT_EQ (library.table.getNumSelectedRows(), 0);
    expectEditKept (edited);

    // the preset that moved into the place loads when it is clicked
    click (place);
    EXPECT_EQ (library.table.getSelectedRow(), bravo);
    EXPECT_EQ (PresetRecord::titleText (main->params).trim(), juce::String (library.rows[(size_t) bravo].title).trim());
    EXPECT_EQ (rowText (0), "1 - A*");
    EXPECT_EQ (pedalEditBuffer(), recordOf (main->params));
}

// The batch export reads every preset without selecting it: the pedal keeps
// playing the edited current preset.
TEST_F (UnsavedEdit, TheBatchExportReadsWithoutSelecting)
{
    openEditedWindow();
    const auto edited = recordOf (main->params);

    main->batchExportPrompt();
    main->batchForm->selectionMask[0] = 0x0000000Fu;   // the current preset and three others
    main->batchExportPrompt_Callback();
    ASSERT_TRUE (pumpUntil ([this] {
        main->checkBatchExportEnd();   // the status timer may have ended it first
        return ! main->exportInProgress;
    }));

    EXPECT_EQ (readFlags(), std::vector<int> (4, PresetCommands::plainRead));
    expectEditKept (edited);
}

// After a connect the editor shows the current preset as the pedal stores it
// and the pedal plays that stored preset: the list's "*" goes too.
TEST_F (UnsavedEdit, AfterAConnectTheListTheEditorAndThePedalAgree)
{
    const std::pair<const char*, std::function<void (MainComponent&)>> connects[] = {
        { "the Connect button", [] (MainComponent& m) { m.connectButton->onClick(); } },
        { "the connect of a restore or the status timer", [] (MainComponent& m) { m.connect(); } },
    };
    for (const auto& [name, connect] : connects)
    {
        SCOPED_TRACE (name);
        openEditedWindow();

        connect (*main);

        EXPECT_EQ (presetId(), 0);
        EXPECT_EQ (recordOf (main->params), storedPreset (0));
        EXPECT_EQ ((int) main->parametersPanel->wetSlider->getValue(), storedPreset (0)[18]);
        EXPECT_EQ (rowText (0), "1 - A");
        EXPECT_EQ (pedalCurrent(), 0);
        EXPECT_EQ (pedalEditBuffer(), storedPreset (0));
    }
    writeSnapshot (*main, "window-after-connect.png");
}

// A swap shows both rows' new titles at once, whichever of the two was the current preset.
TEST_F (UnsavedEdit, ASwapShowsBothNewTitlesAtOnce)
{
    for (const int current : { 5, 1, 9 })
    {
        SCOPED_TRACE ("current preset " + std::to_string (current));
        openEditedWindow();
        main->sharedParamsTree.setProperty (SharedParamsTree::presetId, current, nullptr);
        const auto source = storedPreset (5), destination = storedPreset (1);
        ASSERT_NE (titleOf (source), titleOf (destination));

        main->presetCommands->swapPresets (5, 1);

        auto& titles = main->presetPanel->presetTitles;
        EXPECT_EQ (titles[5]->getText(), titleOf (destination));
        EXPECT_EQ (titles[1]->getText(), titleOf (source));
        EXPECT_EQ (storedPreset (5), destination);
        EXPECT_EQ (presetId(), 1);
        EXPECT_EQ (recordOf (main->params), source);
        if (current == 5)
            writeSnapshot (*main->presetPanel, "preset-list-after-swap.png");
    }
}
