// The on-pedal preset list as a component (no window): its rows, the
// "presetId" handshake with its owner, the unsaved mark, title edits, the
// operation boxes, scrolling and file drops.
#include "LibraryFolder.h"
#include "ModalBoxWindow.h"

#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "look/QZ_button.h"
#include "presets/QZ_preset.h"

namespace
{
class PresetListPanel : public LibraryFolderTest
{
protected:
    juce::ValueTree tree { "SharedParamsValueTree" };
    Parameters_t record {};
    std::unique_ptr<QZ_preset> list;
    std::vector<std::string> calls;

    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        tree.setProperty (SharedParamsTree::presetId, 0, nullptr);
        list = std::make_unique<QZ_preset> (tree, record);
        list->onLoadCurrentPreset = [this] { calls.push_back ("load " + std::to_string ((int) tree["presetId"])); };
        list->onReloadPreset = [this] { calls.push_back ("reload " + std::to_string ((int) tree["presetId"])); };
        list->onFilesDropped = [this] { calls.push_back ("dropped"); };
        list->setBounds (0, 0, 240, 600);
    }

    void TearDown() override
    {
        list.reset();
        LibraryFolderTest::TearDown();
    }

    void click (int row) { list->buttonClicked (list->presetButtons[(size_t) row].get()); }
    juce::String buttonText (int row) const { return list->presetButtons[(size_t) row]->getButtonText(); }
    int onRow() const
    {
        int on = -1, count = 0;
        for (size_t k = 0; k < list->presetButtons.size(); ++k)
            if (list->presetButtons[k]->getToggleState())
                on = (int) k, ++count;
        return count == 1 ? on : -100 - count;
    }
};
} // namespace

TEST_F (PresetListPanel, RowsAndLocationMenus)
{
    ASSERT_EQ (list->presetButtons.size(), 96u);
    ASSERT_EQ (list->presetTitles.size(), 96u);
    EXPECT_EQ (buttonText (0), "1 - A");
    EXPECT_EQ (buttonText (3), "2 - A");
    EXPECT_EQ (buttonText (95), "32 - C");
    EXPECT_EQ (list->presetButtons[95]->getComponentID(), "95");
    EXPECT_EQ (list->presetButtons[95]->getTooltip(), "PC.95");
    EXPECT_EQ (list->presetTitles[95]->getComponentID(), "95");
    EXPECT_EQ (list->presetTitles[7]->getText(), "Untitled");
    EXPECT_EQ (onRow(), 0);   // the construction marks the current row

    // four columns of eight banks, the items counted over the sub-menus
    juce::StringArray banks, breaksAfter;
    for (juce::PopupMenu::MenuItemIterator it (*list->writeLocationBox->getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        banks.add (item.text);
        if (item.shouldBreakAfter)
            breaksAfter.add (item.text);
        EXPECT_NE (item.subMenu, nullptr);
    }
    EXPECT_EQ (banks.size(), 32);
    EXPECT_EQ (banks[0], "Preset 1");
    EXPECT_EQ (banks[31], "Preset 32");
    EXPECT_EQ (breaksAfter, juce::StringArray ({ "Preset 8", "Preset 16", "Preset 24" }));
    EXPECT_EQ (list->writeLocationBox->getNumItems(), 96);
    list->writeLocationBox->setSelectedItemIndex (95, juce::sendNotificationSync);
    EXPECT_EQ (list->writeLocationBox->getText(), "32 - C");
    EXPECT_EQ (list->writeIndex, 95);
}

TEST_F (PresetListPanel, ClicksAndTheOwnersChangesCallTheRightCallback)
{
    click (4);
    EXPECT_EQ ((int) tree["presetId"], 4);
    EXPECT_EQ (onRow(), 4);
    EXPECT_EQ (list->writeIndex, 4);
    EXPECT_EQ (list->sourceIndex, 4);
    EXPECT_EQ (list->destinationIndex, 4);
    EXPECT_EQ (list->sourceBox->getSelectedItemIndex(), 4);

    // the current row again: no change, no call
    click (4);

    // a change the owner makes itself asks for a re-read, once
    list->reloadOnSelect = true;
    tree.setProperty (SharedParamsTree::presetId, 40, nullptr);
    EXPECT_FALSE (list->reloadOnSelect);
    click (41);
    EXPECT_EQ (calls, (std::vector<std::string> { "load 4", "reload 40", "load 41" }));

    // outside the pedal's presets: no row, the boxes keep theirs, the owner is still asked
    calls.clear();
    tree.setProperty (SharedParamsTree::presetId, 96, nullptr);
    EXPECT_EQ (onRow(), -100);
    EXPECT_EQ (list->writeIndex, 41);
    EXPECT_EQ (calls, (std::vector<std::string> { "load 96" }));
    list->markUnsaved (96);
    list->markUnsaved (-1);
    list->refreshCurrentTitle();   // nothing to show, nothing read past the rows
    list->scrollToPreset (96);
}

TEST_F (PresetListPanel, UnsavedMarkIsAddedOnceAndGoesWithTheNextSelection)
{
    click (4);
    list->markUnsaved (4);
    list->markUnsaved (4);
    EXPECT_EQ (buttonText (4), "2 - B*");
    click (5);
    EXPECT_EQ (buttonText (4), "2 - B");
    EXPECT_EQ (buttonText (5), "2 - C");
}

TEST_F (PresetListPanel, TitleEditsGoIntoTheRecordAndTitlesComeBackOneCharacterPerByte)
{
    click (4);
    auto& field = *list->presetTitles[9];   // any row's field writes the edit copy
    field.setText ("My*Preset:Long Title", juce::sendNotificationSync);
    EXPECT_EQ (std::string ((const char*) record.title_char, 14), "My Preset Long");
    EXPECT_EQ (field.getText(), "My*Preset:Long Title");

    const uint8_t latin[14] = { 'C', 0xE9, 'l', 'e', 's', 't', 'e', 0 };
    std::memcpy (record.title_char, latin, 14);
    list->refreshCurrentTitle();
    EXPECT_EQ (list->presetTitles[4]->getText(), juce::String (juce::CharPointer_UTF8 ("C\xC3\xA9leste")));

    // the titles of a bank image, each ending at its first zero byte or after 14 bytes
    std::vector<uint8_t> bank (96 * 96, 0);
    std::memcpy (&bank[96 * 0 + 82], "Hall", 4);
    std::memcpy (&bank[96 * 95 + 82], "ABCDEFGHIJKLMN", 14);
    bank[96 * 50 + 82] = 0xFF;
    list->setTitlesFromBank (bank.data());
    EXPECT_EQ (list->presetTitles[0]->getText(), "Hall");
    EXPECT_EQ (list->presetTitles[95]->getText(), "ABCDEFGHIJKLMN");
    EXPECT_EQ (list->presetTitles[50]->getText(), juce::String::charToString ((juce::juce_wchar) 0xFF));
    EXPECT_EQ (list->presetTitles[1]->getText(), "");
}

TEST_F (PresetListPanel, OperationBoxesLayoutAndScrolling)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // the first asynchronous selection
    EXPECT_EQ (list->confirmButton->getButtonText(), "Confirm save");
    EXPECT_TRUE (list->writeLocationBox->isVisible());
    EXPECT_FALSE (list->sourceBox->isVisible());

    list->operationBox->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (list->confirmButton->getButtonText(), "Confirm swap");
    EXPECT_FALSE (list->writeLocationBox->isVisible());
    EXPECT_TRUE (list->sourceBox->isVisible());
    EXPECT_EQ (list->sourceBox->getBounds(), juce::Rectangle<int> (5, list->operationBox->getBottom() + 10, 110, 28));
    EXPECT_EQ (list->destinationBox->getBounds(), juce::Rectangle<int> (125, list->operationBox->getBottom() + 10, 110, 28));
    EXPECT_EQ (list->confirmButton->getBottom(), 595);
    list->operationBox->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (list->confirmButton->getButtonText(), "Confirm copy");

    EXPECT_EQ (list->presetTitles[2]->getBounds(), juce::Rectangle<int> (75, 56, 145, 28));
    list->scrollToPreset (3);
    EXPECT_EQ (list->listViewport->getViewPositionY(), 3 * 28);
    list->scrollToPreset (20);
    EXPECT_EQ (list->listViewport->getViewPositionY(), 13 * 28);
}

