#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The two reference documents compiled into the program, and how they and
// the program's folders are shown: a document is written into the program's
// private temporary folder (afresh at every choice) and opened with the
// system's application for it; a folder is opened only when it exists.
class ReferenceDocuments
{
public:
    enum class Document
    {
        algorithms,   // "algorithms-reference.pdf", the 27 algorithms and their parameters
        midi          // "midi-implementation.pdf", the MIDI functions by group
    };

    using Opener = std::function<bool (const juce::File&)>;

    static const char* fileName (Document d);
    static juce::MemoryBlock bytes (Document d);

    // Replaces the document's file in the temporary folder with the embedded
    // bytes (through a temporary file moved into place). An invalid File when
    // the folder or the write failed.
    static juce::File writeOut (Document d);

    // writeOut, then the opener when the file is there; false when nothing was opened.
    static bool open (Document d, const Opener& opener);

    // The same, and when the document could not be shown, tell() gets the
    // sentence that says so and where the file is (or that it could not be
    // written there).
    static bool open (Document d, const Opener& opener, const std::function<void (const juce::String&)>& tell);
    static juce::String notOpenedText (Document d, const juce::File& written);

    // The opener when the folder exists; it is never created here.
    static bool openFolder (const juce::File& folder, const Opener& opener);

    // The system's application for a file or folder, through the desktop's
    // opener (xdg-open); false when no opener is installed (or it cannot be
    // started), so that the caller can say so.
    static bool openWithSystem (const juce::File& file);
    // The opener found on PATH (an executable file), or an invalid File.
    static juce::File systemOpener();
};
