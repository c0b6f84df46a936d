// The crossover filter bank and its response, against values computed here
// independently (the cookbook forms of the sections, closed-form magnitudes).
#include <gtest/gtest.h>

#include "editor/CrossoverFilterBank.h"
#include "editor/CrossoverResponse.h"

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;

double dB (double magnitude) { return 20.0 * std::log10 (magnitude); }

// The bank as the main component leaves it: defaults, kinds, crossover bands enabled.
CrossoverFilterBank startupBank()
{
    CrossoverFilterBank bank;
    bank.setStartupBandDefaults();
    bank.setCrossoverKinds();
    return bank;
}

// The cookbook's lowpass and highpass (alpha = sin(w0) / 2Q), normalised by a0.
CrossoverDesign::Coefficients cookbook (bool low, double f, double q)
{
    const double w0 = 2.0 * pi * f / fs, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = low ? (1.0 - cw) / 2.0 : (1.0 + cw) / 2.0;
    const double b1 = low ? 1.0 - cw : -(1.0 + cw);
    // The order is b0, b1, b2, a1, a2 with a0 divided out, the one the design functions return; b2
    // equals b0 in both forms, and a1 keeps its denominator sign, -2 cos(w0).
    return { float (b0 / a0), float (b1 / a0), float (b0 / a0), float (-2.0 * cw / a0), float ((1.0 - alpha) / a0) };
}

std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    // A closing element has no end point of its own and is left out, so a curve of 311 grid points
    // plus the two corners that close the area gives 313 points.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}
} // namespace

TEST (CrossoverBank, StartupDefaultsKindsAndEnabledBands)
{
    CrossoverFilterBank bank;
    bank.bandKinds = 0xC0000000u;   // the two top bits carry nothing and are kept
    bank.enabledBands = 0x00000005u;
    bank.setStartupBandDefaults();
    bank.setCrossoverKinds();
    CrossoverResponse response;
    response.prepareFilters (bank);

    // 0x4924 has bits 2, 5, 8, 11 and 14 set: five three-bit fields hold 4 and the other five hold
    // 0, one value per channel, under the two kept top bits 0xC0000000.
    EXPECT_EQ (bank.bandKinds, 0xC0004924u);
    // The preset bits 0 and 2 stay, and bits 22, 23, 27 and 28 are added: two crossover bands for
    // each channel, the channels five bits apart.
    EXPECT_EQ (bank.enabledBands, 0x18C00005u);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (bank.bandFrequency[c][0], 50);
        EXPECT_EQ (bank.bandFrequency[c][1], 200);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (bank.kind (c, i), c == 0 ? CrossoverFilterBank::Lowpass : CrossoverFilterBank::Highpass);
            EXPECT_EQ (bank.isEnabled (c, i), i < 2);
            EXPECT_EQ (bank.bandGainIndex[c][i], i < 2 ? 101 : 0);
            EXPECT_EQ (bank.bandQIndex[c][i], i < 2 ? 31 : 0);
            if (i >= 2)
                EXPECT_EQ (bank.bandFrequency[c][i], 0);
        }
    }
}

TEST (CrossoverBank, SliderIndexMovesBothCrossoverBandsOfBothChannels)
{
    struct Case { int index; int storedIndex; int hz; };
    // An index outside 0 to 91, a negative one included, is stored as 91, the end mark whose
    // frequency is 0. So -1 gives 0 Hz and not the 400 Hz of the first entry.
    for (auto k : { Case { 0, 0, 400 }, Case { 60, 60, 1000 }, Case { 61, 61, 1050 }, Case { 90, 90, 2500 },
                    Case { 91, 91, 0 }, Case { 200, 91, 0 }, Case { -1, 91, 0 } })
    {
        auto bank = startupBank();
        bank.setCrossoverIndex (k.index);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ (bank.bandFrequency[c][i], k.hz) << k.index;
                EXPECT_EQ (bank.bandFrequencyIndex[c][i], k.storedIndex) << k.index;
            }
            EXPECT_EQ (bank.bandFrequency[c][2], 0);
        }
    }
}

TEST (CrossoverDesign, QTables)
{
    using CrossoverDesign::crossoverQTable;
    using CrossoverDesign::peakQTable;
    struct Case { int index; double crossover; double peak; };
    // The two tables agree at 0, 31 and 45 and part at 46, 1.02 against 1.05, so the cases that
    // can tell them apart start there. Index 255, the largest a byte can hold, still reads what
    // index 125 reads.
    for (auto k : { Case { 0, 0.10, 0.10 }, Case { 31, 0.72, 0.72 }, Case { 45, 1.00, 1.00 }, Case { 46, 1.02, 1.05 },
                    Case { 65, 1.40, 2.00 }, Case { 66, 1.42, 2.10 }, Case { 85, 1.80, 4.0 }, Case { 86, 1.85, 4.1 },
                    Case { 125, 3.80, 8.0 }, Case { 255, 3.80, 8.0 } })
    {
        EXPECT_NEAR (crossoverQTable[k.index], k.crossover, 1e-12) << k.index;
        EXPECT_NEAR (peakQTable[k.index], k.peak, 1e-12) << k.index;
    }
}

