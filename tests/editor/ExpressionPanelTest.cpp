// The expression assignment panel: every edit's record bytes and live word,
// the target lists, the rebuild that must not resend anything, and the grid.
#include <gtest/gtest.h>

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_expression.h"
#include "editor/SharedParamsTree.h"
#include "common/SnapshotFile.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Plays the panel's owner: it holds the record and tree the panel works on and logs what the panel
// reports by either way, words through onChange and property names through the tree.
struct PanelBench : juce::ValueTree::Listener
{
    juce::ValueTree tree { SharedParamsTree::treeType };
    Parameters_t params {};
    std::unique_ptr<QZ_expression> panel;
    std::vector<uint32_t> sent;   // the word at each onChange
    juce::StringArray announced;

    PanelBench()
    {
        // Attached before the panel exists, so that the property set by the panel's constructor is
        // logged too.
        tree.addListener (this);
        params.algoId_X = 3;    // a delay
        params.algoId_Y = 35;   // a reverb
        panel = std::make_unique<QZ_expression> (tree, params);
        // onChange passes no argument; the word is copied at once because the next edit overwrites
        // liveWord.
        panel->onChange = [this] { sent.push_back (panel->liveWord.toUInt32()); };
        panel->setSize (970, 541);
    }
    ~PanelBench() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { announced.add (id.toString()); }

    // Runs the message loop for 60 ms, so that notifications posted asynchronously, as a combo box
    // can do, arrive before a test checks that none came.
    static void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }
};

// Also checks that ids run from 1 in step with the position: the record stores a target as id
// minus 1, with 0 for n/a, because a combo box uses id 0 for no selection.
juce::StringArray items (const juce::ComboBox& box)
{
    juce::StringArray result;
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        result.add (box.getItemText (i));
    }
    return result;
}

uint32_t word (uint8_t op, uint8_t sub, uint8_t value) { return LiveWord_t { op, sub, value, 0 }.toUInt32(); }
} // namespace

TEST (ExpressionPanel, ConstructionAnnouncesTheVisibleEngineAndBuildsTheControls)
{
    PanelBench b;
    EXPECT_EQ (b.announced, juce::StringArray ("visibleDSP"));
    EXPECT_EQ (b.panel->liveWord.toUInt32(), 0u);
    // k packs three choices: bit 0 is Assign 1 or 2, bit 1 DSP-X or DSP-Y, bit 2 EXP-1 or EXP-2.
    // So 6 is DSP-Y, EXP-2, Assign 1.
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_TRUE (b.panel->targetBox[size_t (k)]->isVisible());
        for (auto* s : { b.panel->heelSlider[size_t (k)].get(), b.panel->toeSlider[size_t (k)].get() })
        {
            EXPECT_EQ (s->getMinimum(), 0.0);
            EXPECT_EQ (s->getMaximum(), 100.0);
            EXPECT_EQ (s->getInterval(), 1.0);
            EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
        }
        // DSP-X's controls in scheme 12, DSP-Y's in scheme 5
        const auto* theme = (k & 2) == 0 ? &b.panel->dspXTheme : &b.panel->dspYTheme;
        EXPECT_EQ (&b.panel->targetBox[size_t (k)]->getLookAndFeel(), theme);
    }
}

// The Part's table: for each assignment its opcode, its sub-indexes and bytes.
TEST (ExpressionPanel, EveryEditWritesItsFieldAndSendsItsWord)
{
    struct Row { int k; uint8_t opcode; uint8_t targetSub; int nibbleShift; int heelByte; };
    // The places follow from k: the nibble lies at bit 4 * k and the heel at byte 64 + 2 * k, with
    // the toe after it. For k = 5 that is bit 20 and bytes 74 and 75, with sub-indexes 3, 4 and 5
    // for target, heel and toe.
    const Row rows[] = {
        { 0, 0x19, 0, 0, 64 },  { 1, 0x19, 3, 4, 66 },  { 2, 0x21, 0, 8, 68 },  { 3, 0x21, 3, 12, 70 },
        { 4, 0x1A, 0, 16, 72 }, { 5, 0x1A, 3, 20, 74 }, { 6, 0x22, 0, 24, 76 }, { 7, 0x22, 3, 28, 78 },
    };

    for (const auto& row : rows)
    {
        PanelBench b;
        // Eight different nibbles, none of them 0 or 4: choosing target 4 is a real change in each
        // row, and a write that spills into a neighbour shows up.
        b.params.switches_B = 0x98765321u;
        b.panel->updateAssignmentChoices();
        const auto* bytes = PresetRecord::bytes (b.params);

        // the fifth entry (the first parameter label)
        b.panel->targetBox[size_t (row.k)]->setSelectedId (5, juce::sendNotificationSync);
        const uint32_t mask = 0xFu << row.nibbleShift;
        // Id 5 is stored as 4; for k = 3 the mask is 0xF000 and the masked value 0x4000.
        EXPECT_EQ (b.params.switches_B & mask, 4u << row.nibbleShift) << row.k;
        EXPECT_EQ (b.params.switches_B & ~mask, 0x98765321u & ~mask) << row.k;

        b.panel->heelSlider[size_t (row.k)]->setValue (37.0, juce::sendNotificationSync);
        EXPECT_EQ (bytes[row.heelByte], 37) << row.k;
        b.panel->toeSlider[size_t (row.k)]->setValue (99.0, juce::sendNotificationSync);
        EXPECT_EQ (bytes[row.heelByte + 1], 99) << row.k;

        const std::vector<uint32_t> expected { word (row.opcode, row.targetSub, 4),
                                               word (row.opcode, uint8_t (row.targetSub + 1), 37),
                                               word (row.opcode, uint8_t (row.targetSub + 2), 99) };
        EXPECT_EQ (b.sent, expected) << row.k;

        // no other byte of the record moved
        int changed = 0;
        // The record began zeroed, so a byte other than 0 has been written. Left out are the two
        // bytes under test, bytes 4 to 7 with switches_B, which the mask checked above, and 80 and
        // 81, which hold the algorithm ids set by the bench.
        for (int i = 0; i < 96; ++i)
            if (i != row.heelByte && i != row.heelByte + 1 && (i < 4 || i > 7) && i != 80 && i != 81)
                changed += bytes[i] != 0;
        EXPECT_EQ (changed, 0) << row.k;
    }
}

