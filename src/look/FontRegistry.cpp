/*
 * Builds a table of fonts from the embedded text faces on first use and looks weights up in it.
 */
#include "look/FontRegistry.h"

#include "look/EmbeddedFonts.h"
#include "look/FontHelper.h"

#include <map>
#include <stdexcept>

namespace
{
std::map<int, juce::Font> makeAllWeights()
{
    std::map<int, juce::Font> fonts;

    for (int weight = 0; weight <= 4; ++weight)
    {
        auto file = textFaceData (weight);
        fonts.emplace (weight, makeFont (makeTypeface (file.data, file.size)));
    }

    return fonts;
}
} // namespace

const juce::Font& getFontForWeight (FontWeight weight)
{
    // Filled once, even under concurrent first calls, and never changed after, so returned
    // references stay valid.
    static const std::map<int, juce::Font> fonts = makeAllWeights();

    auto found = fonts.find (weight);

    if (found == fonts.end())
        throw std::invalid_argument ("Invalid weight value.");

    return found->second;
}
