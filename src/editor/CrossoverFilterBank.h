#pragma once

#include <cstdint>

// The filter model behind the crossover plot: two channels (0 the low band that
// feeds one engine, 1 the high band that feeds the other) of five bands each.
// Every band has a filter kind, a frequency, a gain index and a Q index; a band
// takes part in the channel's response only while its enable bit is set. The
// program configures bands 0 and 1 of both channels as a fourth-order
// crossover (two lowpass sections on channel 0, two highpass on channel 1).
// Display only: nothing here reaches the pedal.
struct CrossoverFilterBank
{
    static constexpr int numChannels = 2;
    static constexpr int numBands = 5;

    // 3-bit filter kinds; 5, 6 and 7 keep a band's coefficients as they are.
    enum FilterKind : uint32_t
    {
        Highpass = 0,
        LowShelf = 1,
        Peak = 2,
        HighShelf = 3,
        Lowpass = 4
    };

    // bit 22 + 5c + i: band i of channel c takes part in the response (bits 0..21 carry nothing)
    uint32_t enabledBands = 0;
    // 3-bit kind of band i of channel c at bit 15c + 3i; bits 30..31 carry nothing and are kept
    uint32_t bandKinds = 0;
    uint16_t bandFrequency[numChannels][numBands] = {};        // Hz
    uint8_t bandGainIndex[numChannels][numBands] = {};         // gain dB = index * 30 / 151 - 15
    uint8_t bandQIndex[numChannels][numBands] = {};            // into the Q tables (0..125)
    uint16_t bandFrequencyIndex[numChannels][numBands] = {};   // crossover-table index last taken from the slider

    static constexpr uint32_t crossoverEnableBits = 0x18C00000u;   // bands 0 and 1 of both channels
    static constexpr uint32_t crossoverKinds = 0x4924u;            // Lowpass on channel 0, Highpass on channel 1
    static constexpr uint32_t kindBitsMask = 0x3FFFFFFFu;

    static constexpr int enableBit (int channel, int band) noexcept { return 22 + 5 * channel + band; }
    static constexpr int kindShift (int channel, int band) noexcept { return 15 * channel + 3 * band; }

    bool isEnabled (int channel, int band) const noexcept { return ((enabledBands >> enableBit (channel, band)) & 1u) != 0; }
    uint32_t kind (int channel, int band) const noexcept { return (bandKinds >> kindShift (channel, band)) & 7u; }
    void setKind (int channel, int band, uint32_t kind) noexcept;

    // The start-up values of the crossover bands: 50 Hz (band 0) and 200 Hz
    // (band 1), gain index 101 and Q index 31 on both channels.
    void setStartupBandDefaults() noexcept;
    // Lowpass for the five bands of channel 0 and Highpass for those of
    // channel 1 (0x4924); bits 30..31 keep their value.
    void setCrossoverKinds() noexcept;
    // Both crossover bands of both channels move to the slider's table index:
    // an index outside 0..91 is read as 91, the table's end mark (0 Hz).
    void setCrossoverIndex (int sliderIndex) noexcept;
};
