#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Schema and defaults of the shared value tree of type "SharedParamsValueTree".
// Its root carries the program-wide values (the current preset, the global
// tempo); the patch editor adds the child nodes at construction with
// createDefaultTree(). Property and node names are the texts stored in the
// tree; a juce::Identifier is made from any of them.
namespace SharedParamsTree
{
    constexpr const char* treeType = "SharedParamsValueTree";

    // root properties (int unless noted)
    constexpr const char* visibleDSP = "visibleDSP";           // bool
    constexpr const char* presetId = "presetId";               // 0..95 = (bank - 1) * 3 + patch
    constexpr const char* GlobalTempo = "GlobalTempo";         // ms
    constexpr const char* GlobalTempoMs = "GlobalTempoMs";
    constexpr const char* GlobalTempoBpm = "GlobalTempoBpm";
    constexpr const char* GlobalTidx = "GlobalTidx";           // index in the unit of the engine that set it
    constexpr const char* GlobalTidxBpm = "GlobalTidxBpm";     // BPM-index
    constexpr const char* GlobalTidxMs = "GlobalTidxMs";       // ms-index
    constexpr const char* GlobalTcoarse = "GlobalTcoarse";     // coarse position

    // child node types of the root, in their final order
    constexpr const char* dspXNode = "dspXNode";
    constexpr const char* dspYNode = "dspYNode";
    constexpr const char* crossoverNode = "crossoverNode";
    constexpr const char* defaultParameterValuesNode = "defaultParameterValuesNode";
    constexpr const char* expressionNode = "expressionNodeIdentifier";
    constexpr const char* optionsNode = "optionsNodeIdentifier";
    constexpr const char* parameterLabelsNode = "parameterLabelsNode";

    // "Algorithm" + id + "Params", id 0..63
    juce::Identifier algorithmParamsName (int algorithmId);
    // The labels of an id joined with "," and no spaces; "" for a vacant id.
    juce::String algorithmParamsText (int algorithmId);

    // The editor's handles of the nineteen nodes.
    struct Nodes
    {
        juce::ValueTree dspX, dspY, crossover, defaultParameterValues, parameterLabels, expression, options;
        juce::ValueTree dynamics[2], parameters[2], algoId[2], sharedValues[2], mix[2], temporal[2];   // [X, Y]
    };

    // Attaches the seven child nodes (and six sub-nodes per engine) to root and
    // writes every default. The engine, expression and options defaults go
    // through undoManager when one is given. Call once, on an empty root.
    Nodes createDefaultTree (juce::ValueTree& root, juce::UndoManager* undoManager);
}
