#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CrossoverFilterBank.h"
#include "editor/CrossoverResponse.h"
#include "editor/Parameters_t.h"
#include "look/QZ_theme.h"

#include <functional>
#include <mutex>
#include <vector>

// The panel that pops up over the patch editor while the crossover frequency
// changes: the magnitude responses of the low and the high band as two filled
// areas over 20 Hz .. 20 kHz and -15 .. +5 dB, each labelled with the engine it
// feeds, and a "Close" button. Any value change of a registered source slider
// (drag, click, keyboard, typed text) shows it and moves the crossover; the end
// of a drag, "Close" and the owner hide it. It sends nothing to the pedal.
class QZ_crossoverPlot : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    // The plot of a filter bank (the main component's).
    QZ_crossoverPlot (CrossoverFilterBank& bank, Parameters_t& params);
    ~QZ_crossoverPlot() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override {}

    // Makes a slider drive the plot: registers the plot as its listener and
    // appends it to sourceSliders under the plot's lock. One call per slider;
    // the plot unregisters itself when it is destroyed.
    void addSourceSlider (juce::Slider& slider);

    // Designs all bands as the crossover's lowpass and highpass sections,
    // repaints, and enables the crossover bands.
    void prepareFilters();
    // Recomputes the bands' response and both curves for the plot's size;
    // neither locks nor repaints.
    void computeResponse();

    // Where the legend of a channel (0 low band, 1 high band) sits.
    juce::Rectangle<int> legendBounds (int channel) const;
    // Its text and colour: they follow the preset's crossover mode.
    juce::String legendText (int channel) const;
    juce::Colour curveColour (int channel) const;

    static constexpr juce::uint32 dspXColour = 0xff61938a;
    static constexpr juce::uint32 dspYColour = 0xff58454e;
    static constexpr juce::uint32 closeButtonColour = 0xffd0223f;
    static constexpr juce::uint32 closeTextColour = 0xfffefbf7;

    QZ_theme theme { 5 };
    CrossoverFilterBank& bank;
    Parameters_t& params;   // reads switches_C bit 13 (crossover mode) only
    CrossoverResponse response;

    std::mutex plotMutex;
    std::vector<juce::Component::SafePointer<juce::Slider>> sourceSliders;

    juce::TextButton closeButton { "Close" };
    std::function<void()> onChange;   // never called

private:
    bool crossoverModeSet() const;
    juce::Colour fillColour();
    juce::Colour gridColour();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_crossoverPlot)
};
