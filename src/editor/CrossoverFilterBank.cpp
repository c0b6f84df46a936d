/*
 * Edits the plot's band settings in place: packed 3-bit kinds are replaced by masking, and a
 * slider move writes one frequency to bands 0 and 1 of both channels, leaving gain, Q and enable
 * bits alone.
 */
#include "editor/CrossoverFilterBank.h"

#include "editor/TempoTables.h"

void CrossoverFilterBank::setKind (int channel, int band, uint32_t newKind) noexcept
{
    const int shift = kindShift (channel, band);
    // Masking newKind to three bits keeps it out of the neighbouring band; channel 1, band 1
    // occupies bits 18 to 20.
    bandKinds = (bandKinds & ~(7u << shift)) | ((newKind & 7u) << shift);
}

void CrossoverFilterBank::setStartupBandDefaults() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        bandFrequency[c][0] = 50;
        bandFrequency[c][1] = 200;
        for (int i = 0; i < 2; ++i)
        {
            bandGainIndex[c][i] = 101;
            bandQIndex[c][i] = 31;
        }
    }
}

void CrossoverFilterBank::setCrossoverKinds() noexcept
{
    bandKinds = (bandKinds & ~kindBitsMask) | crossoverKinds;
}

void CrossoverFilterBank::setCrossoverIndex (int sliderIndex) noexcept
{
    constexpr int endMark = TempoTables::numCrossoverEntries - 1;   // 91: 0 Hz
    const int index = (sliderIndex < 0 || sliderIndex > endMark) ? endMark : sliderIndex;
    const auto frequency = TempoTables::FrequencyXovLUT[index];

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < 2; ++i)
        {
            bandFrequencyIndex[c][i] = uint16_t (index);
            bandFrequency[c][i] = frequency;
        }
}
