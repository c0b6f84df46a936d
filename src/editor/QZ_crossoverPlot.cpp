/*
 * Draws the responses of the two crossover bands as filled curves and shows itself while a slider
 * that feeds it is moving. A change of a registered slider sets the crossover index in the filter
 * bank, after which the response is recomputed for the current size and a repaint is requested.
 * Painting takes the finished paths from response and calculates only positions, colours and text.
 * The slider list is guarded by plotMutex, which the change handler holds until it returns. Legend
 * text and colours are read from the preset record while painting, so a new crossover mode shows
 * at the next repaint.
 */
#include "editor/QZ_crossoverPlot.h"

#include "editor/PresetRecord.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FontWeight mediumWeight = 2;
constexpr FontWeight boldWeight = 3;

// the position of f between 20 Hz and 20 kHz, 0..1
float axisPosition (double f)
{
    // 1.30103 is log10 of 20 and the range spans three decades, so 20 Hz gives 0 and 1000 Hz gives
    // (3 - 1.30103) / 3, about 0.566. f must be above zero.
    return float ((std::log10 (f) - 1.30103) / 3.0);
}

// distance of the high band's legend from the right edge (796 in a 970-pixel plot)
constexpr int rightLegendInset = 174;
constexpr int leftLegendX = 100;
constexpr int legendY = 200;
} // namespace

QZ_crossoverPlot::QZ_crossoverPlot (CrossoverFilterBank& b, Parameters_t& p)
    : bank (b), params (p)
{
    setLookAndFeel (&theme);

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (closeButtonColour));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (closeTextColour));
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colour (closeTextColour));
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
}

QZ_crossoverPlot::~QZ_crossoverPlot()
{
    {
        const std::lock_guard<std::mutex> lock (plotMutex);
        // A SafePointer turns null when its slider is deleted, so sliders that went away before
        // the plot are skipped.
        for (auto& slider : sourceSliders)
            if (slider != nullptr)
                slider->removeListener (this);
        sourceSliders.clear();
    }
    // theme is a member and is destroyed before the Component base, so the component has to let go
    // of it first.
    setLookAndFeel (nullptr);
}

void QZ_crossoverPlot::addSourceSlider (juce::Slider& slider)
{
    slider.addListener (this);
    const std::lock_guard<std::mutex> lock (plotMutex);
    sourceSliders.emplace_back (&slider);
}

void QZ_crossoverPlot::prepareFilters()
{
    response.prepareFilters (bank);
    repaint();
}

void QZ_crossoverPlot::computeResponse()
{
    response.computeResponse (bank, getWidth(), getHeight());
}

//==============================================================================
void QZ_crossoverPlot::sliderValueChanged (juce::Slider* slider)
{
    setWantsKeyboardFocus (true);
    const std::lock_guard<std::mutex> lock (plotMutex);
    setVisible (true);

    // A slider outside the list still shows and redraws the plot but leaves the crossover index
    // alone. The extra null test is needed because an entry whose slider is gone compares equal to
    // a null argument.
    const bool isSource = std::any_of (sourceSliders.begin(), sourceSliders.end(),
                                       [slider] (const auto& s) { return s.getComponent() == slider; });
    if (isSource && slider != nullptr)
        bank.setCrossoverIndex (int (slider->getValue()));

    computeResponse();
    repaint();
}

void QZ_crossoverPlot::sliderDragEnded (juce::Slider*)
{
    setVisible (false);
}

void QZ_crossoverPlot::resized()
{
    const int w = getWidth(), h = getHeight();
    // A plot at least 80 pixels wide gets a button 60 wide that ends 10 pixels from the right
    // edge. At a width of 50, m is 50 and the button runs from 10 to 40.
    const int m = std::min (w, 80);
    closeButton.setBounds (w - m + 10, 10, std::max (m - 20, 0), std::max (std::min (h, 48) - 20, 0));

    // the curves follow the plot's size (the editor area narrows while the library is open)
    response.rebuildCurves (w, h);
}

