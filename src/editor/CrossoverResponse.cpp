/*
 * Turns the crossover bank into two drawable curves. computeResponse designs the coefficients of
 * each band, evaluates the enabled ones over the frequency grid, multiplies their linear
 * magnitudes per channel and maps the product to a closed path. Coefficients, magnitudes and paths
 * stay in the object, so rebuildCurves can fit a new plot size from the last product without
 * touching the filters. The grid and the magnitude vectors must keep equal lengths, since they are
 * walked with one index.
 */
#include "editor/CrossoverResponse.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace CrossoverDesign
{
namespace
{
constexpr double pi = 3.14159265358979323846;

Coefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return { float (b0 / a0), float (b1 / a0), float (b2 / a0), float (a1 / a0), float (a2 / a0) };
}

// sqrt(10^(dB/20)); 0 when the gain is not above -100 dB
double shelfAmplitude (float dB) noexcept
{
    return dB > -100.0f ? std::sqrt (std::pow (10.0, double (dB) / 20.0)) : 0.0;
}

// the angular frequency of the shelving and peaking kinds, the frequency held at 2 Hz or more
double omega (double frequency, double sampleRate) noexcept
{
    // The 2 Hz floor keeps sin(w0) above zero, so the bandwidth terms of shelves and peaks do not
    // vanish for a band still at 0 Hz.
    return 2.0 * pi * std::max (frequency, 2.0) / sampleRate;
}
} // namespace

float gainDb (int gainIndex) noexcept
{
    return float (gainIndex) * 30.0f / 151.0f - 15.0f;
}

Coefficients lowpass (double f, double q, double fs) noexcept
{
    // Bilinear transform with the corner prewarped by the tangent: the gain is 1 at DC and q at f.
    // With Q index 31 (0.72), two sections at the same f give 0.72 * 0.72, about -5.7 dB. At 0 Hz
    // c is infinite and a1 and a2 become not-a-number, which curveDb puts at its floor.
    const double c = 1.0 / std::tan (pi * f / fs);
    const double a0 = 1.0 + c / q + c * c;
    return { float (1.0 / a0), float (2.0 / a0), float (1.0 / a0),
             float (2.0 * (1.0 - c * c) / a0), float ((1.0 - c / q + c * c) / a0) };
}

Coefficients highpass (double f, double q, double fs) noexcept
{
    // Mirror of lowpass: the gain is 0 at DC, q at f and 1 at half the sample rate. At 0 Hz k is
    // 0, numerator and denominator match and the section is flat at 1.
    const double k = std::tan (pi * f / fs);
    const double a0 = 1.0 + k / q + k * k;
    return { float (1.0 / a0), float (-2.0 / a0), float (1.0 / a0),
             float (2.0 * (k * k - 1.0) / a0), float ((1.0 - k / q + k * k) / a0) };
}

Coefficients lowShelf (double f, float dB, double q, double fs) noexcept
{
    // a is the square root of the linear gain, so the shelf reaches a * a at DC and 1 at half the
    // sample rate.
    const double a = shelfAmplitude (dB);
    const double w0 = omega (f, fs);
    const double cw = std::cos (w0);
    const double s = std::sqrt (a) * std::sin (w0) / q;   // 2 sqrt(A) alpha
    return normalised (a * ((a + 1.0) - (a - 1.0) * cw + s),
                       2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                       a * ((a + 1.0) - (a - 1.0) * cw - s),
                       (a + 1.0) + (a - 1.0) * cw + s,
                       -2.0 * ((a - 1.0) + (a + 1.0) * cw),
                       (a + 1.0) + (a - 1.0) * cw - s);
}

