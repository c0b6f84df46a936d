// The full connect (identify, 96 presets, the current preset, the attach word)
// against the simulated pedal with a per-report latency. The program must add
// no waiting of its own: the time stays within 10% of the latencies the pedal
// served (the real time its delays took: on a busy machine a 2 ms sleep lasts
// longer). The nominal sum of the latencies is reported beside it.
#include <benchmark/benchmark.h>
#include "bench/BenchSeams.h"

#include "app/MainComponent.h"
#include "link/HidInterface.h"
#include "sim/SimHidInterface.h"

#include <chrono>

namespace
{
void BM_FullConnect (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto sim = SimHidInterface::installAsDefault();
    const std::chrono::microseconds latency (state.range (0));

    double simulatedMs = 0.0, nominalMs = 0.0, measuredMs = 0.0;
    {
        auto main = std::make_unique<MainComponent> (quietSeams());
        sim->pedal().setReadLatency (latency);

        for (auto _ : state)
        {
            sim->pedal().clearLog();
            const auto servedBefore = sim->pedal().latencyServed();
            const auto start = std::chrono::steady_clock::now();
            main->connect();
            measuredMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            simulatedMs += (double) (sim->pedal().latencyServed() - servedBefore).count() / 1000.0;

            // every request with a length byte is answered; the bootloader identify (byte 0 = 0) is not
            int answered = 0;
            for (const auto& r : sim->pedal().requests())
                answered += r.bytes[0] != 0 ? 1 : 0;
            nominalMs += answered * (double) latency.count() / 1000.0;

            if (main->isConnected != 1)
                state.SkipWithError ("the connect failed");
        }
        main->stopLiveRead();
    }
    HidInterface::setDefault (nullptr);

    const double n = (double) state.iterations();
    state.counters["simulated_ms"] = simulatedMs / n;
    state.counters["nominal_ms"] = nominalMs / n;
    state.counters["measured_ms"] = measuredMs / n;
    state.counters["overhead_pct"] = 100.0 * (measuredMs - simulatedMs) / simulatedMs;
    if (measuredMs > 1.10 * simulatedMs)
        state.SkipWithError ("the connect took more than 10% longer than the pedal's latencies");
}
} // namespace

BENCHMARK (BM_FullConnect)->Arg (2000)->Iterations (3)->UseRealTime()->Unit (benchmark::kMillisecond);
