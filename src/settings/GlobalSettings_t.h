#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// The pedal's global settings: one block of 25 bytes, byte i the state of the
// settings panel's control i (a choice box: the index of its selected item; a
// slider: its whole value). The program moves the bytes between the pedal and
// the controls and never computes with them.
struct GlobalSettings_t
{
    static constexpr int size = 25;
    std::array<uint8_t, size> bytes {};

    // The panel's "Reset to default" image; also the main window's block before
    // the first read of the pedal (that buffer never reaches the pedal).
    static const GlobalSettings_t defaults;

    enum class Kind
    {
        choice,
        slider
    };

    // A group of items shown together under one heading of a box's menu.
    struct SubMenu
    {
        juce::String heading;
        int firstItem;
        int itemCount;
    };

    struct Control
    {
        Kind kind;
        int page;              // 1..4
        int row;               // on page 4 rows 4..6 are the looper rows
        const char* label;
        int maxValue;          // a choice: item count - 1; a slider: its top value
    };

    static const Control controls[size];

    // The item texts of choice control i in menu order (empty for a slider).
    static juce::StringArray itemTexts (int control);
    // The sub-menus of choice control i (the banks and the favourite preset), else none.
    static std::vector<SubMenu> subMenus (int control);
    // The item identifiers of choice control i in menu order: 1, 2, 3 ... except the
    // favourite preset's bank x 10 + patch (A 1, B 2, C 3).
    static std::vector<int> itemIds (int control);
    // The eleven functions an AUX switch can have.
    static juce::StringArray auxFunctions();

    // The state that byte b gives control i: a choice selects the item of that
    // index (-1, no selection, when there is none), a slider clamps it to its range.
    static int stateForByte (int control, uint8_t byte);

    // The byte to write for control i now showing state. A control still showing
    // what the byte as read put there (keepAsRead) gives that byte back unchanged,
    // in range or not; any other state is written as it stands.
    static uint8_t byteToWrite (int control, int state, bool keepAsRead, uint8_t asRead);

    // Slider texts: "LCD Brightness" shows v + 1, "Looper Volume" v x 9 / 18 + 1.
    static juce::String lcdBrightnessText (double value);
    static double lcdBrightnessValue (const juce::String& text);
    static juce::String looperVolumeText (double value);
    static double looperVolumeValue (const juce::String& text);

    // The fixed AUX functions shown in place of the boxes ("Tip", "Tip + Ring",
    // "Ring") for the Theme byte 1 or 2; empty for any other.
    static juce::StringArray fixedAuxTexts (int theme);

    static constexpr int bankControl = 0;
    static constexpr int lcdBrightnessControl = 8;
    static constexpr int favoriteControl = 15;
    static constexpr int looperVolumeControl = 18;
    static constexpr int tipControl = 19;
    static constexpr int ringControl = 20;
    static constexpr int tipRingControl = 21;
    static constexpr int themeControl = 22;
};
