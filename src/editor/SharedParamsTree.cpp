/*
 * Fills an empty shared tree with its nodes and start values and returns direct handles to them.
 * The order is fixed: nodes are made, attached to the root, given their sub-nodes, and then
 * receive their properties. Handles and tree refer to the same reference-counted nodes, so a write
 * through either is seen by both. Label texts come from the algorithm catalogue, and the tempo
 * index defaults from TempoTables.
 */
#include "editor/SharedParamsTree.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/TempoTables.h"

namespace SharedParamsTree
{
// The id goes in as plain decimal, without padding or a range check: 5 gives Algorithm5Params.
juce::Identifier algorithmParamsName (int algorithmId)
{
    return juce::Identifier ("Algorithm" + juce::String (algorithmId) + "Params");
}

juce::String algorithmParamsText (int algorithmId)
{
    return AlgorithmCatalogue::algorithmParameterLabels (algorithmId).joinIntoString (",");
}

// Attaching nodes and writing the root, crossover and label values pass nullptr, so undo cannot
// detach a node the returned handles refer to. Nothing looks for existing nodes, so a second call
// would insert a second set.
Nodes createDefaultTree (juce::ValueTree& root, juce::UndoManager* undo)
{
    Nodes n;
    n.dspX = juce::ValueTree (dspXNode);
    n.dspY = juce::ValueTree (dspYNode);
    n.crossover = juce::ValueTree (crossoverNode);
    n.defaultParameterValues = juce::ValueTree (defaultParameterValuesNode);
    n.parameterLabels = juce::ValueTree (parameterLabelsNode);
    n.expression = juce::ValueTree (expressionNode);
    n.options = juce::ValueTree (optionsNode);

    // The row is the engine (0 X, 1 Y). The column order must match the assignments in the loop
    // below, because only the position ties a type name to its handle.
    static constexpr const char* subNodeTypes[2][6] = {
        { "dynamicsXNode", "parametersXNode", "algoIdXNode", "sharedValuesXNode", "mixXNode", "temporalXNode" },
        { "dynamicsYNode", "parametersYNode", "algoIdYNode", "sharedValuesYNode", "mixYNode", "temporalYNode" },
    };
    for (int e = 0; e < 2; ++e)
    {
        n.dynamics[e] = juce::ValueTree (subNodeTypes[e][0]);
        n.parameters[e] = juce::ValueTree (subNodeTypes[e][1]);
        n.algoId[e] = juce::ValueTree (subNodeTypes[e][2]);
        n.sharedValues[e] = juce::ValueTree (subNodeTypes[e][3]);
        n.mix[e] = juce::ValueTree (subNodeTypes[e][4]);
        n.temporal[e] = juce::ValueTree (subNodeTypes[e][5]);
    }

    // 1. the children; the labels node is inserted at 4 and moves back twice
    root.addChild (n.dspX, 0, nullptr);
    root.addChild (n.dspY, 1, nullptr);
    root.addChild (n.crossover, 2, nullptr);
    root.addChild (n.defaultParameterValues, 3, nullptr);
    root.addChild (n.parameterLabels, 4, nullptr);
    // Taking index 4 pushes the labels to 5, and the options at 5 push them to 6, so the labels
    // end up last, behind expression and options.
    root.addChild (n.expression, 4, nullptr);
    root.addChild (n.options, 5, nullptr);

    // 2. the engine sub-nodes
    juce::ValueTree engines[2] = { n.dspX, n.dspY };
    // The array copies the handles, not the nodes, so children added here appear under n.dspX and
    // n.dspY.
    for (int e = 0; e < 2; ++e)
    {
        engines[e].addChild (n.dynamics[e], 0, nullptr);
        engines[e].addChild (n.parameters[e], 1, nullptr);
        engines[e].addChild (n.algoId[e], 2, nullptr);
        engines[e].addChild (n.sharedValues[e], 3, nullptr);
        engines[e].addChild (n.mix[e], 4, nullptr);
        engines[e].addChild (n.temporal[e], 5, nullptr);
    }

    // 3.-5. root and engine nodes
    root.setProperty (visibleDSP, false, nullptr);
    n.dspX.setProperty ("paramId", 0, nullptr);
    n.dspY.setProperty ("paramId", 0, nullptr);
    root.setProperty (presetId, 0, nullptr);
    root.setProperty (GlobalTempo, 500, nullptr);
    root.setProperty (GlobalTempoMs, 500, nullptr);
    root.setProperty (GlobalTempoBpm, 500, nullptr);
    // The index defaults agree on one tempo: ms-index 470 is 470 + 30 = 500 ms, BPM-index 1880 is
    // 2000 - 1880 = 120 BPM, and coarse position 42 reaches 37 * 10 + 5 * 20 = 470.
    root.setProperty (GlobalTidx, TempoTables::defaultMsIndex, nullptr);
    root.setProperty (GlobalTidxBpm, TempoTables::defaultBpmIndex, nullptr);
    root.setProperty (GlobalTidxMs, TempoTables::defaultMsIndex, nullptr);
    root.setProperty (GlobalTcoarse, TempoTables::defaultCoarsePosition, nullptr);

    // 6. engine sub-node defaults, X then Y
    for (int e = 0; e < 2; ++e)
    {
        for (auto* name : { "Attack", "Release", "Threshold", "Intensity", "DynState", "DynType" })
            n.dynamics[e].setProperty (name, 0, undo);
        for (int slot = 1; slot <= 8; ++slot)
            n.parameters[e].setProperty ("Param" + juce::String (slot), 0, undo);
        n.algoId[e].setProperty ("activeAlgoId", e == 0 ? 5 : 6, undo);
        for (auto* name : { "Tdly", "Trvb", "Tmod" })
            n.sharedValues[e].setProperty (name, 0, undo);
        for (auto* name : { "Wet", "Dry" })
            n.mix[e].setProperty (name, 0, undo);
        n.temporal[e].setProperty ("tUnit", 0, undo);
        n.temporal[e].setProperty ("tMode", 0, undo);
        n.temporal[e].setProperty ("tChange", 0, undo);
        n.temporal[e].setProperty ("tSubdivision", 1, undo);
    }

    // 7. crossover
    for (auto* name : { "CutoffFrequency", "CrossoverState", "CrossoverMode" })
        n.crossover.setProperty (name, 0.0, nullptr);

    // 8. expression and options
    for (auto* name : { "EP1MapX1", "EP1MapX2", "EP1MapY1", "EP1MapY2", "EP2MapX1", "EP2MapX2", "EP2MapY1", "EP2MapY2" })
        n.expression.setProperty (name, 0, undo);
    // Gives sixteen names, EP1X1Heel to EP2Y2Toe. Starting from a juce::String makes +
    // concatenate; two char pointers cannot be added.
    for (auto* pedal : { "EP1", "EP2" })
        for (auto* assignment : { "X1", "X2", "Y1", "Y2" })
            for (auto* end : { "Heel", "Toe" })
                n.expression.setProperty (juce::String (pedal) + assignment + end, 0, undo);
    for (auto* name : { "BypassTrails", "DspRouting", "TrailsX", "TrailsY", "Spillover", "Volume" })
        n.options.setProperty (name, 0, undo);

    // 9. the label texts of ids 0..63
    for (int id = 0; id < AlgorithmCatalogue::numIds; ++id)
        n.parameterLabels.setProperty (algorithmParamsName (id), algorithmParamsText (id), nullptr);

    return n;
}
} // namespace SharedParamsTree