TEST (CrossoverDesign, LowpassAndHighpassMatchTheCookbookSections)
{
    for (double f : { 50.0, 400.0, 1000.0, 2500.0, 12000.0 })
        for (double q : { 0.1, 0.72, 3.8 })
        {
            const auto lp = CrossoverDesign::lowpass (f, q, fs), hp = CrossoverDesign::highpass (f, q, fs);
            const auto lpRef = cookbook (true, f, q), hpRef = cookbook (false, f, q);
            for (size_t k = 0; k < 5; ++k)
            {
                // The tolerance is relative above 1 and absolute below. At 50 Hz the lowpass b0 is
                // only about 1e-5, a tenth of which would pass here; the corner check after it,
                // relative to Q, is the strict one for such small coefficients.
                EXPECT_NEAR (lp[k], lpRef[k], 1e-6 * std::max (1.0f, std::abs (lpRef[k]))) << f << " " << q << " " << k;
                EXPECT_NEAR (hp[k], hpRef[k], 1e-6 * std::max (1.0f, std::abs (hpRef[k]))) << f << " " << q << " " << k;
            }
            // a second-order section of this form has |H| = Q at its corner
            EXPECT_NEAR (CrossoverDesign::magnitudeAt (lp, f, fs), q, 1e-4 * q);
            EXPECT_NEAR (CrossoverDesign::magnitudeAt (hp, f, fs), q, 1e-4 * q);
        }
}

TEST (CrossoverDesign, ShelvesAndPeakReachTheirGain)
{
    // gain index 151 = +15 dB, 0 = -15 dB, 101 about +5.07 dB
    EXPECT_FLOAT_EQ (CrossoverDesign::gainDb (151), 15.0f);
    EXPECT_FLOAT_EQ (CrossoverDesign::gainDb (0), -15.0f);
    for (int gainIndex : { 0, 101, 151 })
    {
        const double g = CrossoverDesign::gainDb (gainIndex);
        CrossoverDesign::Coefficients c {};
        ASSERT_TRUE (CrossoverDesign::designBand (c, CrossoverFilterBank::LowShelf, 1000.0, gainIndex, 31, fs));
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 1.0, fs)), g, 0.01);     // shelf gain at DC
        // 23990 Hz lies just under half the sample rate, 24000 Hz, where the low shelf is back at
        // 0 dB and the high shelf below has its full gain. 1 Hz stands in for DC.
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 23990.0, fs)), 0.0, 0.05);
        ASSERT_TRUE (CrossoverDesign::designBand (c, CrossoverFilterBank::HighShelf, 1000.0, gainIndex, 31, fs));
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 1.0, fs)), 0.0, 0.01);
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 23990.0, fs)), g, 0.05);
        ASSERT_TRUE (CrossoverDesign::designBand (c, CrossoverFilterBank::Peak, 1000.0, gainIndex, 31, fs));
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 1000.0, fs)), g, 0.01);
        EXPECT_NEAR (dB (CrossoverDesign::magnitudeAt (c, 1.0, fs)), 0.0, 0.01);
    }

    // the shelving and peaking frequency is held at 2 Hz or more: 0 Hz designs as 2 Hz
    CrossoverDesign::Coefficients at0 {}, at2 {};
    CrossoverDesign::designBand (at0, CrossoverFilterBank::Peak, 0.0, 151, 31, fs);
    CrossoverDesign::designBand (at2, CrossoverFilterBank::Peak, 2.0, 151, 31, fs);
    EXPECT_EQ (at0, at2);
}

TEST (CrossoverResponse, GridSpansTenOctavesFrom20Hz)
{
    CrossoverResponse r;
    ASSERT_EQ (r.frequencyGrid.size(), 311u);
    EXPECT_DOUBLE_EQ (r.frequencyGrid[0], 20.0);
    // The step is 1/31.1 octave, so the last point lies 310/31.1 = 9.968 octaves up, at about
    // 20029 Hz, one step short of the full ten octaves at 20480 Hz.
    EXPECT_NEAR (r.frequencyGrid[310], 20030.0, 5.0);
    EXPECT_NEAR (r.frequencyGrid[31] / r.frequencyGrid[0], std::pow (2.0, 31.0 / 31.1), 1e-12);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (r.channelMagnitude[c], std::vector<double> (311, 1.0));
}

