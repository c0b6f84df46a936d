#pragma once

#include <juce_core/juce_core.h>

// The export dialogs' character rule: the nine characters * / : \ < > ? | and
// the double quote become "-", and at most 14 characters remain.
constexpr int exportTextLimit = 14;

juce::String replaceSpecialCharacters (const juce::String& text, bool* replaced);

namespace ExportTextRules
{
    // "Special characters */:\<>?|" + '"' + " are not allowed for exports."
    juce::String specialCharactersMessage();

    // The batch form's wording of the same.
    juce::String batchSpecialCharactersMessage();

    // Applies the rule to a field's text. Returns the bubble message (empty
    // when nothing was changed); text receives the text the field should show.
    juce::String applyFieldRule (juce::String& text, bool batchWording);

    // The library folder (ProgramFolders::external) as a plain path.
    std::string libraryPath();
}
