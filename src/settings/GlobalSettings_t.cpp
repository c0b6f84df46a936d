/*
 * Describes the global settings as a table of controls and converts between bytes, control states
 * and the texts shown. A setting is known by its row number in controls, and the switch in
 * itemTexts() uses the same numbers, so a row that moves needs its case moved too. The state of a
 * choice is the position in its item list, that of a slider its value. byteToWrite() relies on
 * stateForByte() to tell whether a byte read earlier still fits.
 */
#include "settings/GlobalSettings_t.h"

#include <algorithm>

const GlobalSettings_t GlobalSettings_t::defaults { { 0x1E, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                                      0x12, 0x01, 0x00, 0x07, 0x00, 0x01, 0x01 } };

// clang-format off
const GlobalSettings_t::Control GlobalSettings_t::controls[size] = {
    { Kind::choice, 1, 1,  "Preset banks",        30 },
    { Kind::choice, 1, 2,  "Footswitch C/Tap",    1 },
    { Kind::choice, 1, 3,  "Operation Mode",      1 },
    { Kind::choice, 1, 4,  "Bypass Mode",         1 },
    { Kind::choice, 1, 7,  "Dry Signal",          1 },
    { Kind::choice, 1, 8,  "Sum-to-Mono",         1 },
    { Kind::choice, 1, 5,  "Power-up State",      1 },
    { Kind::choice, 1, 6,  "Power-up Preset",     1 },
    { Kind::slider, 2, 2,  "LCD Brightness",      9 },
    { Kind::choice, 4, 1,  "MIDI Channel",        15 },
    { Kind::choice, 4, 2,  "MIDI Out Type",       1 },
    { Kind::choice, 4, 3,  "MIDI Out Pins",       1 },
    { Kind::choice, 1, 9,  "AUX/EXP1",            2 },
    { Kind::choice, 1, 10, "EXP2 Input",          1 },
    { Kind::choice, 1, 11, "CV Range",            1 },
    { Kind::choice, 3, 5,  "Favorite Preset",     95 },
    { Kind::choice, 4, 4,  "Looper Position",     1 },
    { Kind::choice, 4, 5,  "Looper Exit",         1 },
    { Kind::slider, 4, 6,  "Looper Volume",       18 },
    { Kind::choice, 3, 2,  "Tip",                 10 },
    { Kind::choice, 3, 4,  "Ring",                10 },
    { Kind::choice, 3, 3,  "Tip + Ring",          10 },
    { Kind::choice, 3, 1,  "Theme",               2 },
    { Kind::choice, 2, 1,  "Bank Change Info",    1 },
    { Kind::choice, 2, 3,  "EXP2 Display Update", 1 },
};
// clang-format on

juce::StringArray GlobalSettings_t::auxFunctions()
{
    // Three rows of controls share this list with a largest value of 10, so an added entry needs
    // those limits raised.
    return { "Bank Up", "Bank Down", "Next Patch", "Previous Patch", "Patch C", "Favorite Preset",
             "Bypass/Engage", "Tap Tempo", "DSP-X On/Off", "DSP-Y On/Off", "Instant Auto-ramp" };
}

juce::StringArray GlobalSettings_t::itemTexts (int control)
{
    // For each choice the number of items is maxValue + 1. The two sliders reach the default case
    // and give an empty list.
    juce::StringArray items;
    switch (control)
    {
        case 0:
            for (int i = 0; i <= 30; ++i)
                items.add ("Up to Bank-" + juce::String (i + 2));
            break;
        case 1:  return { "Patch C", "Tap-Tempo" };
        case 2:  return { "Preset Mode", "Stompbox Mode" };
        case 3:  return { "Buffered", "True Bypass" };
        case 4:  return { "Off (global kill-dry)", "On (normal)" };
        case 5:  return { "Disabled", "Enabled" };
        case 6:  return { "Bypassed", "Engaged" };
        case 7:  return { "Last used", "Favorite" };
        case 9:
            for (int i = 1; i <= 16; ++i)
                items.add ("Channel " + juce::String (i));
            break;
        case 10: return { "Thru", "Clock" };
        case 11: return { "Type A (standard)", "Type B" };
        case 12: return { "Two/three-button AUX switch", "One-button AUX switch", "Expression pedal " };
        case 13: return { "Disabled", "Enabled" };
        case 14: return { "0 to 5 volts", "0 to 10 volts" };
        // Three entries per bank put 2B at index 4 and 32C at 95.
        case 15:
            for (int bank = 1; bank <= 32; ++bank)
                for (const char* patch : { "A", "B", "C" })
                    items.add (juce::String (bank) + patch);
            break;
        case 16: return { "Pre Delay/Reverb", "Post Delay/Reverb" };
        case 17: return { "Stop playback", "Continue playback" };
        case 19:
        case 20:
        case 21: return auxFunctions();
        case 22: return { "General Operations", "Looper Operations", "Looper FX" };
        case 23: return { "Show bank number", "Show preset title" };
        case 24: return { "Off", "On" };
        default: break;
    }
    return items;
}

