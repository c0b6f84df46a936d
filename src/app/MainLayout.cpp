/*
 * Turns a window size and the external library's width into the main window's rectangles, and
 * pedal data into the two header texts. The constructor does the geometry in one pass: it splits
 * the window in floats, rounds the parts to whole pixels, then lets a FlexBox share out the bottom
 * row. Later values build on earlier ones, the tabs on the rounded editor panel and the row on the
 * log area, so the order of statements matters. A new size or library width needs a new object.
 */
#include "app/MainLayout.h"

#include <algorithm>
#include <cstdio>

namespace
{
float atLeastZero (float v) { return std::max (v, 0.0f); }

juce::Rectangle<float> insetBox (juce::Rectangle<float> box)
{
    return { box.getX() + 10.0f, box.getY() + 15.0f, atLeastZero (box.getWidth() - 20.0f), atLeastZero (box.getHeight() - 30.0f) };
}

// Position and size are rounded separately, so a right edge can land a pixel off: x 10.4 with
// width 20.4 gives 10 and 20, ending at 30 although 30.8 would round to 31.
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (atLeastZero (w)), juce::roundToInt (atLeastZero (h)) };
}

juce::Rectangle<int> rounded (juce::Rectangle<float> r)
{
    return rounded (r.getX(), r.getY(), r.getWidth(), r.getHeight());
}
} // namespace

MainLayout::MainLayout (int widthToUse, int heightToUse, int externalPanelWidth)
    : width (std::max (widthToUse, 0)), height (std::max (heightToUse, 0)), externalWidth (std::max (externalPanelWidth, 0))
{
    const auto W = (float) width;
    const auto H = (float) height;
    const auto E = (float) externalWidth;

    const float a = std::min (W, headerBoxWidth);
    const float b = std::min (H, headerHeight);
    // Width is handed out in order: library, list, then the editor gets the rest. Each takes at
    // most what is left, so the three add up to W and none goes negative.
    const float e = std::min (W, E);
    const float c = std::min (W - e, listWidth);
    // the editor's share of the height; below the legible height it keeps the
    // share it has there while the log pane gives up height
    const float fullShare = (float) (0.8 * (double) (H - b));
    const float legibleShare = (float) (0.8 * (double) (minimumHeight - headerHeight));   // 521.6
    // the log area's room around its row at the legible height: 6.4
    const float logGaps = (float) minimumHeight - headerHeight - legibleShare - 20.0f - logRowHeight;
    // Below the legible height the log row shrinks first; the editor drops under 521.6 only once
    // the row is down to logRowMinimumHeight.
    const float d = height >= minimumHeight ? fullShare
                                            : std::clamp (H - b - 20.0f - logGaps - logRowMinimumHeight, 0.0f, legibleShare);

    titleStrip = { 0.0f, 0.0f, W, b };
    pedalNameBox = { 0.0f, 0.0f, a, b };
    firmwareBox = { a, 0.0f, std::min (W - a, headerBoxWidth), b };
    libraryArea = { 0.0f, b, e, H - b };
    listArea = { e, b, c, H - b };
    editorArea = { e + c, b, W - e - c, d };
    logArea = { e + c + 10.0f, b + d + 10.0f, atLeastZero (W - e - c - 20.0f), atLeastZero (H - b - d - 20.0f) };

    pedalNameInset = insetBox (pedalNameBox);
    firmwareInset = insetBox (firmwareBox);

    externalLibrary = rounded (10.0f, b, atLeastZero (atLeastZero (e - 10.0f) - 10.0f), H - b - 10.0f);
    presetList = rounded (e + 10.0f, b, c - 20.0f, H - b - 10.0f);
    editorPanel = rounded (e + c + 10.0f, b, W - e - c - 20.0f, d);

    // Two tabs of 100 end at width - 10, the editor panel's right edge, and leave 10 pixels
    // between tab and panel.
    dashboardTab = { width - 210, editorPanel.getY() - 38, 100, 28 };
    expressionTab = dashboardTab.withX (dashboardTab.getRight());
    usbStrip = { 0, 0, 350, 38 };
    updatePanel = { 0, 38, width, std::clamp (height - 38, 0, 555) };

    // the bottom row, 104 high down to the legible height, then shrinking with
    // the log area and keeping its gaps to the editor and the window's edge
    const float rowHeight = height >= minimumHeight ? logRowHeight : std::clamp (logArea.getHeight() - logGaps, 0.0f, logRowHeight);

    // the bottom row: the log pane on the left, the button column on the right,
    // both hanging from the bottom of the row
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignItems = juce::FlexBox::AlignItems::flexEnd;
    column.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    for (int i = 0; i < 3; ++i)
        column.items.add (juce::FlexItem().withMinWidth (150.0f).withHeight (28.0f).withMinHeight (24.0f));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignItems = juce::FlexBox::AlignItems::flexEnd;
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    // The 160 is the 150 wide button column plus a gap of 10: a log area 800 wide gives a pane of
    // 640.
    row.items.add (juce::FlexItem()
                       .withWidth ((float) (int) (logArea.getWidth() - 160.0f))
                       .withMinWidth (150.0f)
                       .withHeight (rowHeight)
                       .withMinHeight (std::min (24.0f, rowHeight))
                       .withFlex (0.0f, 1.0f));
    // The item only refers to column, so laying out the row also fills the bounds of column's own
    // items, read below.
    row.items.add (juce::FlexItem (150.0f, rowHeight, column).withMinWidth (0.0f).withFlex (0.0f, 1.0f));

    // Moved up by 5, the row ends 5 above the log area's bottom.
    row.performLayout (juce::Rectangle<float> (logArea.getX(), logArea.getY() - 5.0f, logArea.getWidth(), logArea.getHeight()));

    logPaneArea = row.items[0].currentBounds;
    connectButtonArea = column.items[0].currentBounds;
    menuButtonArea = column.items[1].currentBounds;
    noticeLabelArea = column.items[2].currentBounds;

    logPane = rounded (logPaneArea);
    connectButton = rounded (connectButtonArea);
    menuButton = rounded (menuButtonArea);
    noticeLabel = rounded (noticeLabelArea);
}

// The plot area is relative to the editor panel; adding the panel's origin gives window
// coordinates.
juce::Rectangle<int> MainLayout::crossoverPlot (juce::Rectangle<float> plotAreaInEditor) const
{
    return rounded ((float) editorPanel.getX() + plotAreaInEditor.getX(), (float) editorPanel.getY() + plotAreaInEditor.getY(),
                    plotAreaInEditor.getWidth(), plotAreaInEditor.getHeight());
}

std::pair<juce::String, juce::String> MainLayout::headerTexts (const PedalInfo_t& info)
{
    if (info.pedalId[0] == 0)
        return { "Pedal not found.", "Firmware vN/A" };

    // the id's bytes come from the pedal: one character per byte, at most six
    juce::String id;
    // Going through uint8_t, byte 0xE9 becomes character 233 whatever the signedness of the stored
    // type.
    for (size_t i = 0; i < 6 && info.pedalId[i] != 0; ++i)
        id += (juce::juce_wchar) (uint8_t) info.pedalId[i];

    char firmware[36];
    std::snprintf (firmware, sizeof (firmware), "Firmware v%d.%d.%d", info.major, info.minor, info.patch);
    return { "AMTN-" + id, juce::String (firmware) };
}
