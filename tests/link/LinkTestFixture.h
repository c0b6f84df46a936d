#pragma once

#include "link/QZ_usbController.h"
#include "sim/SimHidInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/** A controller opened on one simulated pedal (application mode); the pedal's log starts empty. */
class LinkTest : public ::testing::Test
{
protected:
    std::shared_ptr<SimHidInterface> sim = std::make_shared<SimHidInterface>();
    SimPedal& pedal = sim->pedal();
    QZ_usbController usb { sim };

    void SetUp() override
    {
        ASSERT_EQ (usb.open(), 0);
        pedal.clearLog();
    }

    void TearDown() override
    {
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }

    static std::vector<uint8_t> head (const SimRequest& r, size_t n)
    {
        return std::vector<uint8_t> (r.bytes.begin(), r.bytes.begin() + (long) std::min (n, r.bytes.size()));
    }
};

using Bytes = std::vector<uint8_t>;

/** A fault on the requests with this command byte: `times` of them hit after `skip` let through. */
inline SimFaultRule fault (SimFault kind, int command, int times = 1, int skip = 0)
{
    SimFaultRule r;
    r.kind = kind;
    r.command = command;
    r.times = times;
    r.skip = skip;
    return r;
}
