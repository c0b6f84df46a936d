// The text fit on its own: which size and which lines a text gets in an area.
#include <gtest/gtest.h>

#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/TextFit.h"

namespace
{
// Every width and every fit in these tests starts from this one face, weight 1 of the registry, so
// the measured edges and the fitted results agree.
juce::Font face (float height)
{
    return makeFont (getFontForWeight (1), height);
}

// Measures with the same textWidth that the checks on the fitted lines use.
float widthAt (float height, const juce::String& text)
{
    return textWidth (face (height), text);
}
} // namespace

TEST (TextFit, SizeAndLinesOfATextInItsArea)
{
    // widths measured in the program's own text face, so each case sits on its edge
    const float floorWidth = widthAt (TextFit::oneLineFloor, "Feedback Routing");
    // The case at exactly the floor expects that one size and no other, which holds only if the
    // next quarter pixel up is already too wide.
    ASSERT_GT (widthAt (TextFit::oneLineFloor + 0.25f, "Feedback Routing"), floorWidth) << "a quarter pixel more must be wider";
    // Two lines need the width of the wider word, whichever that is in this face.
    const float twoLineWidth = juce::jmax (widthAt (12.0f, "Feedback"), widthAt (12.0f, "Routing"));
    const float slapbackAt12 = widthAt (12.0f, "LR/Slapback");
    // Shows that in both slash cases "Slapback" alone would fit at 14 on a second line. When one
    // smaller line is expected instead, the reason is the short "LR/" part and not a lack of
    // width.
    ASSERT_GT (slapbackAt12 - 1.0f, widthAt (14.0f, "Slapback")) << "the slash's short part would fit at 14 on two lines";

    struct Case
    {
        const char* what;
        juce::String text;
        // The size asked for, then the box; the margin is taken off the box height at top and
        // bottom.
        float fontHeight, width, height, margin;
        bool fits;
        juce::StringArray lines;
        // Equal bounds demand an exact size; a range leaves room for the step at which the width
        // first fits.
        float minHeight, maxHeight;   // of the font set
    };
    // Heights decide the two-line sizes: a 28 high box gives 28 / 2 = 14 a line, and with a margin
    // of 2 it gives (28 - 4) / 2 = 12. A single line may be one pixel taller than its box, so 18
    // fits in 17 but not in 16.5. A text that does not fit comes back unbroken: at the legible
    // floor when it is too wide, at its own size when the box is too low.
    const Case cases[] = {
        { "fits as it is", "Tone", 18.0f, 200.0f, 28.0f, 0.0f, true, { "Tone" }, 18.0f, 18.0f },
        { "fits only at exactly the one-line floor", "Feedback Routing", 18.0f, floorWidth, 28.0f, 0.0f, true, { "Feedback Routing" },
          TextFit::oneLineFloor, TextFit::oneLineFloor },
        { "a hair narrower: two lines, as large as the height lets them be", "Feedback Routing", 18.0f, floorWidth - 0.5f, 28.0f, 0.0f,
          true, { "Feedback", "Routing" }, 14.0f, 14.0f },
        { "two lines keep their margins", "Feedback Routing", 18.0f, floorWidth - 0.5f, 28.0f, 2.0f, true,
          { "Feedback", "Routing" }, 12.0f, 12.0f },
        { "two lines at the legible floor", "Feedback Routing", 18.0f, twoLineWidth, 28.0f, 2.0f, true, { "Feedback", "Routing" },
          TextFit::legibleFloor, TextFit::legibleFloor },
        { "too narrow even on two lines", "Feedback Routing", 18.0f, twoLineWidth - 1.0f, 28.0f, 0.0f, false, { "Feedback Routing" },
          TextFit::legibleFloor, TextFit::legibleFloor },
        { "one word too wide has no break", "Saturate", 18.0f, widthAt (12.0f, "Saturate") - 1.0f, 28.0f, 0.0f, false, { "Saturate" },
          TextFit::legibleFloor, TextFit::legibleFloor },
        { "one word set smaller below the one-line floor (it has no break)", "Saturate", 18.0f, widthAt (13.0f, "Saturate"), 28.0f, 0.0f,
          true, { "Saturate" }, 12.75f, 13.0f },
        { "a font one pixel taller than its box still fits", "Tone", 18.0f, 200.0f, 17.0f, 0.0f, true, { "Tone" }, 18.0f, 18.0f },
        { "a font taller than its box does not fit it", "Tone", 18.0f, 200.0f, 16.5f, 0.0f, false, { "Tone" }, 18.0f, 18.0f },
        { "a box too low for two lines: one line below the one-line floor", "Feedback Routing", 18.0f, floorWidth - 0.5f, 16.5f, 0.0f,
          true, { "Feedback Routing" }, 13.5f, 13.75f },
        { "a short part is not left alone after a slash", "LR/Slapback", 18.0f, slapbackAt12, 28.0f, 0.0f, true, { "LR/Slapback" },
          TextFit::legibleFloor, 14.0f },
        { "unless nothing else fits", "LR/Slapback", 18.0f, slapbackAt12 - 1.0f, 28.0f, 0.0f, true, { "LR/", "Slapback" },
          TextFit::legibleFloor, 14.0f },
        { "a space before a short slash part", "L/R Slapback", 18.0f, widthAt (14.0f, "Slapback"), 28.0f, 0.0f, true,
          { "L/R", "Slapback" }, 14.0f, 14.0f },
    };

    for (const auto& c : cases)
    {
        // Lines and font are filled in even when fits is false, so they are checked for every
        // case.
        const auto set = TextFit::fit (face (c.fontHeight), c.text, c.width, c.height, c.margin);
        EXPECT_EQ (set.fits, c.fits) << c.what;
        EXPECT_EQ (set.lines.joinIntoString ("|"), c.lines.joinIntoString ("|")) << c.what;
        EXPECT_GE (set.font.getHeight(), c.minHeight - 0.001f) << c.what;
        EXPECT_LE (set.font.getHeight(), c.maxHeight + 0.001f) << c.what;
        // Fitting may change the size only, never the face.
        EXPECT_EQ (set.font.getTypefacePtr(), face (12.0f).getTypefacePtr()) << c.what;
        // A text that does not fit may overrun its box, so the limits below apply only to the
        // others.
        if (set.fits)
        {
            for (const auto& line : set.lines)
                EXPECT_LE (textWidth (set.font, line), c.width + 0.001f) << c.what << ": " << line;
            // For example 18 <= 17 + 1 for one line, and 2 * 12 <= 28 - 2 * 2 for two lines with
            // margins.
            EXPECT_LE (set.font.getHeight() * (float) set.lines.size(), c.height - 2.0f * c.margin + (set.lines.size() == 1 ? 1.0f : 0.0f))
                << c.what;
        }
    }
}

