#include "look/FontaudioIconHelper.h"

#include "look/FontHelper.h"

namespace
{
// Glyph outlines are in units of the font height, the baseline at y = 0 and
// the ascent above it (negative y).
constexpr float glyphAscent = 0.8f;
constexpr float glyphWidth = 1.0f;
constexpr float strokeWidth = 0.08f;

// Response curve of a high-pass filter: rising from the left, flat on the right.
juce::Path highPassCurve()
{
    juce::Path curve;
    curve.startNewSubPath (0.12f, -0.04f);
    curve.cubicTo (0.26f, -0.42f, 0.32f, -0.60f, 0.48f, -0.58f);
    curve.lineTo (0.88f, -0.58f);
    return curve;
}

juce::Path strokedGlyph (const juce::Path& curve)
{
    juce::Path outline;
    juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, curve);
    return outline;
}

juce::Typeface::Ptr makeFilterShapesTypeface()
{
    auto highPass = highPassCurve();

    // the low-pass shape is the high-pass shape mirrored about the glyph's middle
    auto lowPass = highPass;
    lowPass.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (glyphWidth, 0.0f));

    auto* face = new juce::CustomTypeface();
    face->setCharacteristics ("fontaudio", "Regular", glyphAscent, 0);
    face->addGlyph (' ', juce::Path(), 0.3f);
    face->addGlyph (0xf132, strokedGlyph (highPass), glyphWidth);
    face->addGlyph (0xf133, strokedGlyph (lowPass), glyphWidth);
    return juce::Typeface::Ptr (face);
}
} // namespace

namespace fontaudio
{
IconHelper::IconHelper()
    : typeface (makeFilterShapesTypeface())
{
}

IconHelper::~IconHelper() = default;

juce::Font IconHelper::getIconFont()
{
    static const juce::Font iconFont = makeFont (typeface);
    return iconFont;
}
} // namespace fontaudio
