#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The patch editor's geometry as plain functions of its size: the 103 layout
// entries that its paint and resize handlers draw into and place the child
// controls in, and the placement rules of single controls. No component is
// needed, so tests drive them directly.
namespace EditorLayout
{
    constexpr int numEntries = 103;

    // The smallest size at which every text of the editor still fits its
    // control and no control lies over another, for every pair of algorithms
    // and every list value (one pixel less in either fails).
    constexpr int minimumWidth = 670;
    constexpr int minimumHeight = 522;

    using Rects = std::array<juce::Rectangle<float>, numEntries>;

    // Entries by what they hold (those the editor's code names).
    enum Entry : int
    {
        algorithmXCell = 0,          // DSP-X's algorithm button and display (right of centre)
        routingCell = 2,             // routing button and symbol
        algorithmYCell = 3,          // DSP-Y's algorithm button and display (left of centre)
        headerBoxRightInner = 5, headerBoxRight = 6, headerBoxLeftInner = 7, headerBoxLeft = 8,
        routingDiagram = 9,
        parameterHeading = 10,
        selectedParameterRow = 11,
        parameterStripButton = 12, parameterStripControl = 13,
        firstParameterButton = 14,   // 14 .. 21, slot 0 .. 7
        firstParameterControl = 23,  // 23 .. 30, slot 0 .. 7
        subdivisionCell = 31,
        delayTimeHeading = 32,
        timeRow = 33,
        unitCaption = 34, changeCaption = 35, modeCaption = 36, subdivisionCaption = 37,
        timeUpCell = 42, timeDownCell = 43,
        param8UpCell = 44, param8DownCell = 45, param4UpCell = 46, param4DownCell = 47,
        rightColumnRest = 48,
        tempoUnitCell = 49, tempoChangeCell = 50, tempoModeCell = 51,
        dryHeading = 52, dryCell = 53, wetHeading = 54, wetCell = 55,
        dynamicsHeading = 56, dynamicsModeCell = 57,
        attackCaption = 58, attackCell = 59, releaseCaption = 60, releaseCell = 61,
        thresholdCaption = 62, thresholdCell = 63, intensityCaption = 64, intensityCell = 65,
        crossoverHeading = 66, crossoverModeCell = 67, cutoffCaption = 68, crossoverFrequencyCell = 69,
        spilloverCell = 72,
        routingCaption = 75, routingChoiceCell = 76,
        engageXCell = 77, engageYCell = 78,
        leftColumn = 80,
        upperRightBlock = 83,
        topBar = 84, topBarLeft = 85, topBarRight = 86,
        bypassTrailsCell = 87, trailsXCell = 89, trailsYCell = 90,
        volumeTrimCell = 91, volumeTrimCaption = 92, volumeTrimLabelCell = 93,
        bypassTrailsCaption = 94, spilloverCaption = 95, trailsXCaption = 96, trailsYCaption = 97,
        inputPadCell = 98, inputPadCaption = 99, inputPadLabelCell = 100,
        topArea = 101,               // also the crossover plot's area
        bottomArea = 102
    };

    constexpr int parameterButtonEntry (int slot) noexcept  { return firstParameterButton + slot; }
    constexpr int parameterControlEntry (int slot) noexcept { return firstParameterControl + slot; }

    // The entries for an editor of width x height (integer sizes; a negative
    // size counts as 0). Every cut takes what it asks for or all that is left,
    // so no entry has a negative size or leaves its region; entries 1, 4, 22,
    // 38..41, 70, 71, 73, 74, 79, 81, 82 and 88 stay empty.
    Rects compute (int width, int height);

    // A cell shrunk by dx on the left and right and dy at the top and bottom,
    // rounded to whole pixels; width and height never below 0.
    juce::Rectangle<int> inset (juce::Rectangle<float> cell, float dx, float dy);

    // Where the slider of parameter slot 0..7 goes in its control cell for the
    // value it shows. Slot 3 (Param4) is narrow, 76 pixels in from each side,
    // from 141 on (the first synced ratio), otherwise 10 in; slot 7 (Param8) sits
    // at the cell's left edge at most 100 wide above 200, otherwise 10 in; every
    // other slot is 10 in. The refresh, the slider edits and the step buttons
    // all place the sliders through this one rule.
    juce::Rectangle<int> parameterSliderBounds (juce::Rectangle<float> cell, int slot, int value);

    // The list of a slot in its cell; those of slots 4 and 8 leave the step buttons their strip.
    juce::Rectangle<int> parameterChoiceBounds (juce::Rectangle<float> cell, int slot);

    constexpr int param4NarrowFrom = 141;
    constexpr int param8WideUpTo = 200;
    constexpr float stepStripWidth = 76.0f;    // the two step buttons' part of slots 4 and 8
    constexpr float narrowSliderWidth = 60.0f; // the least a narrow slot-4 slider needs for its ratio text

    // The widest an engine indicator of the header may be at an editor width:
    // its third of the header less the menu (or tips) button at the end.
    int indicatorRoom (int width);

    // The auto-ramp marker that paintOverChildren draws over a parameter
    // button's cell: a square 15 pixels in from the cell's left edge.
    juce::Rectangle<float> rampMarker (juce::Rectangle<float> buttonCell);

    // The dynamics and crossover buttons of an engine beside its engage button
    // (placed at engage): dynamics 15 pixels to its left and 10 wider, the
    // crossover button 15 to its right, the same size.
    struct BesideEngage
    {
        juce::Rectangle<int> dynamics, crossover;
    };
    BesideEngage besideEngage (juce::Rectangle<int> engage);
}
