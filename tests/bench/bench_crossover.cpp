// The crossover response runs on every move of the crossover slider: one full
// computation (ten band designs, the enabled bands over 311 frequencies, the
// per-channel products) and the rebuild of both curve paths must stay well
// under 200 microseconds.
#include <benchmark/benchmark.h>

#include "editor/CrossoverFilterBank.h"
#include "editor/CrossoverResponse.h"

namespace
{
void BM_CrossoverResponse (benchmark::State& state)
{
    CrossoverFilterBank bank;
    bank.setStartupBandDefaults();
    bank.setCrossoverKinds();
    CrossoverResponse response;
    response.prepareFilters (bank);

    int index = 0;
    for (auto _ : state)
    {
        bank.setCrossoverIndex (index);
        index = (index + 7) % 91;
        response.computeResponse (bank, 970, 345);
        benchmark::DoNotOptimize (response.curvePath[1].getBounds());
    }
}
BENCHMARK (BM_CrossoverResponse)->Unit (benchmark::kMicrosecond);
} // namespace
