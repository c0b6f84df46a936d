#pragma once

#include <functional>
#include <juce_core/juce_core.h>

// The conversions between the record's integer codes and the texts the editor
// shows and accepts. Each is a plain function in ValueScaling, and ValueScalings
// bundles them as the sixteen function objects that the patch editor attaches
// to its sliders (it holds one ValueScalings, so each conversion exists once).
//
// Texts: "short form" is the default number text (up to six significant digits,
// no trailing zeros: 500, 96.8); "one decimal" is fixed point with one digit.
// Numbers read from a text are taken from its start (0 when it does not begin
// with one).
namespace ValueScaling
{
    juce::String shortForm (double value);
    juce::String oneDecimal (double value);
    double leadingNumber (const juce::String& text);        // decimal, optional sign, fraction, exponent
    long long leadingInteger (const juce::String& text);    // optional sign and digits, saturating

    juce::String textFromFrequencyXov (double v);           // FrequencyXovLUT at trunc(v)
    double frequencyXovFromText (const juce::String& text); // nearest index 0..90, ties to the lower
    juce::String textFromAttack (double v);                 // v * 29 / 58 + 1, one decimal
    double attackFromText (const juce::String& text);
    juce::String textFromRelease (double v);                // v * 520 / 52 + 100, short form
    double releaseFromText (const juce::String& text);
    juce::String textFromThreshold (double v);              // v * 34 / 68 - 44, one decimal
    double thresholdFromText (const juce::String& text);
    juce::String textFromLRSlapback (double v);             // "v ms" below 201, then a synced note value
    juce::String textFromTremSpeed (double v);              // "x Hz" below 141, then a synced ratio
    juce::String textFromMsToBpm (double v);                // 60000 / max(v, 1), at most 1000, one decimal
    double msToBpmFromText (const juce::String& text);      // 60000 / n, n below 1 taken as 1
    juce::String textFromShowMsLUT (double v);              // ms of the coarse position, "" outside 0..98
    juce::String textFromShowBpmLUT (double v);             // BPM of the coarse position, "" outside 0..98
    // The one text of a tempo, wherever the editor shows one: the BPM of a
    // BPM-index with as few digits as it needs ("120", "65.9"); an index outside
    // 0..2660 reads as 24.
    juce::String bpmNumber (int bpmIndex);
    juce::String textFromMasterVolume (double v);           // 3 - v, short form
    double masterVolumeFromText (const juce::String& text); // 3 - x
}

struct ValueScalings
{
    using TextFromValue = std::function<juce::String (double)>;
    using ValueFromText = std::function<double (const juce::String&)>;

    TextFromValue scaleTextFromValue_Frequency_XOV   { ValueScaling::textFromFrequencyXov };
    ValueFromText scaleValueFromText_Frequency_XOV   { ValueScaling::frequencyXovFromText };
    TextFromValue scaleTextFromValue_Attack          { ValueScaling::textFromAttack };
    ValueFromText scaleValueFromText_Attack          { ValueScaling::attackFromText };
    TextFromValue scaleTextFromValue_Release         { ValueScaling::textFromRelease };
    ValueFromText scaleValueFromText_Release         { ValueScaling::releaseFromText };
    TextFromValue scaleTextFromValue_Threshold       { ValueScaling::textFromThreshold };
    ValueFromText scaleValueFromText_Threshold       { ValueScaling::thresholdFromText };
    TextFromValue scaleTextFromValue_LRSlapback      { ValueScaling::textFromLRSlapback };
    TextFromValue scaleTextFromValue_TremSpeed       { ValueScaling::textFromTremSpeed };
    TextFromValue scaleTextFromValue_MsToBpm         { ValueScaling::textFromMsToBpm };
    ValueFromText scaleValueFromText_MsToBpm         { ValueScaling::msToBpmFromText };
    TextFromValue scaleTextFromValue_ShowMsLUT       { ValueScaling::textFromShowMsLUT };
    TextFromValue scaleTextFromValue_ShowBPMLUT      { ValueScaling::textFromShowBpmLUT };
    TextFromValue scaleTextFromValue_Master_Volume   { ValueScaling::textFromMasterVolume };
    ValueFromText scaleValueFromText_Master_Volume   { ValueScaling::masterVolumeFromText };
};