// Where the lines are drawn: the block the checks measure is where the ink is.
TEST (TextFit, TheBlockIsWhereTheLinesAreDrawn)
{
    const TextFit::Lines set { face (12.0f), juce::StringArray ("Feedback", "Routing"), true };
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 28.0f);
    // Two lines of 12 make a block 24 high; centred in 28 it leaves 2 above, so it starts at 20 +
    // 2 = 22. Its width is that of the wider line, "Feedback".
    const auto block = TextFit::block (set, area, juce::Justification::centred);
    EXPECT_FLOAT_EQ (block.getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (block.getY(), 22.0f);
    EXPECT_FLOAT_EQ (block.getCentreX(), area.getCentreX());
    EXPECT_FLOAT_EQ (block.getWidth(), widthAt (12.0f, "Feedback"));

    // Larger than the area on all sides, so ink that strays outside it is still seen.
    juce::Image image (juce::Image::ARGB, 120, 60, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        TextFit::draw (g, set, area, juce::Justification::centred);
    }
    // Start values are reversed so that the first inked pixel sets all four. Bottom and right are
    // exclusive, hence the + 1, and compare directly with the block's edges.
    int top = 60, bottom = 0, left = 120, right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
            }
    EXPECT_GE ((float) top, block.getY());
    EXPECT_LE ((float) bottom, block.getBottom());
    // Sideways one pixel of slack is allowed, as a glyph's ink can reach slightly past its advance
    // width; above and below there is none.
    EXPECT_GE ((float) left, block.getX() - 1.0f);
    EXPECT_LE ((float) right, block.getRight() + 1.0f);
}

