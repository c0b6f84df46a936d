#pragma once

// Snapshots that the tests write for a person to look at: PNG files in
// snapshots/ beside the test executable (inside the build folder).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

inline void writeSnapshot (const juce::Image& image, const juce::String& fileName)
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("snapshots");
    folder.createDirectory();
    auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

// A component as it draws itself.
inline void writeSnapshot (juce::Component& component, const juce::String& fileName)
{
    writeSnapshot (component.createComponentSnapshot (component.getLocalBounds()), fileName);
}
