#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorLayout.h"
#include "link/PedalInfo_t.h"

// Where everything of the main window goes, for a content size and the width
// of the external preset library (0 closed, 300 open). Plain arithmetic: the
// window's paint and resized take their rectangles from here, and so do the
// panels placed in it.
//
//   +----------------------------------------------------------------+
//   | pedal name | firmware |       DA Ridora        | [Dash][Expr]   |  title strip
//   +---------+------------+---------------------------------------------+
//   | library |  preset    |  editor area (patch editor / expression)    |
//   | (E)     |  list      |                                             |
//   |         |  (240)     +---------------------------------------------+
//   |         |            |  log pane                        | Connect  |
//   |         |            |                                  | Menu     |
//   |         |            |                                  | notice   |
//   +---------+------------+---------------------------------------------+
class MainLayout
{
public:
    MainLayout (int width, int height, int externalPanelWidth);

    static constexpr float headerHeight = 55.0f;
    static constexpr float headerBoxWidth = 145.0f;
    static constexpr float listWidth = 240.0f;
    static constexpr int openLibraryWidth = 300;

    // The smallest content size at which the patch editor gets its own
    // smallest size with the library open: the library, the list and the
    // editor's margins beside it, and the editor's 0.8 of the height below
    // the title strip (522 px at 707).
    static constexpr int minimumWidth = openLibraryWidth + (int) listWidth + 20 + EditorLayout::minimumWidth;
    static constexpr int minimumHeight = 707;

    // Below minimumHeight the patch editor keeps the height it has there and
    // the log pane gives up height, down to about four of its lines (the three
    // buttons beside it still apart); compactHeight is where that ends.
    static constexpr float logRowHeight = 104.0f;
    static constexpr float logRowMinimumHeight = 92.0f;
    static constexpr int compactHeight = 695;

    // The smallest legible content size for a library width: the editor at its
    // own smallest size beside the library and the list, the log pane at its
    // smallest height. Below it the window's content scrolls instead.
    static juce::Point<int> legibleMinimum (int externalPanelWidth)
    {
        return { std::max (externalPanelWidth, 0) + (int) listWidth + 20 + EditorLayout::minimumWidth, compactHeight };
    }

    // ---- the areas (floating point) --------------------------------------
    juce::Rectangle<float> titleStrip, pedalNameBox, firmwareBox;
    juce::Rectangle<float> libraryArea, listArea, editorArea, logArea;

    // the rounded boxes drawn inside the two header boxes, and their texts' places
    juce::Rectangle<float> pedalNameInset, firmwareInset;

    // ---- the children's bounds --------------------------------------------
    juce::Rectangle<int> externalLibrary;   // localPresetPanel
    juce::Rectangle<int> presetList;        // presetPanel
    juce::Rectangle<int> editorPanel;       // parametersPanel and expressionPanel alike
    juce::Rectangle<int> dashboardTab, expressionTab;
    juce::Rectangle<int> usbStrip;          // the pedal link's progress strip
    juce::Rectangle<int> logPane, connectButton, menuButton, noticeLabel;
    juce::Rectangle<int> updatePanel;

    // the bottom row as the flex layout leaves it, before rounding
    juce::Rectangle<float> logPaneArea, connectButtonArea, menuButtonArea, noticeLabelArea;

    // panels shown inside dialogs get their dialog sizes
    static juce::Rectangle<int> exportDialog()        { return { 0, 0, 300, 200 }; }
    static juce::Rectangle<int> exportAllDialog()     { return { 0, 0, 800, 450 }; }
    static juce::Rectangle<int> globalSettingsPanel() { return { 0, 0, 480, 550 }; }
    static juce::Rectangle<int> midiPanel()           { return { 0, 0, 700, 550 }; }

    // The crossover plot: the area the patch editor computes for it in its own
    // coordinates, moved to the editor's place (negative sizes taken as 0).
    juce::Rectangle<int> crossoverPlot (juce::Rectangle<float> plotAreaInEditor) const;

    // The two header texts: "AMTN-<id>" and "Firmware vM.m.p", or "Pedal not
    // found." and "Firmware vN/A" when the stored pedal id is empty.
    static std::pair<juce::String, juce::String> headerTexts (const PedalInfo_t& info);

    int width, height, externalWidth;
};
