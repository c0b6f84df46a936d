/*
 * Checks the default ValueTree that createDefaultTree builds: its property names, value types,
 * child order and defaults, and which of the writes can be undone. The fixture builds a new tree
 * and undo manager for each test, and the tests reach nodes either by child index or through the
 * returned Nodes handles. Exact names and positions matter because other holders of the tree find
 * values by them. The last tests cover change notification through a second handle and the label
 * functions that need no tree.
 */
#include <gtest/gtest.h>

#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"

namespace
{
// Members are initialised in the order they are declared, and nodes is built from root and undo,
// so it has to stay last. GoogleTest constructs a new fixture for each TEST_F, so a test may undo
// or change the tree freely.
struct TreeFixture : ::testing::Test
{
    juce::ValueTree root { SharedParamsTree::treeType };
    juce::UndoManager undo;
    SharedParamsTree::Nodes nodes = SharedParamsTree::createDefaultTree (root, &undo);
};

::testing::AssertionResult hasProperty (const juce::ValueTree& t, const char* name, const juce::var& expected)
{
    // Without this check a missing property would read as an empty var and be reported as a wrong
    // type instead of a missing name.
    if (! t.hasProperty (name))
        return ::testing::AssertionFailure() << t.getType().toString() << " lacks " << name;
    const auto& v = t.getProperty (name);
    // Comparing var values converts between types, so int 0, false and 0.0 could pass for one
    // another. Requiring the same type first catches a default stored as the wrong kind of number.
    const bool sameType = (v.isInt() && expected.isInt()) || (v.isBool() && expected.isBool())
                       || (v.isDouble() && expected.isDouble()) || (v.isString() && expected.isString());
    if (! sameType || v != expected)
        return ::testing::AssertionFailure() << t.getType().toString() << "." << name << " = " << v.toString()
                                             << (sameType ? "" : " (wrong type)");
    return ::testing::AssertionSuccess();
}

TEST_F (TreeFixture, RootPropertiesTypesAndDefaults)
{
    EXPECT_EQ (root.getType().toString(), "SharedParamsValueTree");
    EXPECT_TRUE (hasProperty (root, "visibleDSP", false));
    EXPECT_TRUE (hasProperty (root, "presetId", 0));
    EXPECT_TRUE (hasProperty (root, "GlobalTempo", 500));
    EXPECT_TRUE (hasProperty (root, "GlobalTempoMs", 500));
    EXPECT_TRUE (hasProperty (root, "GlobalTempoBpm", 500));
    EXPECT_TRUE (hasProperty (root, "GlobalTidx", 470));
    EXPECT_TRUE (hasProperty (root, "GlobalTidxBpm", 1880));
    EXPECT_TRUE (hasProperty (root, "GlobalTidxMs", 470));
    EXPECT_TRUE (hasProperty (root, "GlobalTcoarse", 42));
    // The count makes the test fail when a root property is added, so a new one has to be listed
    // above.
    EXPECT_EQ (root.getNumProperties(), 9);

    // the three global tempo indexes name one tempo: 500 ms = 120 BPM
    using namespace TempoTables;
    // Follows the defaults through the tables: coarse position 42 gives fine index 470, which is
    // 500 ms; the same index maps to BPM index 1880, which is 120 BPM, and 60000 / 120 = 500.
    // Changing one default alone would break the agreement.
    EXPECT_EQ (MsCoarseLUT[42], 470);
    EXPECT_EQ (MsLUT[470], 500);
    EXPECT_EQ (MsIdxToBpmIdxLUT[470], 1880);
    EXPECT_EQ (BpmLUT[1880], 120.0f);
}

TEST_F (TreeFixture, ChildrenInOrder)
{
    const char* expected[] = { "dspXNode", "dspYNode", "crossoverNode", "defaultParameterValuesNode",
                               "expressionNodeIdentifier", "optionsNodeIdentifier", "parameterLabelsNode" };
    ASSERT_EQ (root.getNumChildren(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (root.getChild (i).getType().toString(), expected[i]);

    // The %s is filled with X or Y, so the first pattern gives dynamicsXNode under child 0 and
    // dynamicsYNode under child 1.
    const char* engineChildren[] = { "dynamics%sNode", "parameters%sNode", "algoId%sNode", "sharedValues%sNode", "mix%sNode", "temporal%sNode" };
    for (int e = 0; e < 2; ++e)
    {
        const auto engine = root.getChild (e);
        EXPECT_TRUE (hasProperty (engine, "paramId", 0));
        ASSERT_EQ (engine.getNumChildren(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (engine.getChild (i).getType().toString(), juce::String::formatted (engineChildren[i], e == 0 ? "X" : "Y"));
    }
    EXPECT_EQ (root.getChild (3).getNumProperties(), 0);
    EXPECT_EQ (root.getChild (3).getNumChildren(), 0);
    // Comparing two ValueTrees asks whether they refer to the same node, not whether their
    // contents match. This shows that Nodes holds handles into the tree, so writing through them
    // changes root's children.
    EXPECT_EQ (nodes.parameterLabels, root.getChild (6));
    EXPECT_EQ (nodes.temporal[1], root.getChild (1).getChild (5));
}

TEST_F (TreeFixture, EngineCrossoverExpressionAndOptionsDefaults)
{
    for (int e = 0; e < 2; ++e)
    {
        for (auto* name : { "Attack", "Release", "Threshold", "Intensity", "DynState", "DynType" })
            EXPECT_TRUE (hasProperty (nodes.dynamics[e], name, 0));
        // The pointer from toRawUTF8 belongs to a temporary String, which lives until the full
        // expression ends and so outlasts the call that reads it.
        for (int s = 1; s <= 8; ++s)
            EXPECT_TRUE (hasProperty (nodes.parameters[e], ("Param" + juce::String (s)).toRawUTF8(), 0));
        EXPECT_TRUE (hasProperty (nodes.algoId[e], "activeAlgoId", e == 0 ? 5 : 6));
        for (auto* name : { "Tdly", "Trvb", "Tmod" })
            EXPECT_TRUE (hasProperty (nodes.sharedValues[e], name, 0));
        EXPECT_TRUE (hasProperty (nodes.mix[e], "Wet", 0));
        EXPECT_TRUE (hasProperty (nodes.mix[e], "Dry", 0));
        EXPECT_TRUE (hasProperty (nodes.temporal[e], "tUnit", 0));
        EXPECT_TRUE (hasProperty (nodes.temporal[e], "tMode", 0));
        EXPECT_TRUE (hasProperty (nodes.temporal[e], "tChange", 0));
        // Subdivision starts at 1, unlike the zeros of the other temporal properties.
        EXPECT_TRUE (hasProperty (nodes.temporal[e], "tSubdivision", 1));
    }
    // Crossover defaults are doubles, even for the state and mode; an int 0 would fail the type
    // check.
    for (auto* name : { "CutoffFrequency", "CrossoverState", "CrossoverMode" })
        EXPECT_TRUE (hasProperty (nodes.crossover, name, 0.0));

    // Properties keep the order in which they were added, and this list states it: eight
    // assignments, then a heel and toe pair for each in the same sequence, 8 + 16 = 24.
    const char* expression[] = { "EP1MapX1", "EP1MapX2", "EP1MapY1", "EP1MapY2", "EP2MapX1", "EP2MapX2", "EP2MapY1", "EP2MapY2",
                                 "EP1X1Heel", "EP1X1Toe", "EP1X2Heel", "EP1X2Toe", "EP1Y1Heel", "EP1Y1Toe", "EP1Y2Heel", "EP1Y2Toe",
                                 "EP2X1Heel", "EP2X1Toe", "EP2X2Heel", "EP2X2Toe", "EP2Y1Heel", "EP2Y1Toe", "EP2Y2Heel", "EP2Y2Toe" };
    ASSERT_EQ (nodes.expression.getNumProperties(), 24);
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ (nodes.expression.getPropertyName (i).toString(), expression[i]);
        EXPECT_TRUE (hasProperty (nodes.expression, expression[i], 0));
    }
    for (auto* name : { "BypassTrails", "DspRouting", "TrailsX", "TrailsY", "Spillover", "Volume" })
        EXPECT_TRUE (hasProperty (nodes.options, name, 0));
}

TEST_F (TreeFixture, AlgorithmLabelTexts)
{
    const auto labels = nodes.parameterLabels;
    EXPECT_EQ (labels.getNumProperties(), 64);
    EXPECT_TRUE (hasProperty (labels, "Algorithm0Params",
                              "Repeats,Tone,Degrade,Saturate,Mod Depth,Mod Rate,Feedback Routing,L/R Slapback"));
    // Unused slots are written as hyphens, so this text still has eight comma-separated entries
    // and the position of an entry stays equal to its parameter slot.
    EXPECT_TRUE (hasProperty (labels, "Algorithm42Params", "Decay,Mode,Intensity,Tone,Low,High,-,-"));
    EXPECT_TRUE (hasProperty (labels, "Algorithm16Params", ""));
    EXPECT_TRUE (hasProperty (labels, "Algorithm63Params", ""));
    EXPECT_FALSE (labels.hasProperty ("Algorithm64Params"));
    // The index is written without leading zeros, so a lookup with a padded number finds nothing.
    EXPECT_FALSE (labels.hasProperty ("Algorithm00Params"));
    EXPECT_EQ (labels.getPropertyName (63).toString(), "Algorithm63Params");
}

// The engine, expression and options defaults were recorded by the undo manager;
// the root, crossover and label properties were not.
TEST_F (TreeFixture, UndoManagerRecordsTheEngineDefaults)
{
    EXPECT_TRUE (undo.canUndo());
    // One undo reverts the whole last transaction. Undoing the first write of a property removes
    // it, so Volume is then absent instead of 0.
    undo.undo();
    EXPECT_TRUE (hasProperty (root, "GlobalTcoarse", 42));
    EXPECT_TRUE (hasProperty (nodes.crossover, "CutoffFrequency", 0.0));
    EXPECT_EQ (nodes.parameterLabels.getNumProperties(), 64);
    EXPECT_FALSE (nodes.options.hasProperty ("Volume"));
}

struct CountingListener : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override
    {
        // Counts changes of presetId alone, so writes to other properties don't disturb the
        // totals.
        if (p.toString() == "presetId")
            ++changes;
    }
};

TEST_F (TreeFixture, SettingPresetIdToItsValueNotifiesNobody)
{
    CountingListener listener;
    // Listeners are registered on a ValueTree handle, not on the shared node. The listener
    // therefore has to be removed through holder, and holder must stay alive while notifications
    // are wanted.
    juce::ValueTree holder = root;   // another handle on the same tree, as a panel holds it
    holder.addListener (&listener);
    // Presets start at id 0, so this write changes nothing and no callback is sent. Code that
    // reloads on a presetId change won't run when the same id is set again.
    root.setProperty (SharedParamsTree::presetId, 0, nullptr);
    EXPECT_EQ (listener.changes, 0);
    root.setProperty (SharedParamsTree::presetId, 7, nullptr);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (int (holder.getProperty (SharedParamsTree::presetId)), 7);
    holder.removeListener (&listener);
}

TEST (SharedParamsTree, NamesOfTheLabelProperties)
{
    EXPECT_EQ (SharedParamsTree::algorithmParamsName (0).toString(), "Algorithm0Params");
    EXPECT_EQ (SharedParamsTree::algorithmParamsName (63).toString(), "Algorithm63Params");
    // Id 200 lies beyond the last label, 63, and must give an empty text instead of reading
    // outside the table.
    EXPECT_EQ (SharedParamsTree::algorithmParamsText (200), "");
    EXPECT_EQ (SharedParamsTree::algorithmParamsText (39), "Decay,Reflection,Intensity,Resonance,Mod Depth,Mod Rate,Low,High");
}
} // namespace
