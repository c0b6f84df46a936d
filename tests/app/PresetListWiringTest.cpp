// The two preset panels in the main window against the simulated pedal: the
// titles after the connect, the "presetId" handshake, the unsaved mark after
// edits, library loads and live events, and the library beside the editor.
#include "app/MainComponentFixture.h"

#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"
#include "platform/ProgramFolders.h"

#include <fstream>

namespace
{
// A window whose live-event table has one handler, for the dispatch's mark.
class MainWithHandler : public MainComponent
{
public:
    using MainComponent::MainComponent;
    void onTestEvent (const uint8_t*) { ++handled; }
    int handled = 0;
};

std::vector<int> presetReads (SimPedal& pedal)
{
    std::vector<int> reads;
    for (const auto& r : pedal.requestsWithCommand (0x06))
        if (r.bytes[2] == 0)   // the first chunk of each read
            reads.push_back (r.bytes[3] * 10 + r.bytes[4]);
    return reads;
}

void writePresetFile (const juce::File& file, const Parameters_t& record, const std::string& author)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out << PresetFile::writtenForm (record, author);
}
} // namespace

using PresetListWiring = MainComponentFixture;

TEST_F (PresetListWiring, AfterTheConnectTheListShowsThePedalsTitles)
{
    auto main = makeMain();
    ASSERT_EQ (main->isConnected, 1);
    auto& list = *main->presetPanel;
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ (list.presetTitles[(size_t) i]->getText(),
                   PresetRecord::decodeTitleBytes (SimPedal::defaultPreset (i).data() + 82, 14)) << i;
    EXPECT_EQ (list.presetTitles[95]->getText(), "Preset 32C");
    EXPECT_TRUE (list.presetButtons[0]->getToggleState());
    EXPECT_TRUE (list.isVisible());
    EXPECT_EQ (list.getBounds(), main->layout().presetList);
}

TEST_F (PresetListWiring, ClicksLoadReloadsRereadAndOutOfRangeIsNeverAsked)
{
    auto main = makeMain();
    auto& list = *main->presetPanel;

    pedal().clearLog();
    list.presetButtons[17]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (presetReads (pedal()), (std::vector<int> { 171 }));   // preset 17, flag 1
    EXPECT_EQ (list.presetTitles[17]->getText(), "Preset 06C");

    pedal().clearLog();
    list.reloadOnSelect = true;
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 40, nullptr);
    EXPECT_EQ (presetReads (pedal()), (std::vector<int> { 400 }));   // preset 40, flag 0
    EXPECT_FALSE (list.reloadOnSelect);

    // a "presetId" outside the pedal's presets: the list still asks, the window reads nothing
    const auto before = main->params;
    for (int bad : { 96, -1, 1000 })
    {
        pedal().clearLog();
        main->sharedParamsTree.setProperty (SharedParamsTree::presetId, bad, nullptr);
        EXPECT_TRUE (pedal().requests().empty()) << bad;
    }
    EXPECT_EQ (std::memcmp (&before, &main->params, 96), 0);
}

TEST_F (PresetListWiring, EditsLibraryLoadsAndLiveEventsButAPresetChangeMarkTheRow)
{
    auto main = makeMain<MainWithHandler>();
    auto& list = *main->presetPanel;
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 4, nullptr);
    EXPECT_EQ (list.presetButtons[4]->getButtonText(), "2 - B");

    // an edit of the patch editor
    main->parametersPanel->onChange();
    EXPECT_EQ (list.presetButtons[4]->getButtonText(), "2 - B*");

    // every live event but a preset change
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 5, nullptr);
    main->liveEventHandlers.fill (static_cast<MainComponent::LiveEventHandler> (&MainWithHandler::onTestEvent));
    LiveEvent_t presetChange;
    presetChange.bytes[0] = 21;
    main->dispatchLiveEvent (presetChange);
    EXPECT_EQ (list.presetButtons[5]->getButtonText(), "2 - C");
    LiveEvent_t knob;
    knob.bytes[0] = 3;
    main->dispatchLiveEvent (knob);
    EXPECT_EQ (list.presetButtons[5]->getButtonText(), "2 - C*");
    EXPECT_EQ (main->handled, 2);

    // a library preset sent to the edit buffer, with an algorithm id past the catalogue
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 6, nullptr);
    Parameters_t file {};
    PresetRecord::setTitle (file, "Odd", 0x20);
    file.algoId_X = 200;
    file.algoId_Y = 64;
    const auto library = ProgramFolders::external();
    library.createDirectory();
    writePresetFile (library.getChildFile ("Odd           Mia.json"), file, "Mia");
    main->toggleExternalPanel();
    ASSERT_EQ (main->localPresetPanel->getNumRows(), 1);
    pedal().clearLog();
    main->localPresetPanel->table.selectRow (0);
    EXPECT_EQ (main->params.algoId_X, 200);
    EXPECT_EQ (list.presetTitles[6]->getText(), "Odd           ");
    EXPECT_EQ (list.presetButtons[6]->getButtonText(), "3 - A*");
    EXPECT_EQ (pedal().requestsWithCommand (0x12).size(), 3u);   // the edit buffer, in three chunks
    main->parametersPanel->repaint();
    (void) main->parametersPanel->createComponentSnapshot (main->parametersPanel->getLocalBounds());
}

TEST_F (PresetListWiring, TheLibraryOpensBesideTheListAndTheTabsCloseIt)
{
    auto main = makeMain();
    EXPECT_FALSE (main->localPresetPanel->isVisible());

    main->presetPanel->externalButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (main->localPresetPanel->isVisible());
    EXPECT_EQ (main->externalPanelWidth, 300);
    EXPECT_EQ (main->localPresetPanel->getBounds(), main->layout().externalLibrary);
    EXPECT_GT (main->localPresetPanel->getWidth(), 0);

    main->localPresetPanel->hideButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (main->localPresetPanel->isVisible());
    EXPECT_EQ (main->externalPanelWidth, 0);

    main->toggleExternalPanel();
    main->dashboardButton->onClick();
    EXPECT_FALSE (main->localPresetPanel->isVisible());
}

TEST_F (PresetListWiring, ARowDraggedOntoTheLibraryOpensTheSingleExport)
{
    auto main = makeMain();
    main->toggleExternalPanel();
    auto& row = *main->presetPanel->presetButtons[7];

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent drag (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                 &row, &row, now, { 1.0f, 1.0f }, now, 1, true);
    // the window is the container a row's drag starts from (a drag itself needs a real mouse)
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (&row), main.get());

    // the drop itself, as the container delivers it
    const juce::DragAndDropTarget::SourceDetails details ("7", &row, {});
    ASSERT_TRUE (main->localPresetPanel->isInterestedInDragSource (details));
    main->localPresetPanel->itemDropped (details);
    ASSERT_NE (main->exportPrompt, nullptr);
    EXPECT_EQ (main->exportPrompt->getName(), "Enter preset title and author");
    main->exportPrompt->exitModalState (0);

    // a row button outside any container starts no drag
    QZ_dragButton loose ("1 - A");
    loose.mouseDrag (drag);
}
