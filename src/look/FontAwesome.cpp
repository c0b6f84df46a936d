/*
 * Loads the embedded icon font into a typeface; if it cannot be read, getIconFont gives the
 * default face.
 */
#include "look/FontAwesome.h"

#include "look/EmbeddedFonts.h"
#include "look/FontHelper.h"

FontAwesome::FontAwesome()
{
    auto file = fontAwesomeData();
    typeface = makeTypeface (file.data, file.size);
}

FontAwesome::~FontAwesome() = default;

juce::Font FontAwesome::getIconFont()
{
    static const juce::Font iconFont = makeFont (typeface);
    return iconFont;
}