//==============================================================================
bool QZ_crossoverPlot::crossoverModeSet() const
{
    return PresetRecord::get (params, PresetRecord::crossoverMode) != 0;
}

juce::Colour QZ_crossoverPlot::fillColour()
{
    return theme.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);
}

juce::Colour QZ_crossoverPlot::gridColour()
{
    return theme.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
}

juce::Rectangle<int> QZ_crossoverPlot::legendBounds (int channel) const
{
    return { channel == 0 ? leftLegendX : getWidth() - rightLegendInset, legendY, 50, 20 };
}

juce::String QZ_crossoverPlot::legendText (int channel) const
{
    // channel 1 (high band) feeds DSP-X when the mode bit is set, channel 0 then feeds DSP-Y
    const bool highIsX = crossoverModeSet();
    // With the mode bit clear the comparison turns round: channel 0 gives false == false and reads
    // DSP-X, while channel 1 reads DSP-Y.
    return (channel == 1) == highIsX ? "DSP-X" : "DSP-Y";
}

juce::Colour QZ_crossoverPlot::curveColour (int channel) const
{
    // Taking the colour from the legend's text keeps a curve and its label on the same engine.
    return juce::Colour (legendText (channel) == "DSP-X" ? dspXColour : dspYColour).withAlpha (0.8f);
}

void QZ_crossoverPlot::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // The plotted area is inset by 7 pixels on each side; the clamp keeps a very small component
    // from giving negative sizes.
    const float w = float (std::max (W - 14, 0));
    const float h = float (std::max (H - 14, 0));
    const auto fill = fillColour();

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, float (W), float (H), 4.0f);

    if (H >= 15)
    {
        g.setColour (gridColour().withAlpha ((juce::uint8) 0x33));
        for (double f : { 100.0, 1000.0, 10000.0 })
        {
            const float x = axisPosition (f) * w + 7.0f;
            // Three neighbouring one-pixel columns make up one grid line.
            for (float dx : { 0.0f, 1.0f, -1.0f })
                g.drawVerticalLine (int (x + dx), 7.0f, float (H - 7));
        }
    }

    const auto legendFont = makeFont (getFontForWeight (boldWeight), 17.0f);
    // The high band is painted first, so the low band lies on top where the two translucent areas
    // overlap.
    for (int channel : { 1, 0 })
    {
        const auto colour = curveColour (channel);
        g.setColour (colour);
        if (! response.curvePath[channel].isEmpty())
            g.fillPath (response.curvePath[channel]);

        const auto legend = legendBounds (channel);
        g.fillRoundedRectangle (legend.toFloat(), 6.0f);
        g.setColour (fill);
        g.setFont (legendFont);
        g.drawText (legendText (channel), legend, juce::Justification::centred, false);
    }

    g.setColour (fill);
    // This stroke in the background colour must follow the curves: 10 pixels thick and centred 7
    // pixels inside the border, it covers what they drew between 2 and 12 pixels from the edge.
    g.drawRoundedRectangle (7.0f, 7.0f, w, h, 4.0f, 10.0f);

    g.setFont (makeFont (getFontForWeight (mediumWeight), 17.0f));
    for (double f : { 30.0, 50.0, 100.0, 200.0, 300.0, 500.0, 1000.0, 3000.0, 5000.0, 10000.0, 16000.0 })
    {
        const auto text = f < 1000.0 ? juce::String (int (f)) : juce::String (int (f / 1000.0)) + "k";
        g.drawText (text, int (axisPosition (f) * w), int (h - 20.0f), int (w), 10, juce::Justification::topLeft, false);
    }

    for (int level : { -10, -5 })
    {
        // With a range of -15 to +5 dB, level -5 lies at (-5 + 15) / 20 = 0.5 of the height.
        // Subtracting 6 centres the 12-pixel text box on that level.
        const float y = float (H) - (float (level) - response.minDb) / (response.maxDb - response.minDb) * float (H) - 6.0f;
        g.drawText (juce::String (level), 18, int (y), int (w), 12, juce::Justification::topLeft, false);
    }
}
