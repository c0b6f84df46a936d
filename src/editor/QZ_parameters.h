#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "look/HoverTooltips.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/EditorDisplay.h"
#include "editor/EditorEdits.h"
#include "editor/EditorLayout.h"
#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"
#include "editor/SharedParamsTree.h"
#include "editor/ValueLabelLists.h"
#include "editor/ValueScalings.h"
#include "look/FontAwesome.h"
#include "look/FontaudioIconHelper.h"
#include "look/QZ_choice.h"
#include "look/QZ_theme.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The patch editor: shows and edits the two engines DSP-X and DSP-Y of the
// current patch, one engine at a time, plus the settings both share (routing,
// crossover, trails, trim and input pad). It never talks to the pedal: every
// edit is written into the shared record and described by liveWord, then
// onChange is called; the owner sends the word. The owner refreshes the editor
// with updateFromParameters after it changed the record itself.
//
// The component builds, lays out and draws its children; what it shows for a
// record comes from EditorDisplay, where its children go from EditorLayout.
class QZ_parameters : public juce::Component,
                      public juce::ComboBox::Listener,
                      public juce::Slider::Listener,
                      public juce::Button::Listener,
                      public juce::ValueTree::Listener
{
public:
    QZ_parameters (juce::ValueTree sharedTree, Parameters_t& params,
                   int& timeIndexX, int& timeValueX, int& timeIndexY, int& timeValueY);
    ~QZ_parameters() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The edit handlers of the controls: each edit writes the record, fills
    // liveWord and calls onChange (see EditorEdits).
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    // ---- popups ----------------------------------------------------------------
    // Open a menu asynchronously; its result comes to the matching *Result
    // method, which tests may call directly with an item id (0 = dismissed).
    void showRoutingPopup();
    void showAlgorithmsXPopup();
    void showAlgorithmsYPopup();
    // How an engine's algorithm menu opens: at its button, in two columns or
    // more, with the engine's current algorithm selected.
    juce::PopupMenu::Options algorithmMenuOptions (int engine) const;
    void showSwapPopup();
    // The ramp menu for a slot of the shown engine; the engine and slot are
    // taken now, so a change of view while the menu is open does not move the edit.
    void showAssignRampPopup (int slot);
    // The ramp menu's result handler for a slot of the engine shown now.
    std::function<void (int)> makeRampHandler (int slot);
    void routingResult (int itemId);
    void algorithmResult (int engine, int itemId);
    void swapResult (int itemId);
    void rampResult (int engine, int slot, int itemId);
    // The information alert: modal, returns when closed. infoAlertHook, when
    // set, is called instead (tests).
    void showInfoAlert (const juce::String& title, const juce::String& text);
    std::function<void (const juce::String& title, const juce::String& text)> infoAlertHook;
    // A tip bubble for 3000 ms at a control.
    void showTip (juce::Component& target, const juce::String& text);
    void showTip (juce::Rectangle<int> area, const juce::String& text);   // an area of the panel
    juce::String lastTipText() const { return bubbleText != nullptr ? bubbleText->getText() : juce::String(); }

    // ---- showing the record -------------------------------------------------
    // Brings every control in line with params and the shown engine, without
    // notifying any listener; writes the shown engine's time integers and
    // nothing else, and sends nothing.
    void updateFromParameters();

    // The coarse time slider of the shown engine: the given position when
    // useGiven is set, else the global position when synced or the engine's own
    // time index when free; an algorithm without a delay time keeps it.
    void setCoarseTimeSlider (bool useGiven, uint16_t givenPosition);
    void updateCoarseTimeSlider();
    // The text of timeValueLabel for the shown engine.
    void updateTempoDisplay();

    // The layout entries for the current size, into layoutRects.
    void computeLayout();
    // The width a caption label needs: its text in its font, rounded up, plus 18.
    int getTextButtonWidth (juce::Label& label);
    // Places the slider of a parameter slot for the value it holds.
    void placeParameterSlider (int slot);

    // The captions that paint draws (not children): text, the area it is
    // drawn into, its font, placement and whether it is shown as enabled.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::Font font;
        juce::Justification justification;
        bool enabled;
    };
    std::vector<Caption> captions() const;

    // ---- control groups -------------------------------------------------------
    // Buttons 0..26 (4 and 6 have no list), sliders 27..44, combo boxes 45..62.
    // Each adds the panel as the control's listener; a number outside its kind's
    // groups adds the control to none.
    void registerButton (juce::Button* button, int group);
    void registerSlider (juce::Slider* slider, int group);
    void registerComboBox (juce::ComboBox* comboBox, int group);

    // The list of a group, or nullptr for a number that has none.
    const std::vector<juce::Button*>* buttonGroup (int group) const;
    const std::vector<juce::Slider*>* sliderGroup (int group) const;
    const std::vector<juce::ComboBox*>* comboBoxGroup (int group) const;

    // The shown engine: 0 DSP-X, 1 DSP-Y.
    int shownEngine() const noexcept { return showDspX ? 0 : 1; }

    // ---- look and feel members ---------------------------------------------------
    QZ_theme reverbTheme { 9 };
    QZ_theme delayTheme { 10 };
    QZ_theme reverbAccentTheme { 9 };
    QZ_theme delayAccentTheme { 10 };
    QZ_theme paletteTheme { 5 };
    QZ_theme paletteTheme2 { 6 };
    QZ_theme panelTheme { 7 };
    QZ_theme panelTheme2 { 7 };
    QZ_theme popupTheme { 8 };
    QZ_theme popupTheme2 { 8 };
    QZ_theme panelTheme3 { 7 };

    // ---- child controls -------------------------------------------------------------
    std::unique_ptr<juce::Slider> selectedParameterSlider, coarseTimeSlider;
    std::unique_ptr<juce::Label> timeValueLabel;
    std::unique_ptr<juce::Slider> drySlider, wetSlider, attackSlider, releaseSlider, thresholdSlider,
                                  intensitySlider, crossoverFrequencySlider;

    std::unique_ptr<juce::TextButton> dspXTabButton, dspYTabButton;   // built, never added
    std::unique_ptr<juce::TextButton> algorithmXButton, algorithmYButton, routingButton,
                                      dspXIndicatorButton, dspYIndicatorButton,
                                      dynamicsOnXButton, dynamicsOnYButton, crossoverOnButton,
                                      moreButton, tipsButton;
    std::unique_ptr<juce::TextButton> timeUpButton, timeDownButton, param8UpButton, param8DownButton,
                                      param4UpButton, param4DownButton;

    std::unique_ptr<juce::ComboBox> bypassTrailsChoice, spilloverChoice, trailsXChoice, trailsYChoice;
    std::unique_ptr<juce::Slider> volumeTrimSlider;
    std::unique_ptr<juce::Label> volumeTrimLabel;
    std::unique_ptr<juce::Slider> inputPadSlider;
    std::unique_ptr<juce::Label> inputPadLabel;

    std::unique_ptr<juce::Label> parameterCaption, delayTimeCaption, dynamicsCaption, crossoverCaption,
                                 dryCaption, wetCaption;
    std::array<std::unique_ptr<juce::Label>, 5> dspBadgeLabels;      // dspBadgeLabel1 .. dspBadgeLabel5
    std::unique_ptr<juce::Label> algorithmNameLabelX, algorithmNameLabelY, globalTempoLabel;

    std::array<std::unique_ptr<juce::TextButton>, 8> parameterButtons;
    std::array<std::unique_ptr<juce::Slider>, 8> parameterSliders;
    std::array<std::unique_ptr<QZ_choice>, 8> parameterChoices;

    std::unique_ptr<juce::TextEditor> infoTextEditor;                 // not a child

    std::unique_ptr<juce::ComboBox> algorithmXChoice, algorithmYChoice;   // built, never added
    std::unique_ptr<juce::ComboBox> subdivisionChoice, tempoUnitChoice, tempoChangeChoice, tempoModeChoice,
                                    dynamicsModeChoice, crossoverModeChoice, routingChoice;

    std::unique_ptr<juce::TextButton> engageXButton, engageYButton, dynamicsXButton, dynamicsYButton,
                                      crossoverIconButton1, crossoverIconButton2;

    std::unique_ptr<juce::PopupMenu> rampMenu, swapMenu, routingMenu, algorithmXMenu, algorithmYMenu;

    // ---- geometry ---------------------------------------------------------------------
    EditorLayout::Rects layoutRects {};
    std::array<juce::Rectangle<float>*, 8> paramSlotRects {};   // layoutRects entries 14..21

    // ---- conversions, view state, lists --------------------------------------------------
    ValueScalings scalings;
    bool rightButtonDown = false;
    bool showDspX = true;
    bool showDspY = false;
    std::array<int, 2> selectedParam { 0, 0 };
    juce::SharedResourcePointer<fontaudio::IconHelper> fontaudioIcons;
    juce::SharedResourcePointer<FontAwesome> fontAwesomeIcons;

    ValueLabelLists lists;   // subdivision, short-name, routing-symbol, dynamics and value-label lists
    std::array<std::array<uint32_t, 8>, 2> choiceParameterMask {};
    juce::StringArray parameterLabelTable[AlgorithmCatalogue::numIds][8];

    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<juce::AttributedString> bubbleText;
    std::function<void()> onChange;
    std::mutex groupMutex;

    uint16_t defaultCoarsePosition = 42;
    std::array<uint16_t, 2> engineCoarsePosition { 42, 42 };
    Parameters_t& params;
    LiveWord_t liveWord {};

    juce::ValueTree sharedTree;
    SharedParamsTree::Nodes nodes;
    juce::UndoManager undoManager;

    struct TimeRef
    {
        int& timeIndex;   // coarse position 0..98
        int& timeValue;   // ms-index or BPM-index by the engine's tempo unit
    };
    std::array<TimeRef, 2> timeRefs;

    HoverTooltips tooltipWindow { 700 };
    int unitSwitchCount = 0;
    std::array<int, 2> savedTimeIndex { 0, 0 };
    int firmwareMajor = 0, firmwareMinor = 0, firmwarePatch = 0;

    // Colours of the controls.
    static constexpr uint32_t onTextColour = 0xfffefbf7;
    static constexpr uint32_t darkGreyColour = 0xff2c2c2c;

