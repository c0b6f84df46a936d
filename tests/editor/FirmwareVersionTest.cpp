/*
 * Pins the order of firmware versions and the two thresholds that rest on it: 1.3.0 is the first
 * supported version and 1.6.0 the first with the input pad. Each table row is put through both the
 * isAtLeast method and the free function, which must agree.
 */
#include <gtest/gtest.h>

#include "editor/FirmwareVersion.h"

namespace
{
// Versions compare as (major, minor, patch) in order, so a later major with a
// lower minor number still counts as later.
TEST (FirmwareVersion, OrderedComparison)
{
    struct Case { FirmwareVersion version; bool inputPad; bool supported; };
    const Case cases[] = {
        { { 0, 0, 0 }, false, false },   // no pedal connected
        { { 0, 9, 9 }, false, false },
        { { 1, 2, 9 }, false, false },
        { { 1, 3, 0 }, false, true },
        { { 1, 5, 9 }, false, true },
        { { 1, 6, 0 }, true, true },
        { { 1, 6, 3 }, true, true },
        { { 1, 7, 0 }, true, true },
        { { 2, 0, 0 }, true, true },
        { { 2, 1, 0 }, true, true },
        { { 10, 0, 0 }, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString());
        EXPECT_EQ (c.version.isAtLeast (FirmwareVersion::inputPadRequired()), c.inputPad);
        EXPECT_EQ (c.version.isAtLeast (FirmwareVersion::minimumSupported()), c.supported);
        // Spelling out 1.6.0 ties the free function, which takes loose numbers, to the version
        // that inputPadRequired() returns.
        EXPECT_EQ (firmwareIsAtLeast (c.version.major, c.version.minor, c.version.patch, { 1, 6, 0 }), c.inputPad);
    }
    // These also stop the build if the comparison operators are no longer constexpr.
    static_assert (FirmwareVersion { 1, 5, 9 } < FirmwareVersion { 1, 6, 0 }, "");
    static_assert (FirmwareVersion { 1, 6, 0 } == FirmwareVersion { 1, 6, 0 }, "");
    static_assert (FirmwareVersion { 2, 0, 0 } > FirmwareVersion { 1, 9, 9 }, "");
    EXPECT_EQ ((FirmwareVersion { 1, 6, 0 }.toString()), "1.6.0");
}
} // namespace
