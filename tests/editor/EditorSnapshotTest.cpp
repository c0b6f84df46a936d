// The patch editor rendered to images: written as PNG files beside the test
// program (editor-snapshots/) to be looked at, and checked where a pixel rule
// says enough.
#include "EditorTestFixture.h"

using namespace juce;
namespace PR = PresetRecord;
namespace EL = EditorLayout;

namespace
{
File snapshotFolder()
{
    auto folder = File::getSpecialLocation (File::currentExecutableFile).getParentDirectory().getChildFile ("editor-snapshots");
    folder.createDirectory();
    return folder;
}

Image render (Component& c)
{
    Image image (Image::ARGB, c.getWidth(), c.getHeight(), true);
    Graphics g (image);
    g.fillAll (Colour (0xffefe9db));   // the window's background behind the editor
    c.paintEntireComponent (g, false);
    return image;
}

void save (const Image& image, const String& name)
{
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    FileOutputStream out (file);
    PNGImageFormat().writeImageToStream (image, out);
}

// pixels within a small distance of a colour
int pixelsNear (const Image& image, Rectangle<int> area, Colour colour, int tolerance = 60)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                    + std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

Parameters_t tapeDelayParallel()
{
    auto p = rec::delay (1, 380);
    p.algoId_Y = 39;   // Modulated Reverb
    p.Trvb_Y = 25;
    PR::set (p, PR::engineOn (0), 1);
    PR::set (p, PR::engineOn (1), 1);
    PR::set (p, PR::dynamicsOn (0), 1);
    PR::set (p, PR::routing, 1);
    PR::set (p, PR::rampSlotX, 2);
    p.Wet_X = 60;
    p.Dry_X = 100;
    p.Attack_X = 20;
    p.Release_X = 30;
    p.Threshold_X = 40;
    p.Intensity_X = 70;
    p.XoverFreq = 40;
    PR::set (p, PR::volumeTrimCode, 3);
    PR::setTitle (p, "Tape Parallel");
    return p;
}

Parameters_t springSeries()
{
    auto p = rec::reverb (34, 60);
    p.Param4_X = 150;   // a synced tremolo ratio: narrow slider with its step buttons
    p.algoId_Y = 6;     // 3-Heads Delay
    p.Tdly_Y = 740;
    PR::set (p, PR::engineOn (0), 1);
    PR::set (p, PR::crossoverOn, 1);
    PR::set (p, PR::spillover, 3);
    PR::set (p, PR::bypassTrails, 1);
    p.inputPad = 4;
    p.Wet_X = 45;
    p.Dry_X = 90;
    return p;
}

Parameters_t infinityOnYDualMono()
{
    auto p = rec::delay (12, 600, true, true);   // Dual (Digital-Pitch), BPM, synced
    p.algoId_Y = 42;                             // Infinity Reverb
    p.Trvb_Y = 10;
    const auto defaults = AlgorithmCatalogue::defaultParameters (42);
    for (int s = 1; s <= 8; ++s)
        *PR::parameter (p, 1, s) = defaults[(size_t) s - 1];
    PR::set (p, PR::engineOn (1), 1);
    PR::set (p, PR::dynamicsOn (1), 1);
    PR::set (p, PR::dynamicsMode (1), 1);
    PR::set (p, PR::routing, 2);
    PR::set (p, PR::rampSlotY, 1);
    PR::set (p, PR::trailsX, 1);
    p.Wet_Y = 80;
    p.Dry_Y = 0;
    return p;
}
} // namespace

using EditorSnapshot = EditorFixture;

TEST_F (EditorSnapshot, ThreePresetsAtBothWidths)
{
    struct Shot { const char* name; Parameters_t record; int engine; };
    const Shot shots[] = {
        { "tape-delay-parallel", tapeDelayParallel(), 0 },
        { "spring-reverb-series", springSeries(), 0 },
        { "infinity-on-y-dual-mono", infinityOnYDualMono(), 1 },
    };

    const auto scheme = editor->paletteTheme2.getCurrentColourScheme();
    const auto lit = scheme.getUIColour (LookAndFeel_V4::ColourScheme::defaultText);
    const auto dim = scheme.getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground);

    for (int width : { 970, 670 })
    {
        editor->setSize (width, 541);
        for (const auto& shot : shots)
        {
            show (shot.record, shot.engine);
            const auto image = render (*editor);
            save (image, String (shot.name) + "-" + String (width));

            // the shown engine's algorithm name is drawn in the lit colour on its light
            // display, the other one's in the dim colour on its dark display; the
            // name keeps clear of the shown display's marker and of the display's edges
            const auto shownCell = editor->layoutRects[shot.engine == 0 ? EL::algorithmXCell : EL::algorithmYCell].toNearestInt();
            const auto otherCell = editor->layoutRects[shot.engine == 0 ? EL::algorithmYCell : EL::algorithmXCell].toNearestInt();
            EXPECT_GT (pixelsNear (image, shownCell.reduced (0, 12), lit, 40), 20) << shot.name;
            EXPECT_GT (pixelsNear (image, otherCell.reduced (0, 12), dim, 40), 20) << shot.name;

            const auto textArea = shownCell.reduced (0, 12).withTrimmedRight (14);
            EXPECT_EQ (pixelsNear (image, textArea.withWidth (1), lit, 40), 0) << shot.name;
            EXPECT_EQ (pixelsNear (image, textArea.withX (textArea.getRight() - 1).withWidth (1), lit, 40), 0) << shot.name;
        }
    }
}

TEST_F (EditorSnapshot, RoutingDiagramDrawsMixingPointsOnlyForParallelAndDualMono)
{
    const auto plus = editor->paletteTheme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::defaultText);
    auto inkInDiagram = [&] (int routing) {
        auto p = tapeDelayParallel();
        PR::set (p, PR::routing, (uint32_t) routing);
        show (p);
        // the diagram's left strip, clear of the buttons placed over it
        const auto cell = editor->layoutRects[EL::routingDiagram].toNearestInt();
        return pixelsNear (render (*editor), cell.withWidth (40), plus, 30);
    };

    const int series = inkInDiagram (0), parallel = inkInDiagram (1), dualMono = inkInDiagram (2), none = inkInDiagram (3);
    EXPECT_GT (series, 0);
    EXPECT_GT (parallel, series);    // the split points and the cross-feed
    EXPECT_GT (dualMono, 0);
    EXPECT_EQ (none, 0);             // routing 3 names nothing: no diagram, no symbol
}
