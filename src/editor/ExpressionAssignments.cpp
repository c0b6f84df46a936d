/*
 * Applies one edit of a pedal assignment in two places: the preset record and bytes 0..2 of the
 * caller's live word. Both edit functions write the record first, then address the word from the
 * same k through opcode and subIndex, so the two name the same assignment. The list builders
 * supply the entries whose positions are the stored targets.
 */
#include "editor/ExpressionAssignments.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"

namespace ExpressionAssignments
{
uint8_t opcode (int k) noexcept
{
    const auto group = pedalOf (k) != 0 ? LiveWords::Group::expression2 : LiveWords::Group::expression1;
    return LiveWords::engineOpcode (group, engineOf (k));
}

uint8_t subIndex (int k, Control control) noexcept
{
    // The first assignment takes 0..2, the second 3..5: k = 5 (EXP-2 X2) with toe gives 3 + 2 = 5.
    return uint8_t ((isSecond (k) ? 3 : 0) + (control == Control::target ? 0 : (control == Control::heel ? 1 : 2)));
}

juce::StringArray baseChoices (int algorithmId)
{
    if (AlgorithmCatalogue::isReverb (algorithmId))
        return { "n/a", "Predelay", "Wet", "Dry" };
    return { "n/a", "Time", "Wet", "Dry" };
}

juce::StringArray targetChoices (int algorithmId)
{
    // The base entries must come first: a stored target of 4 then means the first algorithm
    // parameter.
    auto choices = baseChoices (algorithmId);
    choices.addArray (AlgorithmCatalogue::algorithmParameterLabels (algorithmId));
    return choices;
}

int target (const Parameters_t& p, int k) noexcept
{
    return int (PresetRecord::get (p, PresetRecord::expressionTarget (k)));
}

bool chooseTarget (Parameters_t& p, LiveWord_t& word, int k, int itemId) noexcept
{
    if (itemId < 1 || itemId > 16)
        return false;
    // Ids 1..16 become 0..15, which just fits the nibble.
    const auto index = uint8_t (itemId - 1);
    PresetRecord::set (p, PresetRecord::expressionTarget (k), index);
    word.set8 (opcode (k), subIndex (k, Control::target), index);
    return true;
}

void setLevel (Parameters_t& p, LiveWord_t& word, int k, Control heelOrToe, int value) noexcept
{
    // Limited before narrowing, so 300 becomes 255 instead of wrapping to 44.
    const auto v = uint8_t (juce::jlimit (0, 255, value));
    if (heelOrToe == Control::toe)
        PresetRecord::toe (p, k) = v;
    else
        PresetRecord::heel (p, k) = v;
    word.set8 (opcode (k), subIndex (k, heelOrToe), v);
}
} // namespace ExpressionAssignments
