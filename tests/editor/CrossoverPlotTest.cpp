// The crossover plot: what shows and hides it, what a slider change does to
// the bank, and what it draws (checked on rendered pixels; snapshots of both
// editor widths are written to snapshots/ beside the test executable).
#include <gtest/gtest.h>

#include "editor/PresetRecord.h"
#include "common/SnapshotFile.h"
#include "editor/QZ_crossoverPlot.h"
#include "editor/TempoTables.h"

#include <memory>

namespace
{
// A plot set up as the main component sets it up, over a crossover slider.
struct PlotBench
{
    CrossoverFilterBank bank;
    Parameters_t params {};
    std::unique_ptr<QZ_crossoverPlot> plot;
    juce::Slider slider;

    explicit PlotBench (int width = 970)
    {
        bank.setStartupBandDefaults();
        plot = std::make_unique<QZ_crossoverPlot> (bank, params);
        plot->prepareFilters();
        plot->computeResponse();
        bank.setCrossoverKinds();
        plot->setVisible (false);
        plot->addSourceSlider (slider);
        plot->prepareFilters();
        plot->setBounds (0, 0, width, 345);

        slider.setRange (0.0, 90.0, 1.0);
        slider.setBounds (0, 0, 300, 30);
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, plot->getWidth(), plot->getHeight(), true);
        juce::Graphics g (image);
        plot->paintEntireComponent (g, false);
        return image;
    }
};

bool looksLike (juce::Colour pixel, juce::uint32 reference)
{
    // the legends differ most in green: 0x93 for DSP-X, 0x45 for DSP-Y
    const int green = pixel.getGreen();
    const int referenceGreen = juce::Colour (reference).getGreen();
    return std::abs (green - referenceGreen) < 0x20;
}
} // namespace

TEST (CrossoverPlot, HiddenAfterConstructionWithItsCloseButton)
{
    PlotBench b;
    EXPECT_FALSE (b.plot->isVisible());
    EXPECT_EQ (b.plot->closeButton.getButtonText(), "Close");
    EXPECT_TRUE (b.plot->closeButton.isVisible());
    EXPECT_EQ (b.plot->closeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd0223f));
    EXPECT_EQ (b.plot->response.sampleRate, 48000.0);
    EXPECT_EQ (b.plot->response.minDb, -15.0f);
    EXPECT_EQ (b.plot->response.maxDb, 5.0f);
}

TEST (CrossoverPlot, CloseButtonSitsInTheTopRightCorner)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    for (auto k : { Case { 970, 345, { 900, 10, 60, 28 } }, Case { 670, 345, { 600, 10, 60, 28 } },
                    Case { 50, 30, { 10, 10, 30, 10 } }, Case { 10, 10, { 10, 10, 0, 0 } } })
    {
        PlotBench b;
        b.plot->setSize (k.w, k.h);
        EXPECT_EQ (b.plot->closeButton.getBounds(), k.expected) << k.w << "x" << k.h;
    }
}

TEST (CrossoverPlot, SliderChangesShowThePlotAndMoveTheCrossover)
{
    struct Case { int index; int hz; };
    for (auto k : { Case { 0, 400 }, Case { 60, 1000 }, Case { 90, 2500 } })
    {
        PlotBench b;
        b.slider.setValue (45.0, juce::dontSendNotification);
        b.slider.setValue (k.index, juce::sendNotificationSync);

        EXPECT_TRUE (b.plot->isVisible());
        EXPECT_TRUE (b.plot->getWantsKeyboardFocus());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ (b.bank.bandFrequency[c][i], k.hz);
                EXPECT_EQ (b.bank.bandFrequencyIndex[c][i], k.index);
            }
        // the curves were recomputed for the new corner: both cross near it
        const auto& grid = b.plot->response.frequencyGrid;
        size_t j = 0;
        while (grid[j] < k.hz)
            ++j;
        EXPECT_NEAR (b.plot->response.channelMagnitude[0][j], b.plot->response.channelMagnitude[1][j], 0.1);
    }
}

