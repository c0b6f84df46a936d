#include "app/ReferenceDocuments.h"

#include "platform/ProgramFolders.h"

#include <BinaryData.h>

#include <unistd.h>

const char* ReferenceDocuments::fileName (Document d)
{
    return d == Document::algorithms ? "algorithms-reference.pdf" : "midi-implementation.pdf";
}

juce::MemoryBlock ReferenceDocuments::bytes (Document d)
{
    if (d == Document::algorithms)
        return { BinaryData::algorithmsreference_pdf, (size_t) BinaryData::algorithmsreference_pdfSize };
    return { BinaryData::midiimplementation_pdf, (size_t) BinaryData::midiimplementation_pdfSize };
}

juce::File ReferenceDocuments::writeOut (Document d)
{
    const auto folder = ProgramFolders::temporary();
    if (folder == juce::File())
        return {};

    const auto target = folder.getChildFile (fileName (d));
    const auto data = bytes (d);
    if (! target.replaceWithData (data.getData(), data.getSize()))
        return {};
    return target;
}

bool ReferenceDocuments::open (Document d, const Opener& opener)
{
    const auto file = writeOut (d);
    return file.existsAsFile() && opener != nullptr && opener (file);
}

bool ReferenceDocuments::open (Document d, const Opener& opener, const std::function<void (const juce::String&)>& tell)
{
    const auto file = writeOut (d);
    const bool shown = file.existsAsFile() && opener != nullptr && opener (file);
    if (! shown && tell)
        tell (notOpenedText (d, file.existsAsFile() ? file : juce::File()));
    return shown;
}

juce::String ReferenceDocuments::notOpenedText (Document d, const juce::File& written)
{
    const juce::String name = juce::String ("\"") + fileName (d) + "\"";
    if (written == juce::File())
        return "The document " + name + " could not be opened: it could not be written into the program's temporary folder.";
    return "The document " + name + " could not be opened: no program to show it was found (xdg-open is not installed). "
           "It was written to \"" + written.getFullPathName() + "\".";
}

bool ReferenceDocuments::openFolder (const juce::File& folder, const Opener& opener)
{
    return folder.isDirectory() && opener != nullptr && opener (folder);
}

bool ReferenceDocuments::openWithSystem (const juce::File& file)
{
    // the framework's own call starts a shell that tries xdg-open and a few
    // browsers and reports success whatever they do: the opener is looked up
    // first, and started itself
    const auto opener = systemOpener();
    if (opener == juce::File())
        return false;
    juce::ChildProcess process;
    return process.start (juce::StringArray { opener.getFullPathName(), file.getFullPathName() }, 0);
}

juce::File ReferenceDocuments::systemOpener()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
