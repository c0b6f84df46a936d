/*
 * Formats a version as its three numbers joined by dots, unpadded.
 */
#include "editor/FirmwareVersion.h"

juce::String FirmwareVersion::toString() const
{
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}
