// The main window's rectangles for a size and the library's width, without a window.
#include <gtest/gtest.h>

#include "app/MainLayout.h"

namespace
{
using R = juce::Rectangle<int>;

std::string show (R r)
{
    return r.toString().toStdString();
}
} // namespace

TEST (MainLayout, BoundsAtTheDefaultSizeWithTheLibraryClosedAndOpen)
{
    struct Case
    {
        int library;
        R external, list, editor, logPane;
    };
    const Case cases[] = {
        { 0, { 10, 55, 0, 666 }, { 10, 55, 220, 666 }, { 250, 55, 970, 541 }, { 250, 612, 810, 104 } },
        { 300, { 10, 55, 280, 666 }, { 310, 55, 220, 666 }, { 550, 55, 670, 541 }, { 550, 612, 510, 104 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.library);
        const MainLayout l (1230, 731, c.library);
        EXPECT_EQ (show (l.externalLibrary), show (c.external));
        EXPECT_EQ (show (l.presetList), show (c.list));
        EXPECT_EQ (show (l.editorPanel), show (c.editor));
        EXPECT_EQ (show (l.logPane), show (c.logPane));

        // what hangs on the right edge stays put
        EXPECT_EQ (show (l.dashboardTab), show ({ 1020, 17, 100, 28 }));
        EXPECT_EQ (show (l.expressionTab), show ({ 1120, 17, 100, 28 }));
        EXPECT_EQ (show (l.connectButton), show ({ 1070, 612, 150, 28 }));
        EXPECT_EQ (show (l.menuButton), show ({ 1070, 650, 150, 28 }));
        EXPECT_EQ (show (l.noticeLabel), show ({ 1070, 688, 150, 28 }));
        EXPECT_EQ (show (l.usbStrip), show ({ 0, 0, 350, 38 }));
        EXPECT_EQ (show (l.updatePanel), show ({ 0, 38, 1230, 555 }));

        // the areas behind them
        EXPECT_EQ (l.titleStrip, juce::Rectangle<float> (0, 0, 1230, 55));
        EXPECT_EQ (l.pedalNameInset, juce::Rectangle<float> (10, 15, 125, 25));
        EXPECT_EQ (l.firmwareInset, juce::Rectangle<float> (155, 15, 125, 25));
        EXPECT_NEAR (l.editorArea.getHeight(), 540.8f, 1e-3f);
        EXPECT_NEAR (l.logArea.getX(), 250.0f + (float) c.library, 1e-3f);
        EXPECT_NEAR (l.logArea.getY(), 605.8f, 1e-3f);
        EXPECT_NEAR (l.logArea.getWidth(), 970.0f - (float) c.library, 1e-3f);
        EXPECT_NEAR (l.logArea.getHeight(), 115.2f, 1e-3f);
    }

    EXPECT_EQ (MainLayout::exportDialog(), R (0, 0, 300, 200));
    EXPECT_EQ (MainLayout::exportAllDialog(), R (0, 0, 800, 450));
    EXPECT_EQ (MainLayout::globalSettingsPanel(), R (0, 0, 480, 550));
    EXPECT_EQ (MainLayout::midiPanel(), R (0, 0, 700, 550));
}

TEST (MainLayout, SmallWindowsShrinkTheHeaderAndTheUpdatePanel)
{
    // narrower than one header box: the pedal-name box takes the width, the firmware box none
    const MainLayout narrow (120, 731, 0);
    EXPECT_EQ (narrow.pedalNameBox.getWidth(), 120.0f);
    EXPECT_EQ (narrow.firmwareBox.getWidth(), 0.0f);
    EXPECT_EQ (narrow.firmwareInset.getWidth(), 0.0f);

    // lower than the header: the header takes the height, the panels below get none
    const MainLayout low (1230, 40, 0);
    EXPECT_EQ (low.titleStrip.getHeight(), 40.0f);
    EXPECT_EQ (low.editorPanel.getHeight(), 0);
    EXPECT_EQ (low.presetList.getHeight(), 0);
    EXPECT_EQ (low.pedalNameInset.getHeight(), 10.0f);

    // below 593 the update panel gets H - 38
    EXPECT_EQ (MainLayout (1230, 592, 0).updatePanel.getHeight(), 554);
    EXPECT_EQ (MainLayout (1230, 593, 0).updatePanel.getHeight(), 555);
}

TEST (MainLayout, DegenerateSizesGiveNoNegativeRectangle)
{
    for (int w : { 0, 1, 9, 145, 200, 250, 300, 559, 1230 })
        for (int h : { 0, 1, 30, 55, 150, 400, 731 })
            for (int e : { 0, 300 })
            {
                const MainLayout l (w, h, e);
                const R children[] = { l.externalLibrary, l.presetList, l.editorPanel, l.dashboardTab, l.expressionTab,
                                       l.usbStrip, l.logPane, l.connectButton, l.menuButton, l.noticeLabel, l.updatePanel,
                                       l.crossoverPlot ({ 10.0f, 20.0f, -5.0f, -1.0f }) };
                for (const auto& r : children)
                    EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h << " E " << e << ": " << show (r);

                const juce::Rectangle<float> areas[] = { l.titleStrip, l.pedalNameBox, l.firmwareBox, l.libraryArea, l.listArea,
                                                         l.editorArea, l.logArea, l.pedalNameInset, l.firmwareInset };
                for (const auto& r : areas)
                    EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h << " E " << e << ": " << r.toString();
            }
}

TEST (MainLayout, CrossoverPlotFollowsTheEditor)
{
    const MainLayout l (1230, 731, 300);
    EXPECT_EQ (l.crossoverPlot ({ 12.4f, 300.6f, 400.0f, 120.6f }), R (562, 356, 400, 121));
    EXPECT_EQ (l.crossoverPlot ({ 0.0f, 0.0f, -3.0f, -4.0f }), R (550, 55, 0, 0));
}

TEST (MainLayout, MinimumSizeIsTheSmallestAtWhichTheRowsFit)
{
    auto fits = [] (int w, int h, int e) {
        const MainLayout l (w, h, e);
        const juce::Rectangle<float> window (0.0f, 0.0f, (float) w, (float) h);
        const juce::Rectangle<float> editor (l.editorArea.getX() + 10.0f, l.editorArea.getY(),
                                             l.editorArea.getWidth() - 20.0f, l.editorArea.getHeight());
        const juce::Rectangle<float> column = l.connectButtonArea.getUnion (l.noticeLabelArea);
        const juce::Rectangle<float> placed[] = { l.presetList.toFloat(), l.externalLibrary.toFloat(), editor, l.logPaneArea, column };

        for (const auto& r : placed)
            if (! window.contains (r))
                return false;
        for (size_t i = 0; i < std::size (placed); ++i)
            for (size_t j = i + 1; j < std::size (placed); ++j)
                if (placed[i].intersects (placed[j]))
                    return false;
        // the patch editor at its own smallest size or larger
        if (l.editorPanel.getWidth() < EditorLayout::minimumWidth || l.editorPanel.getHeight() < EditorLayout::minimumHeight)
            return false;
        // the header row: the two boxes left of the tabs
        return l.firmwareBox.getRight() <= (float) l.dashboardTab.getX();
    };

    EXPECT_TRUE (fits (1230, 731, 0));
    EXPECT_TRUE (fits (1230, 731, 300));
    EXPECT_TRUE (fits (MainLayout::minimumWidth, MainLayout::minimumHeight, 300));
    EXPECT_TRUE (fits (MainLayout::minimumWidth, MainLayout::minimumHeight, 0));
    EXPECT_FALSE (fits (MainLayout::minimumWidth - 1, MainLayout::minimumHeight, 300));
    // below the legible height the log pane gives up height, down to the compact height
    EXPECT_TRUE (fits (MainLayout::minimumWidth, MainLayout::compactHeight, 300));
    EXPECT_TRUE (fits (MainLayout::legibleMinimum (0).x, MainLayout::compactHeight, 0));
    EXPECT_FALSE (fits (MainLayout::legibleMinimum (0).x - 1, MainLayout::compactHeight, 0));
    EXPECT_FALSE (fits (MainLayout::minimumWidth, MainLayout::compactHeight - 1, 300));
    EXPECT_FALSE (fits (MainLayout::minimumWidth, MainLayout::compactHeight - 1, 0));
    EXPECT_EQ (MainLayout::legibleMinimum (300).x, MainLayout::minimumWidth);

    // the size the issue was found at: the log pane rose over the header
    EXPECT_FALSE (fits (200, 150, 0));
}

TEST (MainLayout, HeaderTexts)
{
    PedalInfo_t info;   // nobody answered yet
    EXPECT_EQ (MainLayout::headerTexts (info), std::make_pair (juce::String ("AMTN-xxxxxx"), juce::String ("Firmware v0.0.0")));

    std::memcpy (info.pedalId, "AB1234", 7);
    info.major = 1;
    info.minor = 6;
    info.patch = 12;
    EXPECT_EQ (MainLayout::headerTexts (info), std::make_pair (juce::String ("AMTN-AB1234"), juce::String ("Firmware v1.6.12")));

    // bytes from the pedal are characters, never a broken string
    info.pedalId[0] = (char) 0xC4;
    EXPECT_EQ (MainLayout::headerTexts (info).first, juce::String ("AMTN-") + juce::String::charToString (0xC4) + "B1234");

    info.pedalId[0] = 0;
    EXPECT_EQ (MainLayout::headerTexts (info), std::make_pair (juce::String ("Pedal not found."), juce::String ("Firmware vN/A")));
}

// Below the legible height the editor keeps its height there and the log row
// shrinks, keeping its gaps; from the legible height up nothing changes.
TEST (MainLayout, LogPaneGivesUpHeightBelowTheLegibleHeight)
{
    const MainLayout legible (1230, MainLayout::minimumHeight, 300);
    EXPECT_EQ (legible.logPane, R (550, 612 - 24, 510, 104));
    EXPECT_EQ (legible.editorPanel.getHeight(), 522);

    struct Case { int height, editorHeight, logTop, logHeight; };
    for (const auto& c : { Case { 706, 522, 588, 103 }, Case { 700, 522, 588, 97 }, Case { MainLayout::compactHeight, 522, 588, 92 } })
    {
        SCOPED_TRACE (c.height);
        const MainLayout l (1230, c.height, 300);
        EXPECT_EQ (l.editorPanel.getHeight(), c.editorHeight);
        EXPECT_EQ (l.logPane, R (550, c.logTop, 510, c.logHeight));
        // the three buttons keep their height, apart, and end 15 px above the bottom like the log pane
        EXPECT_EQ (l.connectButton.getHeight(), 28);
        EXPECT_EQ (l.noticeLabel.getHeight(), 28);
        EXPECT_GE (l.menuButton.getY() - l.connectButton.getBottom(), 4);
        EXPECT_GE (l.noticeLabel.getY() - l.menuButton.getBottom(), 4);
        EXPECT_EQ (l.noticeLabel.getBottom(), c.height - 15);
        EXPECT_EQ (l.logPane.getBottom(), c.height - 15);
        EXPECT_GE (l.logPane.getY() - l.editorPanel.getBottom(), 10);
    }
}
