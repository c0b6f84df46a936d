/*
 * Pins the four bytes of the words that describe a live edit. A builder changes a word in place,
 * so a byte it leaves alone still holds what the edit before put there; the tests therefore start
 * from words with known contents and compare the four bytes. Engine-specific opcodes come from
 * engineOpcode(), which is checked by itself, and the last test fixes how the bytes pack into 32
 * bits.
 */
#include <gtest/gtest.h>

#include "editor/LiveWord_t.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace
{
using namespace LiveWords;

// Expected bytes, lowest first: b0 is the opcode and b3 the high byte of the value, the order in
// which toUInt32() packs them.
struct Bytes { int b0, b1, b2, b3; };

::testing::AssertionResult hasBytes (const LiveWord_t& w, Bytes e)
{
    if (w.opcode == e.b0 && w.subIndex == e.b1 && w.valueLow == e.b2 && w.valueHigh == e.b3)
        return ::testing::AssertionSuccess();
    // Prints the word and the expectation in hex, so a failing row shows which byte differs.
    return ::testing::AssertionFailure() << juce::String::formatted ("got %02X %02X %02X %02X, expected %02X %02X %02X %02X",
                                                                     w.opcode, w.subIndex, w.valueLow, w.valueHigh,
                                                                     e.b0, e.b1, e.b2, e.b3);
}

// Every word starts from a word whose high byte a previous time word left at
// 0xAB: the 8-bit words must keep it, the 16-bit ones overwrite it.
TEST (LiveWord, EditsBuildTheExactBytes)
{
    constexpr int stale = 0xAB;
    // The builders are generic lambdas; std::function fixes their argument to LiveWord_t&, so they
    // edit the caller's word rather than return a new one.
    struct Case { const char* edit; std::function<void (LiveWord_t&)> build; Bytes expected; };
    // Values above 255 split low byte first: 1001 is 0x03E9, so 0xE9 goes into valueLow and 0x03
    // into valueHigh. Parameter slots count from 0, which makes parameter 8 sub-index 7. The trim
    // builder sends 6 minus its code, so 0 becomes 6, 3 stays 3 and 6 becomes 0. Besides the time
    // words, preset copy and preset swap fill valueHigh too, with their second argument.
    const Case cases[] = {
        { "algorithm X", [] (auto& w) { algorithmChange (w, 0, 5); },                          { 0x13, 5, 0, stale } },
        { "algorithm Y", [] (auto& w) { algorithmChange (w, 1, 42); },                         { 0x1B, 42, 0, stale } },
        { "coarse time X 12", [] (auto& w) { time (w, 0, TimeSub::coarsePosition, 12); },      { 0x14, 0, 0x0C, 0x00 } },
        { "fine time X 1001", [] (auto& w) { time (w, 0, TimeSub::fineIndex, 1001); },         { 0x14, 1, 0xE9, 0x03 } },
        { "fine time Y 2660", [] (auto& w) { time (w, 1, TimeSub::fineIndex, 2660); },         { 0x1C, 1, 0x64, 0x0A } },
        { "wet Y 40", [] (auto& w) { mix (w, 1, MixSub::wet, 40); },                           { 0x1D, 0, 0x28, stale } },
        { "dry X 100", [] (auto& w) { mix (w, 0, MixSub::dry, 100); },                         { 0x15, 1, 100, stale } },
        { "param 8 Y", [] (auto& w) { parameter (w, 1, 7, 204); },                             { 0x1E, 7, 204, stale } },
        { "param 1 X", [] (auto& w) { parameter (w, 0, 0, 50); },                              { 0x16, 0, 50, stale } },
        { "dynamics on Y", [] (auto& w) { dynamicsField (w, 1, DynamicsSub::dynamicsOn, 1); }, { 0x1F, 0, 1, stale } },
        { "intensity X", [] (auto& w) { dynamicsField (w, 0, DynamicsSub::intensity, 77); },   { 0x17, 5, 77, stale } },
        { "tempo mode X", [] (auto& w) { tempoField (w, 0, TempoSub::tempoMode, 1); },         { 0x18, 0, 1, stale } },
        { "subdivision Y", [] (auto& w) { tempoField (w, 1, TempoSub::tempoSubdivision, 9); }, { 0x20, 1, 9, stale } },
        { "time change Y", [] (auto& w) { tempoField (w, 1, TempoSub::tempoChange, 1); },      { 0x20, 3, 1, stale } },
        { "EXP-1 X target", [] (auto& w) { expression (w, 0, 0, ExpressionSub::firstTarget, 3); }, { 0x19, 0, 3, stale } },
        { "EXP-1 Y toe 2", [] (auto& w) { expression (w, 0, 1, ExpressionSub::secondToe, 100); }, { 0x21, 5, 100, stale } },
        { "EXP-2 X heel", [] (auto& w) { expression (w, 1, 0, ExpressionSub::firstHeel, 0); },    { 0x1A, 1, 0, stale } },
        { "EXP-2 Y target 2", [] (auto& w) { expression (w, 1, 1, ExpressionSub::secondTarget, 4); }, { 0x22, 3, 4, stale } },
        { "crossover on", [] (auto& w) { crossover (w, CrossoverSub::crossoverOn, 1); },       { 0x23, 0, 1, stale } },
        { "crossover freq", [] (auto& w) { crossover (w, CrossoverSub::crossoverFrequency, 90); }, { 0x23, 2, 90, stale } },
        { "routing", [] (auto& w) { option (w, OptionsSub::routing, 2); },                     { 0x24, 0, 2, stale } },
        { "trim code 3", [] (auto& w) { volumeTrimCode (w, 3); },                              { 0x24, 1, 3, stale } },
        { "trim code 0", [] (auto& w) { volumeTrimCode (w, 0); },                              { 0x24, 1, 6, stale } },
        { "trim code 6", [] (auto& w) { volumeTrimCode (w, 6); },                              { 0x24, 1, 0, stale } },
        { "spillover", [] (auto& w) { option (w, OptionsSub::spillover, 7); },                 { 0x24, 3, 7, stale } },
        { "trails Y", [] (auto& w) { option (w, OptionsSub::trailsY, 1); },                    { 0x24, 5, 1, stale } },
        { "input pad", [] (auto& w) { option (w, OptionsSub::inputPad, 9); },                  { 0x24, 6, 9, stale } },
        { "engage X", [] (auto& w) { engage (w, 0, true); },                                   { 0x25, 0, 1, stale } },
        { "engage Y off", [] (auto& w) { engage (w, 1, false); },                              { 0x25, 1, 0, stale } },
        { "remove ramp X", [] (auto& w) { rampSlot (w, 0, 15); },                              { 0x26, 0, 0x0F, stale } },
        { "ramp Y slot 3", [] (auto& w) { rampSlot (w, 1, 3); },                               { 0x26, 1, 3, stale } },
        { "swap", [] (auto& w) { swapEngines (w); },                                           { 0x28, 1, 0, stale } },
        { "after connect", [] (auto& w) { connected (w); },                                    { 0x29, 1, 0, stale } },
        { "preset written", [] (auto& w) { presetWritten (w, 95); },                           { 0x2A, 0, 95, stale } },
        { "preset copy", [] (auto& w) { presetCopy (w, 10, 3); },                              { 0x2A, 1, 10, 3 } },
        { "preset swap", [] (auto& w) { presetSwap (w, 0, 95); },                              { 0x2A, 2, 0, 95 } },
    };
    for (const auto& c : cases)
    {
        // No row expects 0x77, so a builder that leaves out the opcode, the sub-index or valueLow
        // is caught even where the right value is 0, as in the swap word.
        LiveWord_t w { 0x77, 0x77, 0x77, uint8_t (stale) };
        c.build (w);
        EXPECT_TRUE (hasBytes (w, c.expected)) << c.edit;
    }
}

TEST (LiveWord, DspYOpcodesAreTheDspXOpcodesPlusEight)
{
    // The X opcodes end at 0x1A and the Y ones begin at 0x1B, so eight groups fill both blocks
    // without a gap. A ninth group would run from the X block into the Y block.
    const uint8_t dspX[] = { 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A };
    const uint8_t dspY[] = { 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22 };
    for (int g = 0; g < 8; ++g)
    {
        // Casting the loop counter pins the numeric order of the Group enumerators along with the
        // opcodes.
        EXPECT_EQ (engineOpcode (Group (g), 0), dspX[g]);
        EXPECT_EQ (engineOpcode (Group (g), 1), dspY[g]);
    }
    // the overview's scheme 0x10 + 8 x DSP + group, groups counted from 3
    for (int dsp = 0; dsp < 2; ++dsp)
        for (int g = 3; g <= 10; ++g)
            EXPECT_EQ (engineOpcode (Group (g - 3), dsp), 0x10 + 8 * dsp + g);
}

TEST (LiveWord, AStaleHighByteSurvivesEightBitWordsUntilTheNextTimeWord)
{
    LiveWord_t w {};
    // 0x0A64 leaves 0x0A in valueHigh. The mix word keeps that byte, and the coarse time word
    // clears it because position 5 goes out as 16 bits, 0x0005.
    time (w, 0, TimeSub::fineIndex, 0x0A64);
    mix (w, 0, MixSub::wet, 40);
    EXPECT_TRUE (hasBytes (w, { 0x15, 0, 40, 0x0A }));
    time (w, 1, TimeSub::coarsePosition, 5);
    EXPECT_TRUE (hasBytes (w, { 0x1C, 0, 5, 0 }));
}

TEST (LiveWord, PackedWithByteZeroLowest)
{
    // Four different bytes, so a swap in the packing shows: 0x14 takes bits 0 to 7, 0x01 bits 8 to
    // 15, 0xE9 bits 16 to 23 and 0x03 the top eight.
    const LiveWord_t w { 0x14, 0x01, 0xE9, 0x03 };
    EXPECT_EQ (w.toUInt32(), 0x03E90114u);
    const auto back = LiveWord_t::fromUInt32 (0x03E90114u);
    EXPECT_TRUE (hasBytes (back, { 0x14, 0x01, 0xE9, 0x03 }));
}
} // namespace
