/*
 * Small rules for a list of 96 presets in groups of three, each computed from its arguments alone.
 * They cover row names, typed titles, the trailing star, scrolling and the drop summary; the file
 * check is passed on to PresetImport.
 */
#include "presets/PresetListRules.h"

#include "presets/PresetImport.h"

namespace PresetListRules
{
    bool isPresetIndex (int index)
    {
        return index >= 0 && index < numPresets;
    }

    juce::String rowName (int index)
    {
        // Index 95 gives 95 / 3 + 1 = 32 and letter 2, "32 - C". Adding 3 before the second
        // remainder keeps the subscript within 0 to 2 for a negative index too.
        return juce::String (index / 3 + 1) + " - " + juce::String::charToString ("ABC"[((index % 3) + 3) % 3]);
    }

    juce::String cleanTypedTitle (const juce::String& typed)
    {
        juce::String out;
        auto c = typed.getCharPointer();
        for (int i = 0; i < titleLength && ! c.isEmpty(); ++i, ++c)
        {
            const juce::juce_wchar ch = *c;
            out += juce::String ("[]{}*:\\<>?|\"").containsChar (ch) ? juce::String (" ") : juce::String::charToString (ch);
        }
        return out;
    }

    juce::String withUnsavedMark (const juce::String& text)
    {
        return text.endsWithChar ('*') ? text : text + "*";
    }

    juce::String withoutUnsavedMark (const juce::String& text)
    {
        auto out = text;
        // Removes a whole run of stars, so "Lead**" becomes "Lead".
        while (out.endsWithChar ('*'))
            out = out.dropLastCharacters (1);
        return out;
    }

    int scrollTopRow (int index)
    {
        // Index 6 gives 6, index 7 gives 0 and index 95 gives 88: from 7 on, the wanted row is the
        // eighth from the top.
        return index <= 6 ? index : index - 7;
    }

    juce::String dropSummary (const juce::StringArray& valid, int dropped)
    {
        if (valid.isEmpty())
            return "No valid JSON files found in dropped items.";
        return "Valid JSON files dropped (" + juce::String (valid.size()) + "/" + juce::String (dropped) + "): "
             + valid.joinIntoString (", ");
    }

    bool isPresetFilePath (const juce::String& path)
    {
        return PresetImport::isAccepted (path.toStdString());
    }
}