Coefficients highShelf (double f, float dB, double q, double fs) noexcept
{
    // Mirrors lowShelf by turning the sign of cw and of both first-order coefficients, which moves
    // the gain a * a to the top end.
    const double a = shelfAmplitude (dB);
    const double w0 = omega (f, fs);
    const double cw = std::cos (w0);
    const double s = std::sqrt (a) * std::sin (w0) / q;
    return normalised (a * ((a + 1.0) + (a - 1.0) * cw + s),
                       -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                       a * ((a + 1.0) + (a - 1.0) * cw - s),
                       (a + 1.0) - (a - 1.0) * cw + s,
                       2.0 * ((a - 1.0) - (a + 1.0) * cw),
                       (a + 1.0) - (a - 1.0) * cw - s);
}

Coefficients peak (double f, float dB, double q, double fs) noexcept
{
    const double a = shelfAmplitude (dB);
    const double w0 = omega (f, fs);
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // a gain index is a byte: the gain never reaches -100 dB, so a is never 0 here
    return normalised (1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a,
                       1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
}

bool designBand (Coefficients& c, uint32_t kind, double f, int gainIndex, int qIndex, double fs) noexcept
{
    // The tables clamp the Q index, so a byte above 125 reads the last Q. The two pass kinds
    // ignore the gain index.
    switch (kind)
    {
        case CrossoverFilterBank::Highpass:  c = highpass (f, crossoverQTable[qIndex], fs); return true;
        case CrossoverFilterBank::LowShelf:  c = lowShelf (f, gainDb (gainIndex), crossoverQTable[qIndex], fs); return true;
        case CrossoverFilterBank::Peak:      c = peak (f, gainDb (gainIndex), peakQTable[qIndex], fs); return true;
        case CrossoverFilterBank::HighShelf: c = highShelf (f, gainDb (gainIndex), crossoverQTable[qIndex], fs); return true;
        case CrossoverFilterBank::Lowpass:   c = lowpass (f, crossoverQTable[qIndex], fs); return true;
        default:                             return false;
    }
}

double magnitudeAt (const Coefficients& c, double frequency, double sampleRate) noexcept
{
    // n coefficients: n - n/2 numerator values, n/2 denominator values after an implicit 1
    constexpr size_t n = std::tuple_size<Coefficients>::value;
    constexpr size_t numerator = n - n / 2;

    const std::complex<double> zInverse = std::polar (1.0, -2.0 * pi * frequency / sampleRate);

    std::complex<double> num (0.0, 0.0), power (1.0, 0.0);
    for (size_t k = 0; k < numerator; ++k)
    {
        num += double (c[k]) * power;
        power *= zInverse;
    }

    std::complex<double> den (1.0, 0.0);
    // Restarts at z^-1 because den already holds the leading 1.
    power = zInverse;
    for (size_t k = numerator; k < n; ++k)
    {
        den += double (c[k]) * power;
        power *= zInverse;
    }

    const auto h = num / den;
    return std::hypot (h.real(), h.imag());
}

void multiply (double* dest, const double* source, int count) noexcept
{
    juce::FloatVectorOperations::multiply (dest, source, count);
}
} // namespace CrossoverDesign

//==============================================================================
CrossoverResponse::CrossoverResponse()
{
    frequencyGrid.resize (numPoints);
    // There are 31.1 points per octave: point 0 is 20 Hz and point 310 about 20.03 kHz, just short
    // of the ten octaves curveX spans.
    for (int i = 0; i < numPoints; ++i)
        frequencyGrid[size_t (i)] = 20.0 * std::pow (2.0, double (i) / (numPoints * 0.1));

    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& magnitude : bandMagnitude[c])
            magnitude.assign (numPoints, 1.0);
        channelMagnitude[c].assign (numPoints, 1.0);
        curvePath[c].preallocateSpace (3 * numPoints + 8);
    }
}

