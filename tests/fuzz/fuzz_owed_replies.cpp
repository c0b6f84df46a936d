// Random streams of requests and reports between the owed list and a plain model of the pedal (replies in
// order, late, lost, cut, spoilt, stray, repeated): no transfer reports another request's answer as a
// success, and once the pedal answers again a transfer works within three tries.
#include "fuzz/OwedRepliesWalk.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto pick = [&] (int n) {
        int v = 0;
        for (int span = 1; span < n && at < size; span *= 256)
            v = v * 256 + data[at++];
        return n > 0 ? v % n : 0;
    };
    const auto results = OwedRepliesWalk::walk (pick, (long) (size / 6 + 1));
    if (results.wrong > 0 || results.locked > 0)
    {
        std::fprintf (stderr, "owed list walk: %ld wrong, %ld locked of %ld transfers\n", results.wrong,
                      results.locked, results.transfers);
        std::abort();
    }
    return 0;
}