TEST (CrossoverResponse, BothCurvesPassAboutMinus5Point7DbAtTheCorner)
{
    for (int index : { 0, 60, 90 })
    {
        auto bank = startupBank();
        CrossoverResponse r;
        r.prepareFilters (bank);
        bank.setCrossoverIndex (index);
        // The frequency moved after prepareFilters, so computeResponse itself has to redesign the
        // sections. Coefficients left from the 50 and 200 Hz defaults would miss the corner check
        // below.
        r.computeResponse (bank, 970, 345);

        const double f = bank.bandFrequency[0][0];
        for (int c = 0; c < 2; ++c)
        {
            // Each section has the magnitude Q = 0.72 at its corner and the two run in series, so
            // the product is 0.5184, which is the 40 log10(0.72) expected next.
            const double m = CrossoverDesign::magnitudeAt (r.bandCoefficients[c][0], f, fs)
                           * CrossoverDesign::magnitudeAt (r.bandCoefficients[c][1], f, fs);
            EXPECT_NEAR (dB (m), 40.0 * std::log10 (0.72), 0.01) << index << " channel " << c;   // -5.706 dB
        }

        // the channel products are the products of the enabled bands
        for (size_t j = 0; j < 311; j += 31)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (r.channelMagnitude[c][j], r.bandMagnitude[c][0][j] * r.bandMagnitude[c][1][j], 1e-15);

        // 24 dB per octave away from the corner: two octaves out about -48 dB plus the corner's shape
        const double lowTwoOctavesUp = dB (CrossoverDesign::magnitudeAt (r.bandCoefficients[0][0], 4 * f, fs)) * 2;
        EXPECT_LT (lowTwoOctavesUp, -40.0);
    }
}

TEST (CrossoverResponse, A400HzCornerAt20Hz)
{
    auto bank = startupBank();
    CrossoverResponse r;
    r.prepareFilters (bank);
    bank.setCrossoverIndex (0);
    const int W = 970, H = 345;
    r.computeResponse (bank, W, H);
    // Margins of 7 pixels on both sides leave 345 - 14 = 331 rows for the 20 dB between +5 at the
    // top and -15 at the bottom. 0 dB therefore lies a quarter of the way down, 82.75 rows below
    // the top margin.
    const float h = float (H - 14);

    EXPECT_NEAR (dB (r.channelMagnitude[0][0]), 0.0, 0.01);
    // 20 Hz is 1/20 of the corner and a second-order highpass falls with the square of that ratio:
    // 1/400 for each section, (1/400)^2 for the pair, about -104 dB.
    EXPECT_LT (dB (r.channelMagnitude[1][0]), -100.0);
    EXPECT_EQ (CrossoverResponse::curveDb (r.channelMagnitude[1][0]), -100.0);

    const auto low = pathPoints (r.curvePath[0]), high = pathPoints (r.curvePath[1]);
    ASSERT_EQ (low.size(), 311u + 2u);
    EXPECT_FLOAT_EQ (low[0].x, 7.0f);
    // The curve points checked here lie half a pixel above what curveY gives: 7 + 82.75 - 0.5 =
    // 89.25. The closing corners have no such offset.
    EXPECT_NEAR (low[0].y, 7.0f + 0.25f * h - 0.5f, 0.01f / 20.0f * h);   // 0 dB within 0.01 dB
    EXPECT_FLOAT_EQ (high[0].y, h + 7.0f - 0.5f);   // held at the bottom edge from the very first point
    // the closing corners of the area
    EXPECT_EQ (low[311], juce::Point<float> (float (W - 7), h + 7.0f));
    EXPECT_EQ (low[312], juce::Point<float> (7.0f, h + 7.0f));
    // ten octaves from 20 Hz span the width: point j at j/311 of it
    EXPECT_NEAR (low[310].x, 310.0f / 311.0f * float (W - 14) + 7.0f, 0.01f);
}

