#pragma once

#include <juce_core/juce_core.h>

// What the on-pedal preset list decides, apart from any window: the row
// texts, the title a user types, the unsaved mark, the scroll position and
// the summary of a file drop.
namespace PresetListRules
{
    constexpr int numPresets = 96;
    constexpr int rowHeight = 28;
    constexpr int titleLength = 14;

    bool isPresetIndex (int index);

    // "1 - A" .. "32 - C"
    juce::String rowName (int index);

    // A typed title as the record takes it: its first 14 characters, each of
    // [ ] { } * : \ < > ? | and the double quote a blank (the slash stays).
    juce::String cleanTypedTitle (const juce::String& typed);

    // The button text with one trailing "*", or without any.
    juce::String withUnsavedMark (const juce::String& text);
    juce::String withoutUnsavedMark (const juce::String& text);

    // The row whose top goes to the top of the list to bring index into view.
    int scrollTopRow (int index);

    // The standard-error line of a file drop over the paths and the valid ones.
    juce::String dropSummary (const juce::StringArray& valid, int dropped);

    // An existing, readable file (not a folder) whose name ends in ".json" (any case).
    bool isPresetFilePath (const juce::String& path);
}