private:
    std::array<std::vector<juce::Button*>, 27> buttonGroups;
    std::array<std::vector<juce::Slider*>, 18> sliderGroups;
    std::array<std::vector<juce::ComboBox*>, 18> comboBoxGroups;

    // what the refresh last applied where the framework would redo work each time
    std::array<const juce::StringArray*, 8> shownLists {};
    std::array<EditorDisplay::SlotText, 8> shownSlotTexts {};
    int shownCoarseText = -1;
    EditorDisplay::EditorView view;

    juce::Colour creamColour() const;
    juce::Colour softCreamColour() const;
    juce::Colour captionColour() const;

    void buildControls();
    void buildSliders();
    void buildHeaderButtons();
    void buildStepButtons();
    void buildTrailsAndLevels();
    void buildLabels();
    void buildParameterSlots();
    void buildChoices();
    void buildDiagramButtons();
    void buildMenus();
    void adjustThemes();
    void registerControls();
    void addControls();

    void applyView();
    // the groups of controls applyView fills, in its order
    void applyHeader();            // tabs, algorithm buttons and choosers, the diagram's indicators, tips
    void applyThemes();            // looks by the shown algorithm's family, the engines' button colours
    void applyParameterSlots();    // the eight slots and the selected parameter's slider
    void applyTimeAndTempo();
    void applyEngagement();        // engage buttons and engine badges
    void applyMixAndDynamics();
    void applyCrossover();
    void applyOptions();           // routing, trails, spillover, volume trim, input pad

    EditorEdits::State editState();
    void sendEdit();
    void showEngine (int engine);
    void selectSlotButtons();
    bool handleStepButton (juce::Button* b);
    void parameterSliderMoved (int slot, int value);
    void layOutHeadings();
    void placeControls();

    void paintRoutingDiagram (juce::Graphics&, juce::Rectangle<float> cell, int routing);
    void paintCaptions (juce::Graphics&);
    void paintAlgorithmTab (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_parameters)
};
