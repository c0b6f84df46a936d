#include "app/ReferenceDocuments.h"

#include "platform/ProgramFolders.h"

#include <BinaryData.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>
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

namespace
{
// Starts the program on its own: a child of a child that ends at once, so it
// never waits as this program's child for a reap (xdg-open ends once the
// viewer runs, or when it closes), and with none of this program's
// descriptors but the standard three (the display's connection, the pedal's
// device). True when it was started; whether it then found a viewer is its
// own to say.
bool startDetached (const juce::StringArray& command)
{
    // everything the children use is made before they exist: after a fork only the plainest calls are safe
    std::vector<std::string> words;
    for (const auto& w : command)
        words.push_back (w.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    const auto openMax = ::sysconf (_SC_OPEN_MAX);
    const int lastDescriptor = openMax > 0 && openMax < 65536 ? (int) openMax : 65536;

    const auto child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const auto grandchild = ::fork();
        if (grandchild == 0)
        {
            for (int fd = 3; fd < lastDescriptor; ++fd)
                ::close (fd);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        ::_exit (grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

bool ReferenceDocuments::openWithSystem (const juce::File& file)
{
    // the framework's own call starts a shell that tries xdg-open and a few
    // browsers and reports success whatever they do: the opener is looked up
    // first, and started itself
    const auto opener = systemOpener();
    if (opener == juce::File())
        return false;
    return startDetached ({ opener.getFullPathName(), file.getFullPathName() });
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
