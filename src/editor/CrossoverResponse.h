#pragma once

#include "editor/BoundedTable.h"
#include "editor/CrossoverFilterBank.h"

#include <array>
#include <vector>
#include <juce_graphics/juce_graphics.h>

// The design of the crossover bank's second-order sections and the magnitude
// response the plot draws: each enabled band evaluated over a logarithmic grid
// of 311 frequencies from 20 Hz, multiplied per channel, and mapped to a closed
// curve area between the response and the bottom of the plot.
namespace CrossoverDesign
{
    constexpr int numQEntries = 126;

    // b0, b1, b2, a1, a2 (a0 is 1)
    using Coefficients = std::array<float, 5>;

    constexpr ClampedTable<double, numQEntries> makeCrossoverQTable() noexcept
    {
        ClampedTable<double, numQEntries> t {};
        for (int i = 0; i < numQEntries; ++i)
            t.entries[size_t (i)] = i <= 85 ? 0.10 + 0.02 * i : 1.85 + 0.05 * (i - 86);
        return t;
    }
    constexpr ClampedTable<double, numQEntries> makePeakQTable() noexcept
    {
        ClampedTable<double, numQEntries> t {};
        for (int i = 0; i < numQEntries; ++i)
            t.entries[size_t (i)] = i <= 45 ? 0.10 + 0.02 * i : (i <= 65 ? 1.05 + 0.05 * (i - 46) : 2.1 + 0.1 * (i - 66));
        return t;
    }
    // Q of the lowpass, highpass and shelving kinds, and of the peaking kind.
    inline constexpr auto crossoverQTable = makeCrossoverQTable();
    inline constexpr auto peakQTable = makePeakQTable();

    // gain index 0..151 covers -15..+15 dB
    float gainDb (int gainIndex) noexcept;

    Coefficients lowpass (double frequency, double q, double sampleRate) noexcept;
    Coefficients highpass (double frequency, double q, double sampleRate) noexcept;
    Coefficients lowShelf (double frequency, float gainDb, double q, double sampleRate) noexcept;
    Coefficients peak (double frequency, float gainDb, double q, double sampleRate) noexcept;
    Coefficients highShelf (double frequency, float gainDb, double q, double sampleRate) noexcept;

    // Designs a section of the given kind into c; kinds 5..7 leave c as it is
    // (and return false).
    bool designBand (Coefficients& c, uint32_t kind, double frequency, int gainIndex, int qIndex, double sampleRate) noexcept;

    // |H| of a section at one frequency.
    double magnitudeAt (const Coefficients& c, double frequency, double sampleRate) noexcept;

    // dest[i] *= source[i] for i < count: the per-channel product of band magnitudes.
    void multiply (double* dest, const double* source, int count) noexcept;
}

// The computation state of the plot. Vectors are sized once here and keep
// their sizes; a computation allocates nothing.
class CrossoverResponse
{
public:
    static constexpr int numPoints = 311;
    static constexpr int numChannels = CrossoverFilterBank::numChannels;
    static constexpr int numBands = CrossoverFilterBank::numBands;
    static constexpr float margin = 7.0f;   // curves keep this distance from the plot's edges

    CrossoverResponse();

    // Designs all ten bands from the bank as lowpass (channel 0) and highpass
    // (channel 1) sections, then enables bands 0 and 1 of both channels.
    void prepareFilters (CrossoverFilterBank& bank);

    // Redesigns each band from its kind, evaluates the enabled bands over the
    // grid, multiplies them per channel and rebuilds both curves for a plot of
    // width x height pixels.
    void computeResponse (const CrossoverFilterBank& bank, int width, int height);

    // Both curves again from the kept channel magnitudes, for another plot size.
    void rebuildCurves (int width, int height);

    // The curve's y for a magnitude in a plot area of height h (the plot's height less 14).
    float curveY (double magnitude, float h) const noexcept;
    // The curve's x of grid point j in a plot area of width w.
    static float curveX (double frequency, float w) noexcept;
    // The magnitude in dB as the curve reads it: floored at -100, non-positive (or not a number) at -100.
    static double curveDb (double magnitude) noexcept;

    double sampleRate = 48000.0;
    std::vector<double> frequencyGrid;
    CrossoverDesign::Coefficients bandCoefficients[numChannels][numBands] {};
    std::vector<double> bandMagnitude[numChannels][numBands];
    std::vector<double> channelMagnitude[numChannels];
    juce::Path curvePath[numChannels];
    float minDb = -15.0f;
    float maxDb = 5.0f;

private:
    void evaluateBand (int channel, int band);
    void rebuildCurve (int channel, float w, float h);
};
