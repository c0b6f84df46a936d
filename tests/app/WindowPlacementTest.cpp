// Where the main window opens for a work area, and how its content holder
// sizes the main component: the room it has, but never below its legible size.
#include <gtest/gtest.h>

#include "app/WindowContent.h"
#include "app/WindowPlacement.h"

namespace
{
using R = juce::Rectangle<int>;
using P = juce::Point<int>;
const P startSize { 1230, 731 };
const juce::BorderSize<int> noFrame;
const juce::BorderSize<int> managerFrame (26, 2, 4, 2);   // title bar 26, borders 2 and 4
} // namespace

TEST (WindowPlacement, StartSizeWhereItFitsOtherwiseTheLargestThatFitsCentredInTheWorkArea)
{
    struct Case { const char* what; R workArea; juce::BorderSize<int> frame; R content; };
    const Case cases[] = {
        { "1280 x 800, no frame", { 0, 0, 1280, 800 }, noFrame, { 25, 34, 1230, 731 } },
        { "1280 x 800 with a frame", { 0, 0, 1280, 800 }, managerFrame, { 25, 45, 1230, 731 } },
        { "1366 x 768 with a frame", { 0, 0, 1366, 768 }, managerFrame, { 68, 29, 1230, 731 } },
        { "1366 x 768 below a 30 px panel", { 0, 30, 1366, 738 }, managerFrame, { 68, 56, 1230, 708 } },
        { "1280 x 720 with a frame", { 0, 0, 1280, 720 }, managerFrame, { 25, 26, 1230, 690 } },
        { "1024 x 768 with a frame", { 0, 0, 1024, 768 }, managerFrame, { 2, 29, 1020, 731 } },
        { "1000 x 600 beside a 40 px side panel", { 40, 0, 1000, 600 }, managerFrame, { 42, 26, 996, 570 } },
        { "a second display to the right", { 1920, 0, 1024, 768 }, noFrame, { 1920, 18, 1024, 731 } },
        { "smaller than the smallest size: the title bar stays in", { 0, 0, 640, 480 }, managerFrame,
          { 2, 26, WindowPlacement::smallestWidth, WindowPlacement::smallestHeight } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto content = WindowPlacement::startBounds (c.workArea, c.frame, startSize);
        EXPECT_EQ (content, c.content);
        const auto outer = c.frame.addedTo (content);
        if (c.workArea.getWidth() >= 1000 && c.workArea.getHeight() >= 600)
        {
            EXPECT_TRUE (c.workArea.contains (outer)) << outer.toString();
            // centred: the same room on both sides, to a pixel
            EXPECT_LE (std::abs ((outer.getX() - c.workArea.getX()) - (c.workArea.getRight() - outer.getRight())), 1);
            EXPECT_LE (std::abs ((outer.getY() - c.workArea.getY()) - (c.workArea.getBottom() - outer.getBottom())), 1);
        }
        else
            EXPECT_EQ (outer.getTopLeft(), c.workArea.getTopLeft());
    }
}

TEST (WindowContent, ContentKeepsItsMinimumAndTheScrollBarsTakeTheirRoom)
{
    const P minimum { 930, 695 };
    struct Case { P holder, content; };
    const Case cases[] = {
        { { 1230, 731 }, { 1230, 731 } },   // room enough: the holder's size, no scroll bar
        { { 930, 695 }, { 930, 695 } },     // exactly the minimum
        { { 800, 731 }, { 930, 721 } },     // too narrow: a bar along the bottom takes 10
        { { 1230, 600 }, { 1220, 695 } },   // too low: a bar on the right takes 10
        { { 935, 700 }, { 935, 700 } },
        { { 935, 600 }, { 930, 695 } },     // the right bar makes it too narrow as well
        { { 800, 480 }, { 930, 695 } },
        { { 0, 0 }, { 930, 695 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowContent::contentSize (c.holder, minimum, 10), c.content) << c.holder.toString();
}

TEST (WindowContent, HolderScrollsTheComponentBelowItsMinimumAndFollowsANewMinimum)
{
    auto component = std::make_unique<juce::Component>();
    component->setSize (1230, 731);
    auto* inner = component.get();
    P minimum { 930, 695 };
    WindowContent holder (std::move (component), [&minimum] { return minimum; });
    EXPECT_EQ (holder.getBounds(), R (0, 0, 1230, 731));
    EXPECT_EQ (&holder.content(), inner);
    EXPECT_EQ (inner->getBounds(), R (0, 0, 1230, 731));

    holder.setSize (800, 500);
    const int bar = holder.getScrollBarThickness();
    EXPECT_EQ (inner->getWidth(), 930);
    EXPECT_EQ (inner->getHeight(), 695);
    EXPECT_TRUE (holder.getHorizontalScrollBar().isVisible());
    EXPECT_TRUE (holder.getVerticalScrollBar().isVisible());
    holder.setViewPosition (10000, 10000);
    EXPECT_EQ (holder.getViewArea(), R (930 - (800 - bar), 695 - (500 - bar), 800 - bar, 500 - bar));

    // the minimum grows (the library opened): the component follows when asked
    minimum = { 1230, 695 };
    holder.fitContent();
    EXPECT_EQ (inner->getWidth(), 1230);

    holder.setSize (1300, 800);
    EXPECT_EQ (inner->getBounds(), R (0, 0, 1300, 800));
    EXPECT_FALSE (holder.getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (holder.getVerticalScrollBar().isVisible());
}
