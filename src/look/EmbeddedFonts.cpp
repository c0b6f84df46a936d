/*
 * Wraps the font bytes linked into the program as pointer and length, without copying: the data is
 * static, stays valid while the program runs and must not be freed by the caller.
 */
#include "look/EmbeddedFonts.h"

#include <BinaryData.h>

EmbeddedFontData textFaceData (int weight)
{
    switch (weight)
    {
        case 0: return { BinaryData::BarlowLight_ttf,   (size_t) BinaryData::BarlowLight_ttfSize };
        case 1: return { BinaryData::BarlowRegular_ttf, (size_t) BinaryData::BarlowRegular_ttfSize };
        case 2: return { BinaryData::BarlowMedium_ttf,  (size_t) BinaryData::BarlowMedium_ttfSize };
        case 3: return { BinaryData::BarlowBold_ttf,    (size_t) BinaryData::BarlowBold_ttfSize };
        case 4: return { BinaryData::BarlowBlack_ttf,   (size_t) BinaryData::BarlowBlack_ttfSize };
        // Weight 5 or -1, for example, ends here with a null pointer and size 0.
        default: return {};
    }
}

EmbeddedFontData fontAwesomeData()
{
    return { BinaryData::fontawesomewebfont_ttf, (size_t) BinaryData::fontawesomewebfont_ttfSize };
}

EmbeddedFontData lcdFaceData()
{
    return { BinaryData::DSEG14ClassicRegular_ttf, (size_t) BinaryData::DSEG14ClassicRegular_ttfSize };
}
