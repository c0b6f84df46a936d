#pragma once

// The legibility check of the patch editor as it stands: its children, the
// captions it paints, and (for a full check) the parameter sliders of slots 4
// and 8 at every value, which move and narrow with their value.
#include "common/LayoutFit.h"
#include "editor/EditorLayout.h"
#include "editor/QZ_parameters.h"

inline void checkEditor (QZ_parameters& e, LayoutFit::Checker& check, bool everySlotValue)
{
    // the badge and name labels are children without a place of their own
    for (auto& badge : e.dspBadgeLabels)
        check.neverPlaced.insert (badge.get());
    check.neverPlaced.insert (e.algorithmNameLabelX.get());
    check.neverPlaced.insert (e.algorithmNameLabelY.get());

    check.children (e);

    // the slot names of the parameter column share one size
    std::vector<juce::TextButton*> names;
    for (auto& b : e.parameterButtons)
        names.push_back (b.get());
    check.oneSize ("parameter names", names);

    for (const auto& c : e.captions())
        if (c.text != "Volume")   // drawn into an entry of no height (see captions())
            check.painted (e, c.text, c.area, c.font, c.justification);

    if (! everySlotValue)
        return;

    // slots 4 and 8 place their slider by its value, beside their step buttons
    for (int slot : { 3, 7 })
    {
        auto& slider = *e.parameterSliders[(size_t) slot];
        if (! slider.isVisible())
            continue;
        auto& down = slot == 3 ? *e.param4DownButton : *e.param8DownButton;
        const auto cell = e.layoutRects[(size_t) EditorLayout::parameterControlEntry (slot)];
        const auto was = slider.getValue();
        for (int v : LayoutFit::Checker::wholeRange (slider))
        {
            slider.setValue (v, juce::dontSendNotification);
            e.placeParameterSlider (slot);
            const auto what = "slot " + juce::String (slot + 1) + " at " + juce::String (v);
            if (slider.getBounds().isEmpty())
                check.fail (what + ": slider has no room");
            if (slider.getBounds().intersects (down.getBounds()))
                check.fail (what + ": slider covers the step buttons");
            if (! cell.toNearestInt().contains (slider.getBounds()))
                check.fail (what + ": slider leaves its cell");
            check.slider (slider, { v });
        }
        slider.setValue (was, juce::dontSendNotification);
        e.placeParameterSlider (slot);
    }
}