TEST (CrossoverResponse, ResponseIsHeldBetweenTheTopAndBottomEdges)
{
    // one peaking band of +15 dB on channel 0 rises above the +5 dB top
    CrossoverFilterBank bank;
    bank.setKind (0, 0, CrossoverFilterBank::Peak);
    bank.bandFrequency[0][0] = 1000;
    bank.bandGainIndex[0][0] = 151;
    bank.bandQIndex[0][0] = 31;
    bank.enabledBands = 1u << CrossoverFilterBank::enableBit (0, 0);
    CrossoverResponse r;
    r.computeResponse (bank, 400, 214);
    const float h = 200.0f;

    float top = 1e9f, bottom = -1e9f;
    for (auto p : pathPoints (r.curvePath[0]))
    {
        top = std::min (top, p.y);
        bottom = std::max (bottom, p.y);
    }
    EXPECT_FLOAT_EQ (top, 7.0f - 0.5f);
    // A boosting peak does not fall below 0 dB, so the lowest points come from the closing corners
    // at 200 + 7 = 207 and not from the curve, which is why no half pixel is taken off here.
    EXPECT_FLOAT_EQ (bottom, h + 7.0f);
    EXPECT_FLOAT_EQ (r.curveY (1.0e-3, h), h + 7.0f);   // -60 dB at the bottom edge
    EXPECT_FLOAT_EQ (r.curveY (0.0, h), h + 7.0f);
    EXPECT_FLOAT_EQ (r.curveY (10.0, h), 7.0f);         // +20 dB at the top edge
    EXPECT_FLOAT_EQ (r.curveY (1.0, h), 7.0f + 0.25f * h);
}

TEST (CrossoverResponse, SmallPlotsCollapseThePoints)
{
    struct Case { int width, height; bool xCollapses, yCollapses; };
    // Up to 14 pixels the two margins use up the whole size and the drawable part must count as 0;
    // at a width of 10 it would otherwise be -4 and the curve would run to the left. At 15 one
    // pixel is left, enough to spread the points.
    for (auto k : { Case { 10, 300, true, false }, Case { 14, 300, true, false }, Case { 300, 13, false, true },
                    Case { 0, 0, true, true }, Case { 15, 15, false, false } })
    {
        auto bank = startupBank();
        CrossoverResponse r;
        r.prepareFilters (bank);
        bank.setCrossoverIndex (30);
        r.computeResponse (bank, k.width, k.height);

        for (int c = 0; c < 2; ++c)
        {
            const auto points = pathPoints (r.curvePath[c]);
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (auto p : points)
            {
                minX = std::min (minX, p.x); maxX = std::max (maxX, p.x);
                minY = std::min (minY, p.y); maxY = std::max (maxY, p.y);
            }
            EXPECT_EQ (minX == 7.0f && maxX == 7.0f, k.xCollapses) << k.width << "x" << k.height;
            if (k.yCollapses)
            {
                // With no height left the curve points sit at 6.5 and the closing corners at 7, so
                // a collapsed plot still spans half a pixel and is tested by range, not by
                // equality.
                EXPECT_GE (minY, 6.5f);
                EXPECT_LE (maxY, 7.0f);
            }
            else
                EXPECT_GT (maxY - minY, 0.5f) << k.width << "x" << k.height;
        }
    }
}

TEST (CrossoverResponse, KindsFiveToSevenKeepTheirCoefficients)
{
    const CrossoverDesign::Coefficients marker { 0.5f, 0.25f, 0.125f, -0.5f, 0.0625f };
    for (uint32_t kind = 0; kind < 8; ++kind)
    {
        auto bank = startupBank();
        CrossoverResponse r;
        r.prepareFilters (bank);
        bank.setKind (1, 1, kind);
        // Planted after prepareFilters and before computeResponse, so a marker that survives
        // proves that the computation wrote nothing for this band.
        r.bandCoefficients[1][1] = marker;
        r.computeResponse (bank, 970, 345);

        EXPECT_EQ (r.bandCoefficients[1][1] == marker, kind >= 5) << kind;
        if (kind >= 5)   // the kept section is what the response uses
            EXPECT_NEAR (r.bandMagnitude[1][1][100], CrossoverDesign::magnitudeAt (marker, r.frequencyGrid[100], fs), 1e-12);
        // the neighbours keep their kinds
        EXPECT_EQ (bank.kind (1, 0), CrossoverFilterBank::Highpass);
        EXPECT_EQ (bank.kind (1, 2), CrossoverFilterBank::Highpass);
    }
}

TEST (CrossoverResponse, ZeroHertzCrossoverDrawsFiniteCurves)
{
    // the table's end mark reaches an enabled band only through an index outside the slider's range
    auto bank = startupBank();
    CrossoverResponse r;
    r.prepareFilters (bank);
    bank.setCrossoverIndex (91);
    r.computeResponse (bank, 970, 345);
    for (int c = 0; c < 2; ++c)
        for (auto p : pathPoints (r.curvePath[c]))
        {
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
            EXPECT_GE (p.y, 6.5f);
            EXPECT_LE (p.y, 338.0f);
        }
}