namespace
{
// The rows of an image that hold ink.
juce::Range<int> inkRows (const juce::Image& image)
{
    // Counts only alpha above 60, so faint antialiased edges do not widen the range.
    int top = image.getHeight(), bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
            }
    // Without ink, top is still the image height and bottom is 0; the smaller of the two makes
    // this the empty range 0 to 0.
    return { juce::jmin (top, bottom), bottom };
}

// The ink of the lines as drawn into the area, each line drawn alone where draw puts it.
std::vector<juce::Range<int>> drawnLines (const TextFit::Lines& set, juce::Rectangle<float> area)
{
    std::vector<juce::Range<int>> rows;
    for (int i = 0; i < set.lines.size(); ++i)
    {
        auto alone = set;
        // The other lines are blanked, not removed: the number of lines stays the same, so the
        // remaining one is drawn at its place in the whole block.
        for (int j = 0; j < alone.lines.size(); ++j)
            if (j != i)
                alone.lines.set (j, {});
        juce::Image image (juce::Image::ARGB, 200, 80, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::black);
            TextFit::draw (g, alone, area, juce::Justification::centred);
        }
        rows.push_back (inkRows (image));
    }
    return rows;
}
} // namespace

// Two lines are drawn one below the other, each in its own line's height: the
// check is made on the ink drawn, not on the block the lines should take.
TEST (TextFit, TwoLinesAreDrawnOneBelowTheOther)
{
    // As wide as the wider word at 14 and 2 * 14 high, so the text must break.
    const auto set = TextFit::fit (face (18.0f), "Feedback Routing", juce::jmax (widthAt (14.0f, "Feedback"), widthAt (14.0f, "Routing")),
                                   28.0f);
    ASSERT_EQ (set.lines.size(), 2);
    const juce::Rectangle<float> area (10.0f, 20.0f, 120.0f, 28.0f);
    const auto rows = drawnLines (set, area);
    // An empty range ends at 0 and would pass the overlap check without anything drawn, so both
    // lines must have ink first.
    ASSERT_FALSE (rows[0].isEmpty());
    ASSERT_FALSE (rows[1].isEmpty());
    // The end is exclusive, so equal values mean that the lines touch without sharing a row.
    EXPECT_LE (rows[0].getEnd(), rows[1].getStart()) << "the lines overlap: " << rows[0].getStart() << "-" << rows[0].getEnd()
                                                     << " and " << rows[1].getStart() << "-" << rows[1].getEnd();
    // both within the area, and within the block the fit checks measure
    const auto block = TextFit::block (set, area, juce::Justification::centred);
    for (const auto& r : rows)
    {
        EXPECT_GE ((float) r.getStart(), juce::jmax (area.getY(), block.getY()) - 1.0f);
        EXPECT_LE ((float) r.getEnd(), juce::jmin (area.getBottom(), block.getBottom()) + 1.0f);
    }
}

// Of the breaks that fit, the one whose wider line is narrowest is taken,
// wherever it lies in the text.
TEST (TextFit, TheMostBalancedBreakIsTaken)
{
    const juce::String text = "Low Cut Filter Slope";
    const float twoLineHeight = 14.0f;
    // Both "Low Cut Filter|Slope" and "Low Cut|Filter Slope" fit at 14 in this width, so a search
    // that stopped at the last fitting break would give the wrong lines.
    const float width = widthAt (twoLineHeight, "Low Cut Filter");   // the last break fits, the middle one better
    ASSERT_LT (width, widthAt (TextFit::oneLineFloor, text)) << "one line must not fit";
    // Makes sure the middle break really has the narrower wide line in this face; otherwise the
    // expected result would not follow.
    ASSERT_LT (juce::jmax (widthAt (twoLineHeight, "Low Cut"), widthAt (twoLineHeight, "Filter Slope")), widthAt (twoLineHeight, "Low Cut Filter"));

    const auto set = TextFit::fit (face (18.0f), text, width, 2.0f * twoLineHeight);
    EXPECT_TRUE (set.fits);
    EXPECT_EQ (set.lines.joinIntoString ("|"), "Low Cut|Filter Slope");
}
