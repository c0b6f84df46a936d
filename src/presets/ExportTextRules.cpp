/*
 * Makes text fit for export and words the message that explains the change. applyFieldRule
 * replaces characters first and shortens afterwards, collecting a sentence for each step that
 * changed something.
 */
#include "presets/ExportTextRules.h"

#include "platform/ProgramFolders.h"

juce::String replaceSpecialCharacters (const juce::String& text, bool* replaced)
{
    juce::String out;
    // A replaced character and its dash take one byte each in UTF-8, so the result is exactly as
    // long as the text and this space suffices.
    out.preallocateBytes (text.getNumBytesAsUTF8());
    bool any = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (juce::String ("*/:\\<>?|\"").containsChar (c))
        {
            out << '-';
            any = true;
        }
        else
            out << juce::String::charToString (c);
    }
    if (replaced != nullptr)
        *replaced = any;
    return out;
}

namespace ExportTextRules
{
    juce::String specialCharactersMessage()
    {
        return juce::String ("Special characters */:\\<>?|\"") + " are not allowed for exports.";
    }

    juce::String batchSpecialCharactersMessage()
    {
        return juce::String ("Special characters replaced with dashes as */:\\<>?|\"") + " are not allowed for exports.";
    }

    juce::String applyFieldRule (juce::String& text, bool batchWording)
    {
        bool replaced = false;
        text = replaceSpecialCharacters (text, &replaced);
        juce::String message;
        if (replaced)
            message = batchWording ? batchSpecialCharactersMessage() : specialCharactersMessage();
        // The limit counts characters, not bytes. "Lead/Solo: Bright" has 17: it becomes
        // "Lead-Solo- Bright", is cut to "Lead-Solo- Bri", and both sentences are joined with a
        // space.
        if (text.length() > exportTextLimit)
        {
            const juce::String cut = batchWording ? "Title truncated as it exceeds 14 characters."
                                                  : "Title truncated as it exceeds 14 chars.";
            message = message.isNotEmpty() ? message + " " + cut : cut;
            text = text.substring (0, exportTextLimit);
        }
        return message;
    }

    std::string libraryPath()
    {
        return ProgramFolders::external().getFullPathName().toStdString();
    }
}
