/*
 * Turns a scheme number into a complete JUCE colour scheme made from a few named colours. A single
 * switch picks the scheme: some cases list all nine colours by position, the rest give a text and
 * an accent colour to one helper that fills in a cream page. Tints come from scaling a named
 * colour, so changing that colour shifts its tints too.
 */
#include "look/ThemeColourSchemes.h"

namespace
{
using Scheme = juce::LookAndFeel_V4::ColourScheme;

// the palette the schemes are made of
const juce::Colour cream    { 0xffefe9db };
const juce::Colour sand     { 0xffe0d5bf };
const juce::Colour ink      { 0xff121212 };
const juce::Colour petrol   { 0xff004661 };
const juce::Colour navy     { 0xff1d1f3e };
const juce::Colour plum     { 0xff58454e };
const juce::Colour charcoal { 0xff2c2c2c };
const juce::Colour orange   { 0xffbe5103 };
const juce::Colour olive    { 0xffa0994d };
const juce::Colour teal     { 0xff449183 };
// The leading 00 is the alpha, so an outline in this colour does not show.
const juce::Colour shadow   { 0x00282828 };

juce::Colour darkened (juce::Colour c, float k) { return c.withMultipliedLightness (k); }

// cream page, slightly darker widgets, transparent outline, text and accent
Scheme creamScheme (juce::Colour text, juce::Colour accent)
{
    const auto widget = darkened (cream, 0.95f);
    // All nine arguments have the same type, so two swapped ones still compile; keep the
    // framework's order.
    return Scheme (cream, widget, cream, cream.withAlpha ((juce::uint8) 0),
                   text, accent, cream, accent, accent);
}
} // namespace

juce::LookAndFeel_V4::ColourScheme colourSchemeForNumber (int scheme)
{
    switch (scheme)
    {
        case 1:  return Scheme (cream, sand, cream, cream.withAlpha ((juce::uint8) 0), ink, petrol, cream, petrol, ink);
        case 2:  return Scheme (plum, darkened (plum, 0.8f), darkened (plum, 0.8f), shadow, cream, cream, plum, cream, cream);
        // withBrightness sets the value instead of scaling it: petrol's own is 0x61 / 255, about
        // 0.38, so 0.35 is slightly darker. The text's alpha 0xd9 is about 85 % opaque.
        case 3:  return Scheme (petrol.withBrightness (0.35f), petrol, petrol, shadow, juce::Colour (0xd9ffffff),
                                juce::Colour (0xffd8d8d8), juce::Colour (0xff002033), cream, cream);
        case 4:  return Scheme (cream, sand, cream, cream.withAlpha ((juce::uint8) 0), ink, navy, cream, navy, ink);
        case 5:  return creamScheme (darkened (plum, 0.4f), plum);
        case 6:  return creamScheme (darkened (plum, 0.4f), petrol);
        case 8:  return Scheme (ink, darkened (charcoal, 0.95f), charcoal, cream.withAlpha ((juce::uint8) 0),
                                cream, charcoal, charcoal, cream, cream);
        case 9:  return creamScheme (darkened (petrol, 0.4f), petrol);
        case 10: return creamScheme (darkened (orange, 0.4f), orange);
        case 11: return creamScheme (plum, olive);
        case 12: return creamScheme (plum, teal);
        case 7:
        default: return creamScheme (darkened (plum, 0.4f), charcoal);
    }
}
