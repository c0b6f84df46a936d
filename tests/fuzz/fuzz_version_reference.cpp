// Any bytes as a version-reference file: the reader never reads outside the
// input, gives at most six values, and leaves the values it was not given.
#include "link/VersionReference.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    VersionReference::Values values;
    values.fill (0x5A5A5A5A);
    const auto given = VersionReference::parse (data, size, values);
    if (given > VersionReference::valueCount)
        std::abort();
    for (size_t i = given; i < values.size(); ++i)
        if (values[i] != 0x5A5A5A5A)
            std::abort();

    // the same text read twice gives the same values
    VersionReference::Values again;
    again.fill (0x5A5A5A5A);
    if (VersionReference::parse (data, size, again) != given || again != values)
        std::abort();
    return 0;
}
