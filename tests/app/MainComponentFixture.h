#pragma once

// A main component against the simulated pedal, with the clock fixed at
// 09:05:03 and every box, alert and quit recorded instead of shown.
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "editor/PresetRecord.h"
#include "link/HidInterface.h"
#include "link/QZ_usbController.h"
#include "look/QZ_button.h"
#include "sim/SimHidInterface.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The 96 bytes of a record, to compare with what the pedal holds.
inline std::array<uint8_t, 96> recordOf (const Parameters_t& p)
{
    std::array<uint8_t, 96> bytes {};
    std::memcpy (bytes.data(), PresetRecord::bytes (p), 96);
    return bytes;
}

inline std::tm clockAt (int hour, int minute, int second)
{
    std::tm t {};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

struct SeamProbe
{
    std::vector<std::pair<juce::String, juce::String>> boxes;   // title, text
    juce::StringArray alerts;
    int alertAnswer = 1;
    int quits = 0;
};

class MainComponentFixture : public ::testing::Test
{
protected:
    std::shared_ptr<SimHidInterface> sim = SimHidInterface::installAsDefault();
    SeamProbe probe;

    ~MainComponentFixture() override { HidInterface::setDefault (nullptr); }

    void TearDown() override
    {
        for (size_t i = 0; i < sim->pedalCount(); ++i)
            for (const auto& v : sim->pedal (i).violations())
                ADD_FAILURE() << "protocol violation: " << v;
    }

    SimPedal& pedal() { return sim->pedal(); }

    MainComponent::Seams seams()
    {
        MainComponent::Seams s;
        s.localTime = [] { return clockAt (9, 5, 3); };
        s.messageBox = [this] (const juce::String& title, const juce::String& text) { probe.boxes.emplace_back (title, text); };
        s.minimumFirmwareAlert = [this] (MainComponent&, const juce::String& message) {
            probe.alerts.add (message);
            return probe.alertAnswer;
        };
        s.quitApplication = [this] { ++probe.quits; };
        return s;
    }

    template <typename Component = MainComponent>
    std::unique_ptr<Component> makeMain()
    {
        return std::make_unique<Component> (seams());
    }

    static juce::StringArray logLines (MainComponent& main)
    {
        auto lines = juce::StringArray::fromLines (main.logEditor->getText());
        lines.removeEmptyStrings (false);
        return lines;
    }

    // through setText, as the log itself writes, so the editor's text value stays in step
    static void clearLog (MainComponent& main) { main.logEditor->setText ({}, true); }
};
