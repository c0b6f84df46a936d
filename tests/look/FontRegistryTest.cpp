// The font registry and the shared icon-font holders.
#include <gtest/gtest.h>

#include "look/FontAwesome.h"
#include "look/FontRegistry.h"
#include "look/FontaudioIconHelper.h"
#include "look/QZ_theme.h"

#include <set>
#include <stdexcept>

// Checks the stored weight fonts and the two icon fonts by name, identity and drawn shape. The
// weight tests compare typeface pointers and the address of the returned font, since the getter
// hands out a reference to one stored object per weight. The icon tests reach their holders
// through shared pointers, which create the holder with the first pointer and delete it with the
// last; the reference counts they expect therefore hold only while no other pointer to the same
// kind is alive. The shape tests measure pixels or outlines, because a width alone does not prove
// the right glyph.
TEST (FontRegistry, GivesFiveDistinctWeightsOfOneFace)
{
    // the files name their families and styles the usual way: four-style families plus "Bold"
    const char* names[][2] = { { "Barlow Light", "Regular" }, { "Barlow", "Regular" }, { "Barlow Medium", "Regular" },
                               { "Barlow", "Bold" }, { "Barlow Black", "Regular" } };
    // Weights 1 and 3 share the name "Barlow", so only the pointers show that five separate faces
    // were loaded; a face used twice would leave fewer than five entries.
    std::set<juce::Typeface*> typefaces;

    for (int weight = 0; weight <= 4; ++weight)
    {
        const auto& font = getFontForWeight (weight);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), names[weight][0]) << weight;
        EXPECT_EQ (typeface->getStyle(), names[weight][1]) << weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_GT (font.getStringWidthFloat ("Delay Time"), 10.0f) << "glyphs of weight " << weight;
        typefaces.insert (typeface.get());

        EXPECT_EQ (&getFontForWeight (weight), &font) << "the same stored font each time";
    }

    EXPECT_EQ (typefaces.size(), 5u);
}

TEST (FontRegistry, RejectsOtherWeightsAndStaysUsable)
{
    // One past the last weight, one before the first, and one far outside.
    for (int weight : { 5, -1, 1000 })
    {
        try
        {
            getFontForWeight (weight);
            // Reached only if the call returned. The failure is not fatal, so the remaining
            // weights are still tried.
            ADD_FAILURE() << "no exception for weight " << weight;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "Invalid weight value.");
        }
    }

    EXPECT_EQ (getFontForWeight (1).getTypefacePtr()->getName(), "Barlow");
}

