// The whole program against the simulated pedal: a test-only build, never
// installed. It starts exactly as the program does, with the simulated HID
// devices in place of the operating system's.
//
//   DaRidoraSim                 a pedal in application mode
//   DaRidoraSim --no-pedal      no pedal attached
//   DaRidoraSim --bootloader    a pedal waiting in its bootloader
#include "app/Application.h"
#include "sim/SimHidInterface.h"

#include <cstring>

int main(int argc, char* argv[])
{
    auto sim = SimHidInterface::installAsDefault();
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--no-pedal") == 0)
            sim->removeAllPedals();
        else if (std::strcmp(argv[i], "--bootloader") == 0)
            sim->pedal().setMode(SimMode::bootloader);
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
