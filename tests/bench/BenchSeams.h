// Seams for a main component in a benchmark: no box, no alert, no quit.
#pragma once

#include "app/MainComponent.h"

inline MainComponent::Seams quietSeams()
{
    MainComponent::Seams seams;
    seams.messageBox = [] (const juce::String&, const juce::String&) {};
    seams.minimumFirmwareAlert = [] (MainComponent&, const juce::String&) { return 0; };
    seams.quitApplication = [] {};
    return seams;
}
