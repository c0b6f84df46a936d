#pragma once

#include "link/QZ_usbController.h"
#include "sim/SimHidInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

/** Runs action with the link's lines kept off the test's output (RIDORA_LINK_OUTPUT=1 shows them). */
inline std::string withLinkLinesCaptured (const std::function<void()>& action)
{
    if (std::getenv ("RIDORA_LINK_OUTPUT") != nullptr)
    {
        action();
        return {};
    }
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

/**
    What the editor shows while edits are held: its record as a pedal that got the same edits in
    step holds it (a link of its own to a simulated pedal of its own).
*/
struct InStepPedal
{
    using Record = std::array<uint8_t, 96>;

    std::shared_ptr<SimHidInterface> sim = std::make_shared<SimHidInterface>();
    QZ_usbController link { sim };

    InStepPedal() { EXPECT_EQ (link.open(), 0); }
    void edit (uint32_t word) { EXPECT_EQ (link.sendLiveWord (word), 0); }
    void show (const Record& record)
    {
        auto l = sim->pedal().lock();
        sim->pedal().editBuffer = record;
    }
    Record shows() const
    {
        auto l = sim->pedal().lock();
        return sim->pedal().editBuffer;
    }
};

/** Edits of two parameters in turn (no two in a row merge), values from i. */
inline uint32_t unmergedEditWord (uint32_t i) { return 0x00000015u | ((i % 2) << 8) | ((i & 0x7F) << 16); }