TEST (ExpressionPanel, TargetListsFollowEachEnginesAlgorithm)
{
    PanelBench b;
    b.panel->updateAssignmentChoices();

    auto delayList = juce::StringArray ({ "n/a", "Time", "Wet", "Dry" });
    delayList.addArray (AlgorithmCatalogue::algorithmParameterLabels (3));
    auto reverbList = juce::StringArray ({ "n/a", "Predelay", "Wet", "Dry" });
    reverbList.addArray (AlgorithmCatalogue::algorithmParameterLabels (35));
    // Four base entries and eight labels make 12, so the highest target is 11 and fits a nibble.
    ASSERT_EQ (delayList.size(), 12);
    ASSERT_EQ (reverbList.size(), 12);

    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (items (*b.panel->targetBox[size_t (k)]), (k & 2) == 0 ? delayList : reverbList) << k;

    // a changed algorithm reaches the lists at the next rebuild; a vacant id gives the four base entries
    b.params.algoId_X = 40;
    b.params.algoId_Y = 20;
    // Writing to the record tells the panel nothing; the lists change with this call.
    b.panel->updateAssignmentChoices();
    auto reverb40 = juce::StringArray ({ "n/a", "Predelay", "Wet", "Dry" });
    reverb40.addArray (AlgorithmCatalogue::algorithmParameterLabels (40));
    EXPECT_EQ (items (*b.panel->targetBox[0]), reverb40);
    EXPECT_EQ (items (*b.panel->targetBox[2]), juce::StringArray ({ "n/a", "Time", "Wet", "Dry" }));
}

TEST (ExpressionPanel, RebuildShowsTheRecordAndResendsNothing)
{
    PanelBench b;
    b.panel->updateAssignmentChoices();

    // targets 0..7 in assignments 0..7; target 11 for DSP-Y's EXP-2 Assign 2 after its algorithm became vacant
    b.params.switches_B = 0xB6543210u;
    for (int k = 0; k < 8; ++k)
    {
        PresetRecord::heel (b.params, k) = uint8_t (10 + k);
        PresetRecord::toe (b.params, k) = uint8_t (90 - k);
    }
    // Taken before algoId_Y changes, which is why the comparison below stops at byte 79.
    const auto before = b.params;

    b.panel->updateAssignmentChoices();   // boxes had selections: a notifying clear would report them all
    b.panel->updateAssignmentChoices();
    b.params.algoId_Y = 20;
    b.panel->updateAssignmentChoices();
    PanelBench::drainMessages();

    EXPECT_TRUE (b.sent.empty()) << b.sent.size() << " words resent";
    EXPECT_EQ (std::memcmp (&before, &b.params, 80), 0);   // bytes 0..79: targets, heel and toe untouched

    for (int k = 0; k < 8; ++k)
    {
        // Nibble k holds k, so DSP-X's assignment 5 shows id 6. For DSP-Y, 2 and 3 still fit; 6
        // would need id 7, and 7, which holds 11, would need id 12, so both boxes show no
        // selection while the record keeps its nibbles.
        const int expectedId = ((k & 2) != 0 && k + 1 > 4) ? 0 : k + 1;   // DSP-Y now offers four entries
        EXPECT_EQ (b.panel->targetBox[size_t (k)]->getSelectedId(), expectedId) << k;
        EXPECT_EQ (b.panel->heelSlider[size_t (k)]->getValue(), 10 + k);
        EXPECT_EQ (b.panel->toeSlider[size_t (k)]->getValue(), 90 - k);
    }
}