TEST (CrossoverPlot, WhatHidesItAndWhatLeavesItShown)
{
    {   // a drag: shown while it moves, hidden when it ends
        PlotBench b;
        {
            juce::Slider::ScopedDragNotification drag (b.slider);
            b.slider.setValue (20.0, juce::sendNotificationSync);
            EXPECT_TRUE (b.plot->isVisible());
        }
        EXPECT_FALSE (b.plot->isVisible());
        EXPECT_EQ (b.bank.bandFrequency[0][0], 600);
    }
    {   // keyboard steps: shown until "Close"
        PlotBench b;
        b.slider.setValue (10.0, juce::dontSendNotification);
        EXPECT_TRUE (b.slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        EXPECT_TRUE (b.plot->isVisible());
        EXPECT_EQ (b.bank.bandFrequency[1][1], 510);
        b.plot->closeButton.onClick();
        EXPECT_FALSE (b.plot->isVisible());
    }
    {   // the editor's refresh sets the slider without notification: nothing shows, the bank stays
        PlotBench b;
        b.slider.setValue (70.0, juce::dontSendNotification);
        EXPECT_FALSE (b.plot->isVisible());
        EXPECT_EQ (b.bank.bandFrequency[0][0], 50);
        EXPECT_EQ (b.bank.bandFrequency[0][1], 200);
    }
}

TEST (CrossoverPlot, ASliderThatIsNotASourceShowsButChangesNothing)
{
    PlotBench b;
    juce::Slider other;
    other.setRange (0.0, 90.0, 1.0);
    other.addListener (b.plot.get());
    other.setValue (40.0, juce::sendNotificationSync);
    EXPECT_TRUE (b.plot->isVisible());
    EXPECT_EQ (b.bank.bandFrequency[0][0], 50);
    EXPECT_EQ (b.bank.bandFrequencyIndex[0][0], 0);
    other.removeListener (b.plot.get());
}

TEST (CrossoverPlot, SlidersAndPlotMayGoInEitherOrder)
{
    {   // the plot first: the slider no longer calls it, so the bank stays as it was
        PlotBench b;
        b.plot.reset();
        b.slider.setValue (30.0, juce::sendNotificationSync);
        EXPECT_EQ (b.bank.bandFrequencyIndex[0][0], 0);
        EXPECT_EQ (b.bank.bandFrequency[0][0], 50);
    }
    {   // the slider first: the plot forgets it and still follows the slider that remains
        CrossoverFilterBank bank;
        bank.setStartupBandDefaults();
        Parameters_t params {};
        QZ_crossoverPlot plot (bank, params);
        auto gone = std::make_unique<juce::Slider>();
        juce::Slider kept;
        kept.setRange (0.0, 90.0, 1.0);
        plot.addSourceSlider (*gone);
        plot.addSourceSlider (kept);
        gone.reset();
        ASSERT_EQ (plot.sourceSliders.size(), 2u);
        EXPECT_EQ (plot.sourceSliders[0].getComponent(), nullptr);
        kept.setValue (60.0, juce::sendNotificationSync);
        EXPECT_EQ (bank.bandFrequency[0][0], 1000);
    }   // the plot's destructor leaves the deleted slider alone (the sanitizer would see it)
}

TEST (CrossoverPlot, LegendsFollowTheCrossoverModeAndStayOnThePlot)
{
    for (int width : { 970, 670 })
        for (bool modeBit : { false, true })
        {
            PlotBench b (width);
            PresetRecord::set (b.params, PresetRecord::crossoverMode, modeBit ? 1u : 0u);
            b.slider.setValue (60.0, juce::sendNotificationSync);
            const auto image = b.render();

            const auto left = b.plot->legendBounds (0), right = b.plot->legendBounds (1);
            EXPECT_EQ (left, juce::Rectangle<int> (100, 200, 50, 20));
            EXPECT_TRUE (b.plot->getLocalBounds().contains (right)) << width;
            EXPECT_EQ (right.getRight(), width - 124);   // 846 of 970, as far from the right edge at every width

            // the low band (left legend) feeds DSP-X unless the mode bit is set; the curves stay
            EXPECT_EQ (b.plot->legendText (0), modeBit ? "DSP-Y" : "DSP-X");
            EXPECT_EQ (b.plot->legendText (1), modeBit ? "DSP-X" : "DSP-Y");
            const auto leftPixel = image.getPixelAt (left.getCentreX(), left.getY() + 1);
            const auto rightPixel = image.getPixelAt (right.getCentreX(), right.getY() + 1);
            EXPECT_TRUE (looksLike (leftPixel, modeBit ? QZ_crossoverPlot::dspYColour : QZ_crossoverPlot::dspXColour))
                << width << " " << leftPixel.toDisplayString (true);
            EXPECT_TRUE (looksLike (rightPixel, modeBit ? QZ_crossoverPlot::dspXColour : QZ_crossoverPlot::dspYColour))
                << width << " " << rightPixel.toDisplayString (true);

            // the legend text is drawn in the fill colour
            const auto fill = juce::Colour (0xffefe9db).withMultipliedLightness (0.95f);
            bool hasText = false;
            for (int x = right.getX(); x < right.getRight(); ++x)
                hasText = hasText || image.getPixelAt (x, right.getCentreY()) == fill;
            EXPECT_TRUE (hasText) << width;

            if (! modeBit)
                writeSnapshot (image, "crossover_plot_" + juce::String (width) + ".png");
        }
}

TEST (CrossoverPlot, GridLinesAtTheDecadesAndCurvesFollowTheWidth)
{
    PlotBench b (970);
    b.slider.setValue (60.0, juce::sendNotificationSync);
    auto image = b.render();
    const auto fill = juce::Colour (0xffefe9db).withMultipliedLightness (0.95f);

    // 1 kHz at x = trunc((3 - 1.30103) / 3 * 956 + 7) = 548: three pixel columns, above the curves
    for (int x : { 547, 548, 549 })
        EXPECT_NE (image.getPixelAt (x, 60), fill) << x;
    EXPECT_EQ (image.getPixelAt (560, 60), fill);

    // the library opens: the plot narrows and the curves follow at once
    b.plot->setSize (670, 345);
    EXPECT_NEAR (b.plot->response.curvePath[0].getBounds().getRight(), 670.0f - 7.0f, 0.01f);
}