void CrossoverResponse::prepareFilters (CrossoverFilterBank& bank)
{
    // The bank's kinds are neither read nor changed here, yet computeResponse redesigns from them,
    // so setCrossoverKinds has to run first; zeroed kinds would make channel 0 highpass too.
    for (int i = 0; i < numBands; ++i)
    {
        bandCoefficients[0][i] = CrossoverDesign::lowpass (bank.bandFrequency[0][i],
                                                           CrossoverDesign::crossoverQTable[bank.bandQIndex[0][i]], sampleRate);
        bandCoefficients[1][i] = CrossoverDesign::highpass (bank.bandFrequency[1][i],
                                                            CrossoverDesign::crossoverQTable[bank.bandQIndex[1][i]], sampleRate);
    }
    bank.enabledBands |= CrossoverFilterBank::crossoverEnableBits;
}

void CrossoverResponse::computeResponse (const CrossoverFilterBank& bank, int width, int height)
{
    // The product builds up in place, so it must restart from 1; a channel with no enabled band
    // stays flat at 0 dB.
    for (auto& magnitude : channelMagnitude)
        std::fill (magnitude.begin(), magnitude.end(), 1.0);

    const float w = float (std::max (width - 14, 0));
    const float h = float (std::max (height - 14, 0));

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numBands; ++i)
            CrossoverDesign::designBand (bandCoefficients[c][i], bank.kind (c, i), bank.bandFrequency[c][i],
                                         bank.bandGainIndex[c][i], bank.bandQIndex[c][i], sampleRate);

        for (int i = 0; i < numBands; ++i)
        {
            if (! bank.isEnabled (c, i))
                continue;
            evaluateBand (c, i);
            CrossoverDesign::multiply (channelMagnitude[c].data(), bandMagnitude[c][i].data(),
                                       int (channelMagnitude[c].size()));
        }

        rebuildCurve (c, w, h);
    }
}

void CrossoverResponse::rebuildCurves (int width, int height)
{
    const float w = float (std::max (width - 14, 0));
    const float h = float (std::max (height - 14, 0));
    for (int c = 0; c < numChannels; ++c)
        rebuildCurve (c, w, h);
}

void CrossoverResponse::evaluateBand (int channel, int band)
{
    auto& magnitude = bandMagnitude[channel][band];
    const auto& coefficients = bandCoefficients[channel][band];
    for (size_t j = 0; j < magnitude.size(); ++j)
        magnitude[j] = CrossoverDesign::magnitudeAt (coefficients, frequencyGrid[j], sampleRate);
}

double CrossoverResponse::curveDb (double magnitude) noexcept
{
    // The negated test also catches not-a-number, which a plain "<= 0" would let through.
    if (! (magnitude > 0.0))
        return -100.0;
    return std::max (20.0 * std::log10 (magnitude), -100.0);
}

float CrossoverResponse::curveY (double magnitude, float h) const noexcept
{
    const float dB = float (curveDb (magnitude));
    // With h = 200 and the range -15..5, 0 dB falls at (1 - 15 / 20) * 200 + 7 = 57.
    const float y = (1.0f - (dB - minDb) / (maxDb - minDb)) * h + margin;
    return juce::jlimit (margin, h + margin, y);
}

float CrossoverResponse::curveX (double frequency, float w) noexcept
{
    // 0.6931472 is ln 2, so this is the number of octaves above 20 Hz as a fraction of ten: 640 Hz
    // is five octaves up and lands at w / 2 + 7.
    return (std::log (float (frequency / 20.0)) / 0.6931472f / 10.0f) * w + margin;
}

void CrossoverResponse::rebuildCurve (int channel, float w, float h)
{
    auto& path = curvePath[channel];
    const auto& magnitude = channelMagnitude[channel];

    path.clear();
    path.startNewSubPath (margin, curveY (magnitude[0], h) - 0.5f);
    for (size_t j = 1; j < magnitude.size(); ++j)
        path.lineTo (curveX (frequencyGrid[j], w), curveY (magnitude[j], h) - 0.5f);
    // The last grid point sits at 310/311 of w, so the outline slants to the bottom right corner
    // before it runs back along the bottom.
    path.lineTo (w + margin, h + margin);
    path.lineTo (margin, h + margin);
    path.closeSubPath();
}