TEST (ExpressionPanel, ABoxWithoutASelectionStoresAndSendsNothing)
{
    PanelBench b;
    b.params.switches_B = 0x00000020u;   // DSP-X EXP-1 Assign 2 on "Wet"
    b.panel->updateAssignmentChoices();
    // Id 3 has to be selected first: going from no selection to none would be no change, and the
    // test would prove nothing.
    ASSERT_EQ (b.panel->targetBox[1]->getSelectedId(), 3);

    b.panel->targetBox[1]->setSelectedId (0, juce::sendNotificationSync);
    PanelBench::drainMessages();

    EXPECT_EQ (b.params.switches_B, 0x00000020u);   // never nibble 15
    EXPECT_TRUE (b.sent.empty());
}

TEST (ExpressionPanel, GridOfA1000By450Panel)
{
    const auto l = ExpressionLayout::compute (1000.0f, 450.0f);
    const auto& y = l.half[PresetRecord::dspY];
    const auto& x = l.half[PresetRecord::dspX];
    using R = juce::Rectangle<float>;

    EXPECT_EQ (y.header, R (0, 0, 500, 48));
    EXPECT_EQ (x.header, R (500, 0, 500, 48));
    EXPECT_EQ (y.subHeader[0], R (100, 48, 200, 48));
    EXPECT_EQ (y.subHeader[1], R (300, 48, 200, 48));
    EXPECT_EQ (x.subHeader[1], R (800, 48, 200, 48));
    EXPECT_EQ (l.note, R (0, 400, 1000, 50));

    // Rows 0 to 2 are target, heel and toe of EXP-1, rows 3 to 5 those of EXP-2; a gap of 50 parts
    // them, 172 + 38 + 50 = 260. The first index of value is the assign.
    const float rowTops[] = { 96, 134, 172, 260, 298, 336 };
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ (y.label[r], R (0, rowTops[r], 100, 38)) << r;
        EXPECT_EQ (x.label[r], R (500, rowTops[r], 100, 38)) << r;
        EXPECT_EQ (y.value[0][r], R (100, rowTops[r], 200, 38)) << r;
        EXPECT_EQ (x.value[1][r], R (800, rowTops[r], 200, 38)) << r;
    }

    // a low panel: every row takes what remains, down to nothing
    const auto low = ExpressionLayout::compute (1000.0f, 120.0f);
    EXPECT_EQ (low.half[0].subHeader[0].getHeight(), 48.0f);
    // From 96 to the bottom at 120 leaves 24 for the first row. The note keeps its 50 at the
    // bottom edge and so starts at 70, above the top of the rows.
    EXPECT_EQ (low.half[0].label[0], R (500, 96, 100, 24));
    EXPECT_EQ (low.half[0].label[1].getHeight(), 0.0f);
    EXPECT_EQ (low.half[0].label[5].getHeight(), 0.0f);
    EXPECT_EQ (low.note, R (0, 70, 1000, 50));
}

TEST (ExpressionPanel, ControlsSitInTheirCellsFiveInside)
{
    PanelBench b;
    b.panel->setSize (1000, 450);
    using R = juce::Rectangle<int>;
    // DSP-Y (left): EXP-1 Assign 1 target; EXP-2 Assign 2 toe
    EXPECT_EQ (b.panel->targetBox[2]->getBounds(), R (105, 101, 190, 28));
    // Toe of EXP-2 is row 5 and Assign 2 the right column: the cell (300, 336, 200, 38) shrinks by
    // 5 on each side.
    EXPECT_EQ (b.panel->toeSlider[7]->getBounds(), R (305, 341, 190, 28));
    // DSP-X (right): EXP-1 Assign 2 heel; EXP-2 Assign 1 target
    EXPECT_EQ (b.panel->heelSlider[1]->getBounds(), R (805, 139, 190, 28));
    EXPECT_EQ (b.panel->targetBox[4]->getBounds(), R (605, 265, 190, 28));
}

TEST (ExpressionPanel, Snapshot)
{
    PanelBench b;
    // Assignments 1, 3, 5 and 7 get targets 1 to 4 and the others n/a, so the image shows both
    // kinds of box.
    b.params.switches_B = 0x40302010u;
    for (int k = 0; k < 8; ++k)
    {
        PresetRecord::heel (b.params, k) = uint8_t (5 * k);
        PresetRecord::toe (b.params, k) = uint8_t (100 - 7 * k);
    }
    b.panel->updateAssignmentChoices();

    const auto image = b.panel->createComponentSnapshot (b.panel->getLocalBounds(), true, 1.0f);
    // the DSP-X header in teal at 0.7 lightness, the DSP-Y header in plum at 0.7
    EXPECT_EQ (image.getPixelAt (960, 10), juce::Colour (0xff449183).withMultipliedLightness (0.7f));
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xff58454e).withMultipliedLightness (0.7f));

    writeSnapshot (image, "expression_panel.png");
}