TEST (FontRegistry, CallersChangeOnlyTheirCopy)
{
    // Plain auto drops the reference, so setHeight works on a separate font and the stored one
    // stays at 14.
    auto copy = getFontForWeight (1);
    copy.setHeight (18.0f);

    EXPECT_FLOAT_EQ (copy.getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (getFontForWeight (1).getHeight(), 14.0f);
    EXPECT_EQ (copy.getTypefacePtr(), getFontForWeight (1).getTypefacePtr()) << "the copy keeps the face";
}

TEST (IconFonts, ThemesShareOneHolderOfEachKindUntilTheLastGoes)
{
    // Kept beyond the block below: while these pointers hold the first typefaces, a new one cannot
    // be given the same address, so the later inequality checks mean something.
    juce::Typeface::Ptr firstAwesome, firstAudio;

    {
        QZ_theme a (7), b (7);
        EXPECT_EQ (&a.fontAwesomeIcons.getObject(), &b.fontAwesomeIcons.getObject());
        EXPECT_EQ (&a.fontaudioIcons.getObject(), &b.fontaudioIcons.getObject());
        EXPECT_EQ (a.fontAwesomeIcons.getReferenceCount(), 2);
        EXPECT_EQ (a.fontaudioIcons.getReferenceCount(), 2);

        firstAwesome = a.fontAwesomeIcons->getTypeface();
        firstAudio = a.fontaudioIcons->getTypeface();
        a.fontAwesomeIcons->getIconFont();  // the process-wide icon fonts exist from here on
        a.fontaudioIcons->getIconFont();
    }

    // Both earlier themes are gone, so their holders were deleted and this theme makes new ones,
    // each with a count of 1.
    QZ_theme c (5);
    EXPECT_EQ (c.fontAwesomeIcons.getReferenceCount(), 1);
    EXPECT_NE (c.fontAwesomeIcons->getTypeface(), firstAwesome) << "a new holder with a new typeface";
    EXPECT_NE (c.fontaudioIcons->getTypeface(), firstAudio);

    // the icon fonts made through the first holders still draw
    auto awesome = c.fontAwesomeIcons->getIconFont();
    auto audio = c.fontaudioIcons->getIconFont();
    EXPECT_FLOAT_EQ (awesome.getHeight(), 14.0f);
    EXPECT_GT (awesome.getStringWidthFloat (FontAwesomeIcons::powerOff), 5.0f);
    EXPECT_GT (audio.getStringWidthFloat (fontaudio::FilterHighpass), 5.0f);
}

TEST (IconFonts, IconNamesHoldOneCodePoint)
{
    // Read as unsigned, since a plain char may be signed and 0xef would then compare as negative.
    // The three bytes carry the bits of U+F011, and the zero after them shows that nothing
    // follows.
    const auto* bytes = reinterpret_cast<const unsigned char*> (FontAwesomeIcons::powerOff.toRawUTF8());
    EXPECT_EQ (bytes[0], 0xef);
    EXPECT_EQ (bytes[1], 0x80);
    EXPECT_EQ (bytes[2], 0x91);
    EXPECT_EQ (bytes[3], 0);

    EXPECT_EQ (FontAwesomeIcons::trash[0], (juce::juce_wchar) 0xf1f8);
    EXPECT_EQ (fontaudio::FilterHighpass[0], (juce::juce_wchar) 0xf132);
    EXPECT_EQ (fontaudio::FilterLowpass[0], (juce::juce_wchar) 0xf133);
}

namespace
{
// Ink (alpha) of the left and right lower quarters of a glyph drawn 40 pixels high.
std::pair<int, int> lowerInk (const juce::Font& iconFont, const juce::String& glyph)
{
    // Starts fully transparent, so all alpha found later comes from the glyph.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (iconFont.withHeight (40.0f));
        g.drawText (glyph, 0, 0, 40, 40, juce::Justification::centred, false);
    }

    int left = 0, right = 0;
    // Rows 20 to 39 are the lower half; each quarter is 20 by 20 pixels.
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            (x < 20 ? left : right) += image.getPixelAt (x, y).getAlpha();

    return { left, right };
}
} // namespace

TEST (IconFonts, FilterGlyphsShowTheirShapes)
{
    juce::SharedResourcePointer<fontaudio::IconHelper> icons;
    auto font = icons->getIconFont();

    // high-pass: the stop band (the low end of the curve) is on the left; low-pass the mirror image
    auto highPass = lowerInk (font, fontaudio::FilterHighpass);
    auto lowPass = lowerInk (font, fontaudio::FilterLowpass);

    // More than 1000 is about four opaque pixels of 255, enough to rule out a blank glyph. The
    // other side must stay under a quarter of it: with 8000 on the left, the right must be below
    // 2000.
    EXPECT_GT (highPass.first, 1000);
    EXPECT_LT (highPass.second, highPass.first / 4);
    EXPECT_GT (lowPass.second, 1000);
    EXPECT_LT (lowPass.first, lowPass.second / 4);
}

TEST (IconFonts, FontAwesomeDrawsThePowerGlyph)
{
    juce::SharedResourcePointer<FontAwesome> icons;
    auto font = icons->getIconFont().withHeight (20.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, FontAwesomeIcons::powerOff, 0.0f, 20.0f);
    ASSERT_EQ (glyphs.getNumGlyphs(), 1);

    juce::Path outline;
    // The outline gives the size of the shape itself, where a string width would give only the
    // advance.
    glyphs.createPath (outline);
    EXPECT_GT (outline.getBounds().getWidth(), 10.0f);
    EXPECT_GT (outline.getBounds().getHeight(), 10.0f);
}