TEST_F (PresetListPanel, DroppedFilesAllGoToTheOwnerAndTheValidOnesAreCounted)
{
    const auto json = library / "a.json";
    writeBytes (json, "{}");
    writeBytes (library / "b.txt", "x");
    const juce::StringArray paths { juce::String (json.string()), juce::String ((library / "b.txt").string()) };

    list->fileDragEnter (paths, 0, 0);
    EXPECT_TRUE (list->fileDragHover);
    testing::internal::CaptureStderr();
    list->filesDropped (paths, 0, 0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Valid JSON files dropped (1/2): " + json.string() + "\n");
    EXPECT_FALSE (list->fileDragHover);
    EXPECT_EQ (list->droppedFiles, paths);

    testing::internal::CaptureStderr();
    list->filesDropped ({ juce::String ((library / "b.txt").string()) }, 0, 0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "No valid JSON files found in dropped items.\n");
    EXPECT_EQ (calls, (std::vector<std::string> { "dropped", "dropped" }));
}

// Files dropped on the list while a box is open over the window: the drop
// comes to the list (as the display's drop reaches the window), is handed on,
// the list is no longer dimmed, and the box is modal again.
TEST_F (PresetListPanel, ADropWhileABoxIsOpenIsTakenAndLeavesTheListUndimmed)
{
    const auto file = library / "a.json";
    writeBytes (file, "{}");
    list->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    list->setVisible (true);
    ModalBoxWindow box;

    const auto drag = dragOver (*list, file.string());
    auto& peer = *list->getPeer();
    peer.handleDragMove (drag);
    EXPECT_TRUE (list->fileDragHover);
    EXPECT_TRUE (peer.handleDragDrop (drag));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // the framework hands the drop on asynchronously

    EXPECT_EQ (calls, std::vector<std::string> { "dropped" });
    EXPECT_EQ (list->droppedFiles, juce::StringArray (juce::String (file.string())));
    EXPECT_FALSE (list->fileDragHover);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &box);
}
