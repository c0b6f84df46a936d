#include "app/ReferenceDocuments.h"

#include "platform/ProgramFolders.h"

#include <BinaryData.h>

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

bool ReferenceDocuments::openFolder (const juce::File& folder, const Opener& opener)
{
    return folder.isDirectory() && opener != nullptr && opener (folder);
}

bool ReferenceDocuments::openWithSystem (const juce::File& file)
{
    return file.startAsProcess();
}
