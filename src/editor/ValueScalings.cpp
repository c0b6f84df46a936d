#include "editor/ValueScalings.h"

#include "editor/TempoTables.h"
#include "editor/ValueLabelLists.h"

#include <cmath>
#include <cstdio>

namespace ValueScaling
{
namespace
{
    // trunc(v) as an index; NaN and values beyond any table give -1 or a large
    // number, never an undefined conversion.
    long long truncIndex (double v) noexcept
    {
        if (std::isnan (v))
            return -1;
        if (v >= 1.0e9)
            return 1000000000LL;
        if (v <= -1.0e9)
            return -1000000000LL;
        return static_cast<long long> (v);   // toward zero
    }

    juce::String formatted (const char* format, double value)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), format, value);
        return juce::String (buffer);
    }
}

// A value that is no number (NaN, an infinity) has no text.
juce::String shortForm (double value) { return std::isfinite (value) ? formatted ("%g", value) : juce::String(); }
juce::String oneDecimal (double value) { return std::isfinite (value) ? formatted ("%.1f", value) : juce::String(); }

// Limited far beyond every slider's range, so a typed "1e400" gives a finite
// value at the range's end instead of an infinity.
double leadingNumber (const juce::String& text)
{
    constexpr double limit = 1.0e12;
    const double value = text.getDoubleValue();
    return std::isnan (value) ? 0.0 : juce::jlimit (-limit, limit, value);
}

long long leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }
    long long n = 0;
    while (! p.isEmpty() && p.isDigit())
    {
        if (n < 1000000000000LL)    // saturate: far beyond every table, no overflow
            n = n * 10 + (*p - '0');
        ++p;
    }
    return negative ? -n : n;
}

juce::String textFromFrequencyXov (double v)
{
    return juce::String (TempoTables::FrequencyXovLUT[truncIndex (v)]);
}

// A typed negative number counts as below 400 Hz and selects index 0.
double frequencyXovFromText (const juce::String& text)
{
    return TempoTables::nearestCrossoverIndex (leadingInteger (text));
}

juce::String textFromAttack (double v)       { return oneDecimal (v * 29.0 / 58.0 + 1.0); }
double attackFromText (const juce::String& t) { return (leadingNumber (t) - 1.0) * 58.0 / 29.0; }

juce::String textFromRelease (double v)       { return shortForm (v * 520.0 / 52.0 + 100.0); }
double releaseFromText (const juce::String& t) { return (leadingNumber (t) - 100.0) * 52.0 / 520.0; }

juce::String textFromThreshold (double v)       { return oneDecimal (v * 34.0 / 68.0 - 44.0); }
double thresholdFromText (const juce::String& t) { return (leadingNumber (t) + 44.0) * 68.0 / 34.0; }

juce::String textFromLRSlapback (double v)
{
    if (! std::isfinite (v))
        return {};
    if (v < 201.0)
        return shortForm (v) + " ms";
    return ValueLabelLists::entry (ValueLabelLists::shared().slapbackSyncLabels, truncIndex (v - 201.0));
}

juce::String textFromTremSpeed (double v)
{
    if (! std::isfinite (v))
        return {};
    const auto& lists = ValueLabelLists::shared();
    if (v < 141.0)
        return ValueLabelLists::entry (lists.tremHzLabels, truncIndex (v)) + " Hz";
    return ValueLabelLists::entry (lists.tremRatioLabels, truncIndex (v - 141.0));
}

juce::String textFromMsToBpm (double v)
{
    if (! std::isfinite (v))
        return {};
    return oneDecimal (juce::jmin (60000.0 / juce::jmax (v, 1.0), 1000.0));
}

// A time of 0 or less would divide by zero: it is taken as 1 ms, like the
// opposite conversion does.
double msToBpmFromText (const juce::String& text)
{
    return 60000.0 / static_cast<double> (juce::jmax (leadingInteger (text), 1LL));
}

juce::String textFromShowMsLUT (double v)
{
    const auto p = truncIndex (v);
    if (! TempoTables::MsCoarseLUT.contains (p))
        return {};
    return shortForm (TempoTables::MsLUT[TempoTables::MsCoarseLUT[p]]);
}

juce::String textFromShowBpmLUT (double v)
{
    const auto p = truncIndex (v);
    if (! TempoTables::BpmCoarseLUT.contains (p))
        return {};
    return bpmNumber (TempoTables::BpmCoarseLUT[p]);
}

juce::String bpmNumber (int bpmIndex)
{
    // exact tenths, not the table's float: no rounding can add or drop a digit
    const int tenths = TempoTables::BpmLUT.contains (bpmIndex) ? TempoTables::bpmTenths (bpmIndex) : 240;
    return tenths % 10 == 0 ? juce::String (tenths / 10) : juce::String (tenths / 10) + "." + juce::String (tenths % 10);
}

juce::String textFromMasterVolume (double v)           { return shortForm (3.0 - v); }
double masterVolumeFromText (const juce::String& text) { return 3.0 - leadingNumber (text); }
} // namespace ValueScaling
