// A long random walk of transfers between the owed list and a plain model of the pedal (replies late, lost,
// cut, spoilt, stray or repeated, two faults in a transfer at most): no transfer reports another request's
// answer as a success, and the pedal that answers again is never locked out. The pairs no rule can see, a
// report too many (a reply sent twice; a stray, where a record spells the identify reply) and a later reply
// lost, are measured apart. RIDORA_WALK_TRANSFERS sets the length of each walk.
#include "fuzz/OwedRepliesWalk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

TEST (OwedRepliesWalk, NoWrongDataAsSuccessAndNeverLockedOut)
{
    const char* length = std::getenv ("RIDORA_WALK_TRANSFERS");
    const long transfers = length != nullptr ? std::atol (length) : 2500;
    // six walks: each its own reply delay (0 to 5 ms), line model and padding (90,000 transfers and more were
    // walked with RIDORA_WALK_TRANSFERS=15000)
    OwedRepliesWalk::Results all;
    for (unsigned seed = 0; seed < 6; ++seed)
    {
        std::mt19937 random (4700 + seed);
        const auto pick = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
        const auto r = OwedRepliesWalk::walk (pick, transfers);
        EXPECT_EQ (r.wrong, 0) << "walk " << seed;
        EXPECT_EQ (r.locked, 0) << "walk " << seed;
        all.transfers += r.transfers;
        all.succeeded += r.succeeded;
        all.faults += r.faults;
        all.wrong += r.wrong;
        all.locked += r.locked;
        all.repeatAndLoss += r.repeatAndLoss;
        all.residue += r.residue;
        all.strayAndLoss += r.strayAndLoss;
        all.strayResidue += r.strayResidue;
    }
    std::printf ("[ owed list walk ] %ld transfers (%ld with one or two faults), %ld succeeded, %ld wrong, %ld locked "
                 "out; the residue: a reply sent twice then a later one lost %ld of %ld transfers wrong, a stray then a "
                 "later reply lost %ld of %ld\n",
                 all.transfers, all.faults, all.succeeded, all.wrong, all.locked, all.residue, all.repeatAndLoss,
                 all.strayResidue, all.strayAndLoss);
}
