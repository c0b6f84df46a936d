// A full firmware update of a package of about 300 KiB (sections of 4 x 8 KiB,
// a 16 KiB phase-2 image) against the simulated pedal with a per-report
// latency. The update must add no waiting of its own: the time stays within
// 10% of the latencies the pedal served.
#include <benchmark/benchmark.h>

#include "link/FirmwarePackageBuilder.h"
#include "link/FirmwareUpdateEngine.h"
#include "link/QZ_usbController.h"
#include "sim/SimHidInterface.h"

#include <chrono>

namespace
{
// Drops all progress and text, and never asks the engine to stop, so each run goes on until the
// engine itself ends it.
struct QuietReporter : FirmwareUpdateEngine::Reporter
{
    void progress (double, const juce::String&) override {}
    void information (const juce::String&) override {}
    bool shouldStop() override { return false; }
};

void BM_FirmwareUpdate (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto sim = std::make_shared<SimHidInterface>();
    auto& pedal = sim->pedal();
    const std::chrono::microseconds latency (state.range (0));

    FirmwarePackageBuilder builder;
    builder.s0 = 4;
    builder.s1 = 4;
    builder.phase2Length = 16384;
    const auto bytes = builder.bytes();
    MemoryPackageBytes package (bytes.data(), bytes.size());
    const auto parsed = FirmwarePackage::parse (package);

    double simulatedMs = 0.0, measuredMs = 0.0;
    {
        QZ_usbController usb (sim);
        QuietReporter reporter;
        for (auto _ : state)
        {
            // Each iteration puts the pedal back in bootloader mode and opens it without latency;
            // the delay returns only just before the clock starts, so the set-up adds nothing to
            // either sum.
            pedal.setReadLatency (std::chrono::microseconds (0));
            pedal.setMode (SimMode::bootloader);
            usb.open();
            pedal.clearLog();
            pedal.setReadLatency (latency);

            // The served latency is read before and after the run and only the difference is
            // added, so earlier traffic does not count.
            const auto servedBefore = pedal.latencyServed();
            const auto start = std::chrono::steady_clock::now();
            // The engine is built anew for each run, and its construction is part of the measured
            // time.
            FirmwareUpdateEngine engine (usb, package, parsed.header, reporter);
            const auto result = engine.run();
            measuredMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            // Microseconds to milliseconds, the unit of measuredMs: 250000 served gives 250.
            simulatedMs += (double) (pedal.latencyServed() - servedBefore).count() / 1000.0;

            if (result != FirmwareUpdateEngine::Result::success)
                state.SkipWithError ("the update failed");
        }
    }

    const double n = (double) state.iterations();
    state.counters["package_kib"] = (double) bytes.size() / 1024.0;
    state.counters["simulated_ms"] = simulatedMs / n;
    state.counters["measured_ms"] = measuredMs / n;
    state.counters["overhead_pct"] = 100.0 * (measuredMs - simulatedMs) / simulatedMs;
    // The limit applies to the sums over all iterations, not to each run: with 200 ms served, 215
    // ms passes and 221 ms fails.
    if (measuredMs > 1.10 * simulatedMs)
        state.SkipWithError ("the update took more than 10% longer than the pedal's latencies");
}
} // namespace

// The argument is the latency in microseconds. Real time is reported because a thread that sleeps
// through a delay uses almost no CPU time.
BENCHMARK (BM_FirmwareUpdate)->Arg (500)->Iterations (2)->UseRealTime()->Unit (benchmark::kMillisecond);