std::vector<GlobalSettings_t::SubMenu> GlobalSettings_t::subMenus (int control)
{
    std::vector<SubMenu> menus;
    if (control == bankControl)
    {
        // Each entry holds a label, the first item index and the item count. The last group is cut
        // short: 26 to 32 starts at index 24 with 7 items.
        for (int first = 2; first <= 32; first += 8)
        {
            const int last = std::min (first + 7, 32);
            menus.push_back ({ "Bank " + juce::String (first) + " to " + juce::String (last), first - 2, last - first + 1 });
        }
    }
    else if (control == favoriteControl)
    {
        for (int first = 1; first <= 32; first += 4)
            menus.push_back ({ juce::String (first) + " - " + juce::String (first + 3), (first - 1) * 3, 12 });
    }
    return menus;
}

std::vector<int> GlobalSettings_t::itemIds (int control)
{
    const int count = itemTexts (control).size();
    std::vector<int> ids;
    // Favorite IDs are bank times ten plus patch, so index 4 (2B) gives 22 and the last is 323;
    // elsewhere the ID is index plus one.
    for (int i = 0; i < count; ++i)
        ids.push_back (control == favoriteControl ? (i / 3 + 1) * 10 + i % 3 + 1 : i + 1);
    return ids;
}

int GlobalSettings_t::stateForByte (int control, uint8_t byte)
{
    const auto& c = controls[control];
    // A slider byte above the limit sticks at the end: 12 with a limit of 9 gives 9. A choice has
    // no nearest item and gives -1.
    if (c.kind == Kind::slider)
        return std::min<int> (byte, c.maxValue);
    return byte <= c.maxValue ? byte : -1;
}

uint8_t GlobalSettings_t::byteToWrite (int control, int state, bool keepAsRead, uint8_t asRead)
{
    // Clamping loses the byte as read. With keepAsRead, a state that still matches sends that byte
    // back unchanged: read 12, shown as 9, written as 12. This also covers -1, which the cast
    // below would turn into 255.
    if (keepAsRead && state == stateForByte (control, asRead))
        return asRead;
    return (uint8_t) state;
}

namespace
{
double leadingNumber (const juce::String& text)
{
    // the leading decimal number of the text, 0 when there is none
    return text.trimStart().getDoubleValue();
}
} // namespace

juce::String GlobalSettings_t::lcdBrightnessText (double value)
{
    return juce::String ((int) value + 1);
}

double GlobalSettings_t::lcdBrightnessValue (const juce::String& text)
{
    // Undoes the + 1 above, so 7 gives 6. Text without a number gives -1; no limit is applied
    // here.
    return leadingNumber (text) - 1.0;
}

juce::String GlobalSettings_t::looperVolumeText (double value)
{
    // whole steps of 0.5 in its shortest form: 1, 1.5, 2 .. 10
    const int v = juce::jmax (0, juce::roundToInt (value));
    return juce::String (v / 2 + 1) + (v % 2 != 0 ? ".5" : "");
}

double GlobalSettings_t::looperVolumeValue (const juce::String& text)
{
    // Two steps per unit: 2.5 gives 3, which looperVolumeText() shows as 2.5 again. The result is
    // not rounded.
    return (leadingNumber (text) - 1.0) * 18.0 / 9.0;
}

// The order differs from controls, where Ring comes before Tip + Ring, so an index here is no
// offset from the Tip row. A theme other than 1 or 2 gives an empty list.
juce::StringArray GlobalSettings_t::fixedAuxTexts (int theme)
{
    // in row order: "Tip", "Tip + Ring", "Ring"
    if (theme == 1)
        return { "Record", "Play", "Stop" };
    if (theme == 2)
        return { "2X Speed", "AscendDub", "Reverse" };
    return {};
}
