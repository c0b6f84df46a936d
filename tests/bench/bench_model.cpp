// Start-up cost of the patch model: computing the tempo and crossover tables
// and filling the shared value tree with its schema and defaults. The whole
// start-up must stay well under 5 ms.
#include <benchmark/benchmark.h>

#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"
#include "editor/ValueLabelLists.h"

namespace
{
template <typename Fn>
void runOpaque (Fn fn)
{
    // through a pointer the optimiser cannot see into, so the tables are
    // really computed at run time and not folded at compile time
    benchmark::DoNotOptimize (fn);
    auto table = fn();
    benchmark::DoNotOptimize (table);
}

void buildTempoTables()
{
    runOpaque (&TempoTables::makeMsLUT);
    runOpaque (&TempoTables::makeBpmLUT);
    runOpaque (&TempoTables::makeBpmIdxToMsLUT);
    runOpaque (&TempoTables::makeBpmIdxToMsIdxLUT);
    runOpaque (&TempoTables::makeMsIdxToBpmIdxLUT);
    runOpaque (&TempoTables::makeMsCoarseLUT);
    runOpaque (&TempoTables::makeBpmCoarseLUT);
    runOpaque (&TempoTables::makeFrequencyXovLUT);
}

void buildValueTree()
{
    juce::ValueTree root (SharedParamsTree::treeType);
    juce::UndoManager undo;
    auto nodes = SharedParamsTree::createDefaultTree (root, &undo);
    benchmark::DoNotOptimize (nodes);
}

void BM_TempoTables (benchmark::State& state)
{
    for (auto _ : state)
        buildTempoTables();
}
BENCHMARK (BM_TempoTables)->Unit (benchmark::kMicrosecond);

void BM_SharedValueTree (benchmark::State& state)
{
    for (auto _ : state)
        buildValueTree();
}
BENCHMARK (BM_SharedValueTree)->Unit (benchmark::kMicrosecond);

void BM_ValueLabelLists (benchmark::State& state)
{
    for (auto _ : state)
    {
        ValueLabelLists lists;
        juce::StringArray table[64][8];
        lists.fillParameterLabelTable (table);
        benchmark::DoNotOptimize (table);
    }
}
BENCHMARK (BM_ValueLabelLists)->Unit (benchmark::kMicrosecond);

// Everything the model builds when the program starts.
void BM_ModelStartup (benchmark::State& state)
{
    for (auto _ : state)
    {
        buildTempoTables();
        ValueLabelLists lists;
        juce::StringArray table[64][8];
        lists.fillParameterLabelTable (table);
        benchmark::DoNotOptimize (table);
        buildValueTree();
    }
}
BENCHMARK (BM_ModelStartup)->Unit (benchmark::kMicrosecond);
} // namespace
