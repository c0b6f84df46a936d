/*
 * Shows a preset record as the patch editor and turns the user's actions into edits of that
 * record. A slider, button, box or popup callback passes the state built by editState to
 * EditorEdits, and sendEdit then reports the change through onChange. In the other direction
 * updateFromParameters has EditorDisplay compute a view, and applyView copies it into the controls
 * without notifications, so a refresh is not taken for an edit. The rectangles in layoutRects are
 * shared by layout and painting. During construction the controls must be built before they are
 * themed, registered and added.
 */
#include "editor/QZ_parameters.h"
#include "platform/MessageQueueWake.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/TempoTables.h"
#include "look/EmbeddedFonts.h"
#include "look/FontHelper.h"
#include "look/ButtonTextRules.h"
#include "look/FontRegistry.h"
#include "look/QuietTextEditor.h"
#include "look/TextFit.h"

using namespace juce;
using Scheme = LookAndFeel_V4::ColourScheme;
namespace PR = PresetRecord;
namespace EL = EditorLayout;

namespace
{
constexpr FontWeight regular = 1;
constexpr FontWeight medium = 2;
constexpr FontWeight bold = 3;

Font textFace (FontWeight weight, float height)
{
    return makeFont (getFontForWeight (weight), height);
}

Colour schemeColour (QZ_theme& theme, Scheme::UIColour which)
{
    return theme.getCurrentColourScheme().getUIColour (which);
}

const Colour disabledCaptionColour { 0xff808080 };

// the display face of the algorithm names, made on first use and kept for the run
const Font& lcdFont()
{
    static const Font font = [] {
        const auto face = lcdFaceData();
        return makeFont (makeTypeface (face.data, face.size), 17.0f);
    }();
    return font;
}

// A negative result from choiceIndexFor means that no item fits, and id 0 then clears the
// selection. The listeners are not told, because showing a value from the record must not look
// like a choice by the user.
void selectIndex (ComboBox& box, long long index)
{
    const int i = EditorDisplay::choiceIndexFor (index, box.getNumItems());
    if (i < 0)
        box.setSelectedId (0, dontSendNotification);
    else
        box.setSelectedItemIndex (i, dontSendNotification);
}

void setTextIfChanged (Button& b, const String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText (text);
}

// Lowering the maximum makes the slider clamp its current value, so callers set the value after
// this call. A slider that already runs from 0 to maximum in whole steps is left alone.
void setRangeIfChanged (Slider& s, double maximum)
{
    if (s.getMinimum() != 0.0 || s.getMaximum() != maximum || s.getInterval() != 1.0)
        s.setRange (0.0, maximum, 1.0);
}

// Ids run from 1, so an item's index is its id minus 1. comboBoxChanged relies on this when it
// turns the selected id into a record value.
void addItems (ComboBox& box, const StringArray& items)
{
    box.addItemList (items, 1);
}

// An item's id is its algorithm's id plus 1: the delays start at 1 and the reverbs at
// firstReverbId + 1. The headings and the separator have no id and cannot be selected.
void addAlgorithmItems (ComboBox& box)
{
    box.addSectionHeading ("Delay");
    for (int i = 0; i < AlgorithmCatalogue::delayAlgorithmNames.size(); ++i)
        box.addItem (AlgorithmCatalogue::delayAlgorithmNames[i], i + 1);
    box.addSeparator();
    box.addSectionHeading ("Reverb");
    for (int i = 0; i < AlgorithmCatalogue::reverbAlgorithmNames.size(); ++i)
        box.addItem (AlgorithmCatalogue::reverbAlgorithmNames[i], AlgorithmCatalogue::firstReverbId + i + 1);
}

// Gives the entries the same ids as the combo box version, so a popup result and a box id mean the
// same algorithm.
void addAlgorithmItems (PopupMenu& menu)
{
    menu.addSectionHeader ("Delay");
    for (int i = 0; i < AlgorithmCatalogue::delayAlgorithmNames.size(); ++i)
        menu.addItem (i + 1, AlgorithmCatalogue::delayAlgorithmNames[i]);
    menu.addSectionHeader ("Reverb");
    for (int i = 0; i < AlgorithmCatalogue::reverbAlgorithmNames.size(); ++i)
        menu.addItem (AlgorithmCatalogue::firstReverbId + i + 1, AlgorithmCatalogue::reverbAlgorithmNames[i]);
}

// One single-row flex box in a cell shrunk by 5 on the left and right.
struct FlexEntry
{
    Component* component;
    float minWidth, minHeight, margin;
};

// With growth 0 and basis 0 an item gets its minimum size, so minWidth and minHeight are in effect
// its width and height. A cell 100 pixels wide offers 90 to the row. The layout sets the
// components' bounds at once, and where two calls place the same component the later one wins.
void layOutRow (Rectangle<float> cell, FlexBox::JustifyContent justify, std::initializer_list<FlexEntry> entries)
{
    FlexBox box;
    box.flexDirection = FlexBox::Direction::row;
    box.flexWrap = FlexBox::Wrap::noWrap;
    box.alignItems = FlexBox::AlignItems::center;
    box.justifyContent = justify;
    for (const auto& entry : entries)
        box.items.add (FlexItem (*entry.component)
                           .withFlex (0.0f, 1.0f, 0.0f)
                           .withMinWidth (jmax (0.0f, entry.minWidth))
                           .withMinHeight (jmax (0.0f, entry.minHeight))
                           .withMargin (entry.margin));

    const auto x = cell.getX() + 5.0f;
    box.performLayout (Rectangle<float> (x, cell.getY(), jmax (0.0f, cell.getWidth() - 10.0f), cell.getHeight()));
}
} // namespace

//==============================================================================
QZ_parameters::QZ_parameters (ValueTree tree, Parameters_t& record,
                              int& timeIndexX, int& timeValueX, int& timeIndexY, int& timeValueY)
    : params (record),
      sharedTree (tree),
      timeRefs { { TimeRef { timeIndexX, timeValueX }, TimeRef { timeIndexY, timeValueY } } }
{
    // These are pointers into layoutRects, not copies, so paintOverChildren finds the slot
    // rectangles of the current layout through them.
    for (int k = 0; k < 8; ++k)
        paramSlotRects[(size_t) k] = &layoutRects[(size_t) EL::parameterButtonEntry (k)];

    for (auto& row : parameterLabelTable)
        for (auto& cell : row)
            cell.clear();

    nodes = SharedParamsTree::createDefaultTree (sharedTree, &undoManager);
    PR::writeStartupTitle (params);

    // The default also applies to components outside this panel that have no look and feel of
    // their own.
    LookAndFeel::setDefaultLookAndFeel (&panelTheme);
    setLookAndFeel (&panelTheme);

    choiceParameterMask = ValueLabelLists::choiceParameterMask;
    // updateFromParameters hands this table to EditorDisplay, so it has to be filled before the
    // first refresh at the end of the constructor.
    lists.fillParameterLabelTable (parameterLabelTable);
    tooltipWindow.setLookAndFeel (&panelTheme);

    // The order of these four calls is fixed: adjustThemes and registerControls dereference the
    // controls that buildControls creates, and addControls hands the same pointers to the panel.
    buildControls();
    adjustThemes();
    registerControls();
    addControls();

    sharedTree.sendPropertyChangeMessage (SharedParamsTree::visibleDSP);
    // The first refresh computes view, which layout and painting read, and replaces the texts and
    // positions the controls were built with by those of the record.
    updateFromParameters();
}

QZ_parameters::~QZ_parameters()
{
    // A look and feel must not be destroyed while a component still uses it, so the children let
    // go of the themes before the members are destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    // the controls that are not children and the menus hold the themes as well
    for (Component* c : { (Component*) dspXTabButton.get(), (Component*) dspYTabButton.get(),
                          (Component*) algorithmXChoice.get(), (Component*) algorithmYChoice.get(),
                          (Component*) infoTextEditor.get() })
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
    for (auto* menu : { rampMenu.get(), swapMenu.get(), routingMenu.get(), algorithmXMenu.get(), algorithmYMenu.get() })
        if (menu != nullptr)
            menu->setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// getCurrentColourScheme is not a const method in JUCE. The cast lets this const method read the
// palette; nothing is changed through it.
Colour QZ_parameters::creamColour() const
{
    return const_cast<QZ_theme&> (paletteTheme).getCurrentColourScheme().getUIColour (Scheme::windowBackground);
}

Colour QZ_parameters::softCreamColour() const
{
    return const_cast<QZ_theme&> (paletteTheme).getCurrentColourScheme().getUIColour (Scheme::widgetBackground);
}

Colour QZ_parameters::captionColour() const
{
    return const_cast<QZ_theme&> (paletteTheme).getCurrentColourScheme().getUIColour (Scheme::defaultText);
}

//==============================================================================
// Building the controls

void QZ_parameters::buildControls()
{
    buildSliders();
    buildHeaderButtons();
    buildStepButtons();
    buildTrailsAndLevels();
    buildLabels();
    buildParameterSlots();

    // This editor is not added to the panel. showInfoAlert lends it to an alert window, where it
    // shows wrapped text that can be neither edited nor clicked.
    infoTextEditor = std::make_unique<QuietTextEditor>();
    infoTextEditor->setMultiLine (true, true);
    infoTextEditor->setReadOnly (true);
    infoTextEditor->setInterceptsMouseClicks (false, false);
    infoTextEditor->setCaretVisible (false);
    infoTextEditor->setScrollbarsShown (false);
    infoTextEditor->setFont (textFace (regular, 18.0f));
    infoTextEditor->setJustification (Justification::topLeft);

    buildChoices();
    buildDiagramButtons();
    buildMenus();
}

void QZ_parameters::buildSliders()
{
    auto valueSlider = [] (std::unique_ptr<Slider>& s) {
        s = std::make_unique<Slider>();
        s->setSliderStyle (Slider::LinearHorizontal);
    };

    // No range is set here, because it depends on the selected slot: applyParameterSlots copies
    // the maximum from that slot's slider.
    valueSlider (selectedParameterSlider);
    selectedParameterSlider->setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
    selectedParameterSlider->setNumDecimalPlacesToDisplay (0);

    valueSlider (coarseTimeSlider);
    coarseTimeSlider->setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
    coarseTimeSlider->setNumDecimalPlacesToDisplay (0);
    coarseTimeSlider->setRange (0.0, 100.0, 1.0);

    timeValueLabel = std::make_unique<Label> ("2202 ms");
    timeValueLabel->setFont (textFace (regular, 17.0f));
    timeValueLabel->setJustificationType (Justification::centred);

    for (auto* s : { &drySlider, &wetSlider })
    {
        valueSlider (*s);
        (*s)->setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        (*s)->setNumDecimalPlacesToDisplay (0);
        (*s)->setRange (0.0, 100.0, 1.0);
        (*s)->setLookAndFeel (&panelTheme2);
    }

    // The slider holds a step number, for example 0 to 58 for the attack, while the two functions
    // translate between that step and the text in the box. Empty functions, as passed for the
    // intensity, leave the slider's own number formatting in place.
    auto dynamicsSlider = [&] (std::unique_ptr<Slider>& s, int boxWidth, double maximum, const char* suffix,
                               const ValueScalings::TextFromValue& toText, const ValueScalings::ValueFromText& fromText) {
        valueSlider (s);
        s->setTextBoxStyle (Slider::TextBoxRight, false, boxWidth, 28);
        s->setNumDecimalPlacesToDisplay (0);
        s->setRange (0.0, maximum, 1.0);
        s->setTextValueSuffix (suffix);
        if (toText)
            s->textFromValueFunction = toText;
        if (fromText)
            s->valueFromTextFunction = fromText;
        s->updateText();   // the box shows the value's real text from the start
    };
    dynamicsSlider (attackSlider, 55, 58.0, " ms", scalings.scaleTextFromValue_Attack, scalings.scaleValueFromText_Attack);
    dynamicsSlider (releaseSlider, 60, 52.0, " ms", scalings.scaleTextFromValue_Release, scalings.scaleValueFromText_Release);
    dynamicsSlider (thresholdSlider, 60, 68.0, " dB", scalings.scaleTextFromValue_Threshold, scalings.scaleValueFromText_Threshold);
    dynamicsSlider (intensitySlider, 60, 100.0, "%", {}, {});

    valueSlider (crossoverFrequencySlider);
    crossoverFrequencySlider->setTextBoxStyle (Slider::TextBoxRight, false, 60, 28);
    crossoverFrequencySlider->setNumDecimalPlacesToDisplay (0);
    crossoverFrequencySlider->setRange (0.0, 90.0, 1.0);
    crossoverFrequencySlider->textFromValueFunction = scalings.scaleTextFromValue_Frequency_XOV;
    crossoverFrequencySlider->valueFromTextFunction = scalings.scaleValueFromText_Frequency_XOV;
    crossoverFrequencySlider->setTextValueSuffix (" Hz");
    crossoverFrequencySlider->setLookAndFeel (&panelTheme);
}

void QZ_parameters::buildHeaderButtons()
{
    const auto darkGrey = Colour (darkGreyColour);
    // One colour, that of the shown algorithm's family, serves both engines at first. applyHeader
    // then gives the buttons of DSP-X and DSP-Y the colour of their own family.
    const auto shownFamily = EditorDisplay::familyColour (showDspY ? params.algoId_Y : params.algoId_X);

    auto tabButton = [&] (std::unique_ptr<TextButton>& b, const char* text, bool on) {
        b = std::make_unique<TextButton> (text);
        b->setToggleState (on, dontSendNotification);
        b->setLookAndFeel (&popupTheme);
        b->setColour (TextButton::buttonOnColourId, shownFamily);
        b->setColour (TextButton::textColourOnId, Colour (onTextColour));
    };
    tabButton (dspXTabButton, showDspX ? "DSP-X" : "X >", showDspX);
    tabButton (dspYTabButton, showDspY ? "DSP-Y" : "Y >", showDspY);

    // The two algorithm buttons carry no text. paintOverChildren draws the algorithm names over
    // them after the children have been painted.
    algorithmXButton = std::make_unique<TextButton>();
    algorithmXButton->setTooltip ("Select DSP-X algorithm");
    algorithmXButton->addListener (this);
    algorithmYButton = std::make_unique<TextButton>();
    algorithmYButton->setTooltip ("Select DSP-Y algorithm");
    algorithmYButton->addListener (this);

    routingButton = std::make_unique<TextButton>();
    routingButton->setTooltip ("Set XY routing");
    routingButton->setColour (TextButton::buttonColourId, darkGrey.withMultipliedLightness (0.7f));
    routingButton->setColour (TextButton::buttonOnColourId, darkGrey.withMultipliedLightness (0.7f));
    routingButton->addListener (this);

    auto indicator = [&] (std::unique_ptr<TextButton>& b, const char* text, const char* id, const char* tip) {
        b = std::make_unique<TextButton> (text);
        b->setComponentID (id);
        b->setTooltip (tip);
        b->setLookAndFeel (&popupTheme2);
        b->setColour (TextButton::buttonOnColourId, shownFamily);
        b->setColour (TextButton::textColourOnId, Colour (onTextColour));
        b->setColour (TextButton::buttonColourId, darkGrey);
        b->addListener (this);
    };
    indicator (dspXIndicatorButton, "X", "dspXIndicator_Button", "Toggle DSP-X");
    indicator (dspYIndicatorButton, "Y", "dspYIndicator_Button", "Toggle DSP-Y");

    for (auto* b : { &dynamicsOnXButton, &dynamicsOnYButton, &crossoverOnButton })
    {
        *b = std::make_unique<TextButton> ("Off");
        (*b)->addListener (this);
    }

    moreButton = std::make_unique<TextButton>();
    moreButton->setButtonText ({});
    moreButton->setComponentID ("moreButton");
    moreButton->setTooltip ("More..");
    moreButton->setLookAndFeel (&panelTheme);
    moreButton->setToggleState (showDspX, dontSendNotification);

    tipsButton = std::make_unique<TextButton>();
    tipsButton->setComponentID ("tips_Button");
    tipsButton->setTooltip ("Help");
    tipsButton->setLookAndFeel (&panelTheme);
    tipsButton->setToggleState (showDspX, dontSendNotification);

    bubble = std::make_unique<BubbleMessageComponent> (150);
    bubble->setColour (BubbleComponent::backgroundColourId, Colour (0xfffecb00));
    bubbleText = std::make_unique<AttributedString>();
    bubbleText->setText ("Use the X/Y buttons in the top-right diagram to toggle DSP functionality.");
    bubbleText->setColour (darkGrey);
    bubbleText->setFont (textFace (regular, 18.0f));
}

void QZ_parameters::buildStepButtons()
{
    // The time buttons pass false because registerControls makes the panel their listener and
    // gives them groups 7 and 8. The other two pairs belong to no group, so they get the listener
    // here and are recognised by pointer in handleStepButton.
    auto pair = [this] (std::unique_ptr<TextButton>& up, std::unique_ptr<TextButton>& down, bool direct) {
        up = std::make_unique<TextButton> ("+");
        up->setConnectedEdges (Button::ConnectedOnLeft);
        down = std::make_unique<TextButton> ("-");
        down->setConnectedEdges (Button::ConnectedOnRight);
        if (direct)
        {
            up->addListener (this);
            down->addListener (this);
        }
    };
    pair (timeUpButton, timeDownButton, false);
    pair (param8UpButton, param8DownButton, true);
    pair (param4UpButton, param4DownButton, true);
}

void QZ_parameters::buildTrailsAndLevels()
{
    auto choice = [this] (std::unique_ptr<ComboBox>& box, const StringArray& items, long long index) {
        box = std::make_unique<ComboBox> (String());
        addItems (*box, items);
        // registerComboBox later adds the panel to spilloverChoice a second time. A JUCE listener
        // list holds a listener once, so a change is still reported once.
        box->addListener (this);
        box->setLookAndFeel (&panelTheme);
        selectIndex (*box, index);
    };
    const StringArray offOn { "Off", "On" };
    choice (bypassTrailsChoice, offOn, PR::get (params, PR::bypassTrails));
    choice (spilloverChoice, { "Off", "0.5 seconds", "1 seconds", "2 seconds", "4 seconds", "8 seconds", "16 seconds", "Inf" },
            PR::get (params, PR::spillover));
    choice (trailsXChoice, offOn, PR::get (params, PR::trailsX));
    choice (trailsYChoice, offOn, PR::get (params, PR::trailsY));

    auto level = [this] (std::unique_ptr<Slider>& s, double maximum, double doubleClickValue) {
        s = std::make_unique<Slider>();
        s->setSliderStyle (Slider::LinearHorizontal);
        s->setTextBoxStyle (Slider::NoTextBox, false, 50, 28);
        s->setNumDecimalPlacesToDisplay (0);
        s->setRange (0.0, maximum, 1.0);
        // A double click returns the volume trim to 3, the middle of its range of 0 to 6, and the
        // input pad to 0. It reaches sliderValueChanged like a drag and so counts as an edit.
        s->setDoubleClickReturnValue (true, doubleClickValue);
        s->setLookAndFeel (&panelTheme);
        s->addListener (this);
    };
    auto dbLabel = [] (std::unique_ptr<Label>& l, const String& text) {
        l = std::make_unique<Label>();
        l->setText (text, dontSendNotification);
        l->setFont (textFace (regular, 18.0f));
        l->setJustificationType (Justification::centred);
    };

    level (volumeTrimSlider, 6.0, 3.0);
    volumeTrimSlider->setColour (Slider::trackColourId, softCreamColour());
    dbLabel (volumeTrimLabel, PR::volumeTrimText ((int) PR::get (params, PR::volumeTrimCode)));
    level (inputPadSlider, 9.0, 0.0);
    dbLabel (inputPadLabel, PR::inputPadText (params.inputPad));
}

void QZ_parameters::buildLabels()
{
    auto caption = [this] (std::unique_ptr<Label>& l, const char* text) {
        l = std::make_unique<Label>();
        l->setText (text, dontSendNotification);
        l->setFont (textFace (bold, 18.0f));
        l->setColour (Label::textColourId, captionColour());
    };
    caption (parameterCaption, "Parameter");
    caption (delayTimeCaption, "Delay Time");
    caption (dynamicsCaption, "Dynamics");
    caption (crossoverCaption, "Crossover");
    caption (dryCaption, "Dry");
    caption (wetCaption, "Wet");

    for (auto& badge : dspBadgeLabels)
    {
        badge = std::make_unique<Label>();
        badge->setText ("X", dontSendNotification);
        badge->setFont (textFace (regular, 16.0f));
        badge->setJustificationType (Justification::centred);
        badge->setColour (Label::textColourId, softCreamColour());
        badge->setColour (Label::backgroundColourId, captionColour());
    }

    for (auto* l : { &algorithmNameLabelX, &algorithmNameLabelY })
    {
        *l = std::make_unique<Label>();
        (*l)->setFont (textFace (regular, 18.0f));
        (*l)->setColour (Label::textColourId, softCreamColour());
    }

    globalTempoLabel = std::make_unique<Label>();
    globalTempoLabel->setText ("Global Tempo: ", dontSendNotification);
    globalTempoLabel->setTooltip ("Global tempo");
    globalTempoLabel->setFont (textFace (regular, 16.0f));
    globalTempoLabel->setJustificationType (Justification::centred);
    globalTempoLabel->setColour (Label::textColourId, softCreamColour());
    globalTempoLabel->setColour (Label::backgroundColourId, Colour (0xff103713));
}

void QZ_parameters::buildParameterSlots()
{
    for (int k = 0; k < 8; ++k)
    {
        auto& b = parameterButtons[(size_t) k];
        b = std::make_unique<TextButton>();
        // The first button joins its neighbour below, the last one its neighbour above and the six
        // between them join on both edges, so the eight look like one column.
        b->setConnectedEdges (k == 0 ? Button::ConnectedOnBottom
                                     : (k == 7 ? Button::ConnectedOnTop : Button::ConnectedOnTop | Button::ConnectedOnBottom));
        b->addMouseListener (this, false);
    }

    // A slot has both a slider and a choice box, placed in the same layout cell.
    // applyParameterSlots shows the list when the parameter has named values and the slider
    // otherwise.
    for (auto& s : parameterSliders)
    {
        s = std::make_unique<Slider>();
        s->setSliderStyle (Slider::LinearBarVertical);
        s->setRange (0.0, 100.0, 1.0);
        s->setNumDecimalPlacesToDisplay (0);
        s->setColour (Slider::trackColourId, Colours::transparentWhite);
        s->setColour (Slider::backgroundColourId, creamColour());
        s->setTextBoxIsEditable (false);
        // A click does not make the value jump to the mouse position; dragging changes it from
        // where it was.
        s->setSliderSnapsToMousePosition (false);
    }

    for (auto& c : parameterChoices)
    {
        c = std::make_unique<QZ_choice>();
        c->setColour (ComboBox::backgroundColourId, creamColour());
        c->setJustificationType (Justification::centred);
    }
}

void QZ_parameters::buildChoices()
{
    // These two boxes are not added to the panel. They hold the current selection, and
    // paintOverChildren turns its index into the name on the display.
    algorithmXChoice = std::make_unique<ComboBox> (String());
    algorithmYChoice = std::make_unique<ComboBox> (String());
    for (auto* box : { algorithmXChoice.get(), algorithmYChoice.get() })
    {
        addAlgorithmItems (*box);
        box->setLookAndFeel (&popupTheme);
    }

    auto choice = [] (std::unique_ptr<ComboBox>& box, const StringArray& items) {
        box = std::make_unique<ComboBox> (String());
        addItems (*box, items);
        box->setSelectedItemIndex (0, dontSendNotification);
    };
    choice (subdivisionChoice, lists.subdivisionLabels);
    choice (tempoUnitChoice, { "Milliseconds (ms)", "Beats Per Minute (BPM)" });
    choice (tempoChangeChoice, { "Instant", "Warped" });
    choice (tempoModeChoice, { "Free/Preset", "Synced/Global" });
    choice (dynamicsModeChoice, lists.dynamicsTypeLabels);
    choice (crossoverModeChoice, { "Lowpass on X, Highpass on Y", "Highpass on X, Lowpass on Y" });
    crossoverModeChoice->setLookAndFeel (&panelTheme);
    choice (routingChoice, { "Series", "Parallel", "Dual Mono" });
    routingChoice->setLookAndFeel (&panelTheme);
}

void QZ_parameters::buildDiagramButtons()
{
    const auto darkGrey = Colour (darkGreyColour);
    // In JUCE's V4 look a button's outline uses the combo box outline colour, hence a ComboBox
    // colour id on a button.
    auto button = [&] (std::unique_ptr<TextButton>& b, const String& text, const char* tip) {
        b = std::make_unique<TextButton> (text);
        b->setTooltip (tip);
        b->setColour (ComboBox::outlineColourId, darkGrey);
    };
    button (engageXButton, "X", "Toggle DSP-X");
    button (engageYButton, "Y", "Toggle DSP-Y");
    button (dynamicsXButton, "DYN-X", "Toggle DSP-X dynamics");
    button (dynamicsYButton, "DYN-Y", "Toggle DSP-Y dynamics");
    dynamicsYButton->setColour (TextButton::textColourOffId, darkGrey);
    button (crossoverIconButton1, fontaudio::FilterHighpass, "Toggle crossover");
    button (crossoverIconButton2, fontaudio::FilterLowpass, "Toggle crossover");
    crossoverIconButton1->setLookAndFeel (&panelTheme3);
    crossoverIconButton2->setLookAndFeel (&panelTheme3);
}

void QZ_parameters::buildMenus()
{
    // The ramp menu stays empty here because its one entry depends on the slot that was clicked;
    // showAssignRampPopup fills it just before it opens. It is also left out of the theming loop
    // below, since applyThemes gives it the theme of the shown algorithm's family.
    rampMenu = std::make_unique<PopupMenu>();

    swapMenu = std::make_unique<PopupMenu>();
    swapMenu->addItem (1, "Swap DSP X and Y");

    routingMenu = std::make_unique<PopupMenu>();
    // Ids start at 1 because a popup menu reports 0 when it is closed without a choice. The order
    // matches routingChoice and the cases 0, 1 and 2 of paintRoutingDiagram.
    routingMenu->addItem (1, "Series");
    routingMenu->addItem (2, "Parallel");
    routingMenu->addItem (3, "Dual Mono");

    algorithmXMenu = std::make_unique<PopupMenu>();
    addAlgorithmItems (*algorithmXMenu);
    algorithmYMenu = std::make_unique<PopupMenu>();
    addAlgorithmItems (*algorithmYMenu);

    for (auto* menu : { swapMenu.get(), routingMenu.get(), algorithmXMenu.get(), algorithmYMenu.get() })
        menu->setLookAndFeel (&popupTheme);
}

void QZ_parameters::adjustThemes()
{
    panelTheme3.buttonFontStyle = 1;
    // The dry and wet sliders start with panelTheme2, and applyThemes moves them to one of the two
    // accent themes. Giving the three themes the same track style keeps the track's style through
    // that switch.
    reverbAccentTheme.sliderTrackStyle = 1;
    delayAccentTheme.sliderTrackStyle = 1;
    panelTheme2.sliderTrackStyle = 1;
    crossoverIconButton1->setLookAndFeel (&panelTheme3);
    crossoverIconButton2->setLookAndFeel (&panelTheme3);
    drySlider->setLookAndFeel (&panelTheme2);
    wetSlider->setLookAndFeel (&panelTheme2);
}

void QZ_parameters::registerControls()
{
    // The group number decides what a click does, because buttonClicked tests the numbers and not
    // these pointers. Giving a button another number therefore gives it another action.
    registerButton (dspXTabButton.get(), 0);
    registerButton (dspYTabButton.get(), 1);
    registerButton (moreButton.get(), 3);
    registerButton (tipsButton.get(), 2);
    registerButton (timeUpButton.get(), 7);
    registerButton (timeDownButton.get(), 8);
    for (int k = 0; k < 8; ++k)
    {
        registerButton (parameterButtons[(size_t) k].get(), 11 + k);
        parameterButtons[(size_t) k]->addMouseListener (this, false);   // which mouse button clicked a slot
    }
    registerButton (engageXButton.get(), 19);
    registerButton (engageYButton.get(), 20);
    registerButton (dynamicsXButton.get(), 21);
    registerButton (dynamicsYButton.get(), 22);
    registerButton (crossoverIconButton1.get(), 23);
    registerButton (crossoverIconButton2.get(), 24);

    // The numbers follow the order of the list: selectedParameterSlider gets 27, coarseTimeSlider
    // 28, and so on up to crossoverFrequencySlider with 35. sliderValueChanged tests these
    // numbers, so a slider inserted in the middle would shift the ones after it to the wrong
    // edits.
    int group = 27;
    for (auto* s : { selectedParameterSlider.get(), coarseTimeSlider.get(), drySlider.get(), wetSlider.get(),
                     attackSlider.get(), releaseSlider.get(), thresholdSlider.get(), intensitySlider.get(),
                     crossoverFrequencySlider.get() })
        registerSlider (s, group++);
    for (int k = 0; k < 8; ++k)
        registerSlider (parameterSliders[(size_t) k].get(), 37 + k);

    // comboBoxChanged recognises the boxes by pointer, so these numbers do not decide which edit
    // is made. They must lie between 45 and 62 for registerComboBox to store the box.
    registerComboBox (algorithmXChoice.get(), 45);
    registerComboBox (algorithmYChoice.get(), 46);
    registerComboBox (subdivisionChoice.get(), 47);
    registerComboBox (tempoChangeChoice.get(), 61);
    registerComboBox (tempoModeChoice.get(), 62);
    registerComboBox (tempoUnitChoice.get(), 60);
    registerComboBox (dynamicsModeChoice.get(), 56);
    registerComboBox (crossoverModeChoice.get(), 57);
    registerComboBox (routingChoice.get(), 58);
    registerComboBox (spilloverChoice.get(), 59);
    for (int k = 0; k < 8; ++k)
        registerComboBox (parameterChoices[(size_t) k].get(), 48 + k);
}

// Being a child makes a control visible and puts it within reach of the destructor's first loop.
// The tab buttons, the two algorithm boxes and the info editor stay out of these lists, which is
// why the destructor names them separately.
void QZ_parameters::addControls()
{
    for (Component* c : std::initializer_list<Component*> {
             selectedParameterSlider.get(), coarseTimeSlider.get(), timeValueLabel.get(), drySlider.get(), wetSlider.get(),
             attackSlider.get(), releaseSlider.get(), thresholdSlider.get(), intensitySlider.get(),
             crossoverFrequencySlider.get(), algorithmXButton.get(), algorithmYButton.get(), dspXIndicatorButton.get(),
             dspYIndicatorButton.get(), routingButton.get(), dynamicsOnXButton.get(), dynamicsOnYButton.get(),
             crossoverOnButton.get(), moreButton.get(), tipsButton.get(), timeUpButton.get(), timeDownButton.get(),
             param8UpButton.get(), param8DownButton.get(), param4UpButton.get(), param4DownButton.get(),
             bypassTrailsChoice.get(), spilloverChoice.get(), trailsXChoice.get(), trailsYChoice.get(),
             volumeTrimSlider.get(), volumeTrimLabel.get(), inputPadSlider.get(), inputPadLabel.get(),
             parameterCaption.get(), delayTimeCaption.get(), dynamicsCaption.get(), crossoverCaption.get(),
             dryCaption.get(), wetCaption.get() })
        addAndMakeVisible (c);

    for (auto& badge : dspBadgeLabels)
        addAndMakeVisible (badge.get());
    addAndMakeVisible (globalTempoLabel.get());
    addAndMakeVisible (algorithmNameLabelX.get());
    addAndMakeVisible (algorithmNameLabelY.get());

    for (auto& b : parameterButtons)
        addAndMakeVisible (b.get());
    for (auto& s : parameterSliders)
        addAndMakeVisible (s.get());
    for (auto& c : parameterChoices)
    {
        // The slot starts out with its slider showing; the first refresh then decides between
        // slider and list.
        addAndMakeVisible (c.get());
        c->setVisible (false);
    }

    // Later children lie in front of earlier ones, so bubble, the last one added, can appear over
    // the other controls.
    for (Component* c : std::initializer_list<Component*> {
             subdivisionChoice.get(), dynamicsModeChoice.get(), crossoverModeChoice.get(), routingChoice.get(),
             tempoUnitChoice.get(), tempoChangeChoice.get(), tempoModeChoice.get(), engageXButton.get(),
             engageYButton.get(), dynamicsXButton.get(), dynamicsYButton.get(), crossoverIconButton1.get(),
             crossoverIconButton2.get(), bubble.get() })
        addAndMakeVisible (c);
}

//==============================================================================
// Control groups

void QZ_parameters::registerButton (Button* button, int group)
{
    button->addListener (this);
    const std::lock_guard<std::mutex> lock (groupMutex);
    // Groups 4 and 6 and numbers outside 0 to 26 are not stored, although the button keeps its
    // listener. buttonGroup returns null for the same numbers, so the two conditions have to be
    // changed together.
    if (group >= 0 && group <= 26 && group != 4 && group != 6)
        buttonGroups[(size_t) group].push_back (button);
}

void QZ_parameters::registerSlider (Slider* slider, int group)
{
    slider->addListener (this);
    const std::lock_guard<std::mutex> lock (groupMutex);
    // The first slider group is 27, so group 27 is stored at index 0, group 35 at 8 and the last
    // one, 44, at 17.
    if (group >= 27 && group <= 44)
        sliderGroups[(size_t) (group - 27)].push_back (slider);
}

void QZ_parameters::registerComboBox (ComboBox* comboBox, int group)
{
    comboBox->addListener (this);
    const std::lock_guard<std::mutex> lock (groupMutex);
    // Combo box groups start at 45: group 45 is stored at index 0 and group 62 at 17.
    if (group >= 45 && group <= 62)
        comboBoxGroups[(size_t) (group - 45)].push_back (comboBox);
}

// Returns the stored list itself, not a copy, or null for a number that registerButton does not
// store. Callers have to test for null before they search it.
const std::vector<Button*>* QZ_parameters::buttonGroup (int group) const
{
    return group >= 0 && group <= 26 && group != 4 && group != 6 ? &buttonGroups[(size_t) group] : nullptr;
}

const std::vector<Slider*>* QZ_parameters::sliderGroup (int group) const
{
    return group >= 27 && group <= 44 ? &sliderGroups[(size_t) (group - 27)] : nullptr;
}

const std::vector<ComboBox*>* QZ_parameters::comboBoxGroup (int group) const
{
    return group >= 45 && group <= 62 ? &comboBoxGroups[(size_t) (group - 45)] : nullptr;
}

//==============================================================================
// Handlers

void QZ_parameters::mouseDown (const MouseEvent& event)
{
    // only presses on the slot buttons count (the panel listens to their mouse)
    if (std::none_of (parameterButtons.begin(), parameterButtons.end(),
                      [&event] (auto& b) { return b.get() == event.eventComponent; }))
        return;
    // The press comes before the click it leads to, so buttonClicked can read this flag to decide
    // whether to open the ramp popup. A press with neither the left nor the right button leaves
    // the flag as it was.
    if (event.mods.isRightButtonDown())
        rightButtonDown = true;
    else if (event.mods.isLeftButtonDown())
        rightButtonDown = false;
}

EditorEdits::State QZ_parameters::editState()
{
    // The time index and time value of both engines go in as pointers, so what EditorEdits writes
    // there is seen here without being copied back. Handlers build the state before they call an
    // edit.
    return { params, liveWord, { &timeRefs[0].timeIndex, &timeRefs[1].timeIndex },
             { &timeRefs[0].timeValue, &timeRefs[1].timeValue }, engineCoarsePosition, savedTimeIndex,
             unitSwitchCount, sharedTree };
}

void QZ_parameters::sendEdit()
{
    // Without a callback the edit stays in the record and is reported to nobody.
    if (onChange != nullptr)
        onChange();
}

void QZ_parameters::showEngine (int engine)
{
    // The two flags are set to opposites, so one engine is shown at a time: 0 means DSP-X and any
    // other number DSP-Y. This changes what the panel shows, not the record, and sends nothing.
    showDspX = engine == 0;
    showDspY = engine != 0;
    updateFromParameters();
}

// Makes the slot buttons act like radio buttons: the selected slot of the shown engine is on, the
// other seven are off. The change is silent, so buttonClicked does not run for it.
void QZ_parameters::selectSlotButtons()
{
    const int selected = selectedParam[(size_t) shownEngine()];
    for (int j = 0; j < 8; ++j)
        parameterButtons[(size_t) j]->setToggleState (j == selected, dontSendNotification);
}

void QZ_parameters::showTip (Component& target, const String& text)
{
    showTip (target.getBoundsInParent(), text);
}

void QZ_parameters::showTip (Rectangle<int> area, const String& text)
{
    if (bubble == nullptr || bubbleText == nullptr)
        return;
    bubbleText->setText (text);
    bubbleText->setColour (Colour (darkGreyColour));
    bubbleText->setFont (textFace (regular, 18.0f));
    // The bubble goes away after 3000 ms or at a mouse click. The last argument tells it not to
    // delete itself, because the member bubble owns it and uses it again.
    bubble->showAt (area, *bubbleText, 3000, true, false);
}

//------------------------------------------------------------------------------
void QZ_parameters::sliderValueChanged (Slider* slider)
{
    namespace EE = EditorEdits;
    // The slider is looked up by group first, then among the slot sliders, then by pointer. Most
    // branches fall through to sendEdit at the end. The slot sliders return early because
    // parameterSliderMoved sends for itself, and an unknown slider returns without an edit.
    const int e = shownEngine();
    const int v = roundToInt (slider->getValue());
    auto state = editState();

    auto inGroup = [this, slider] (int group) {
        const auto* list = sliderGroup (group);
        return list != nullptr && std::find (list->begin(), list->end(), slider) != list->end();
    };

    if (inGroup (27))
    {
        const int s = juce::jlimit (0, 7, selectedParam[(size_t) e]);
        // The slot's own slider and list follow without notification. A notification would call
        // this handler again for the slot slider and send the same edit twice.
        parameterSliders[(size_t) s]->setValue (v, dontSendNotification);
        if (parameterChoices[(size_t) s]->getNumItems() > 0)
            parameterChoices[(size_t) s]->setSelectedItemIndex (v, dontSendNotification);
        EE::parameter (state, e, s, v);
        placeParameterSlider (s);
    }
    else if (inGroup (28))
    {
        // The edit returns the text for the time label, so the label shows the time as the edit
        // worked it out and not the bare slider position.
        timeValueLabel->setText (EE::coarseTime (state, e, v), dontSendNotification);
        // Algorithms without a delay time have the tempo label hidden by applyTimeAndTempo, so its
        // text is left alone for them.
        if (AlgorithmCatalogue::usesDelayTime (e == 0 ? params.algoId_X : params.algoId_Y))
            globalTempoLabel->setText (EE::globalTempoLabel (sharedTree), dontSendNotification);
    }
    else if (inGroup (29)) EE::dry (state, e, v);
    else if (inGroup (30)) EE::wet (state, e, v);
    else if (inGroup (31)) EE::dynamicsLevel (state, e, 2, v);
    else if (inGroup (32)) EE::dynamicsLevel (state, e, 3, v);
    else if (inGroup (33)) EE::dynamicsLevel (state, e, 4, v);
    else if (inGroup (34)) EE::dynamicsLevel (state, e, 5, v);
    else if (inGroup (35)) EE::crossoverFrequency (state, v);
    else if (auto it = std::find_if (parameterSliders.begin(), parameterSliders.end(),
                                     [slider] (auto& p) { return p.get() == slider; });
             it != parameterSliders.end())
    {
        parameterSliderMoved ((int) std::distance (parameterSliders.begin(), it), v);
        return;
    }
    else if (slider == volumeTrimSlider.get())
    {
        EE::volumeTrim (state, v);
        volumeTrimLabel->setText (PR::volumeTrimText (v), dontSendNotification);
    }
    else if (slider == inputPadSlider.get())
    {
        // The label follows the slider even when the edit reports that the value must not be sent.
        // In that case a tip names the firmware that is needed and sendEdit is not reached.
        const bool send = EE::inputPad (state, v, { firmwareMajor, firmwareMinor, firmwarePatch });
        inputPadLabel->setText (PR::inputPadText (v), dontSendNotification);
        if (! send)
        {
            showTip (layoutRects[(size_t) EL::inputPadCaption].toNearestInt(),
                     "Function requires v1.6.0 firmware to be installed on the pedal.");
            return;
        }
    }
    else
    {
        return;
    }
    sendEdit();
}

void QZ_parameters::parameterSliderMoved (int slot, int value)
{
    const int e = shownEngine();
    selectedParam[(size_t) e] = slot;
    auto& source = *parameterSliders[(size_t) slot];
    // The range must be set before the value: with a maximum still at 10, a value of 80 would be
    // clamped to 10. jmax keeps the upper end from falling below the lower one.
    selectedParameterSlider->setRange (source.getMinimum(), jmax (source.getMaximum(), source.getMinimum()), 1.0);
    selectedParameterSlider->setValue (value, dontSendNotification);
    auto state = editState();
    EditorEdits::parameter (state, e, slot, value);
    selectSlotButtons();
    // The slider's bounds depend on its value, so it has to be placed again after the move.
    placeParameterSlider (slot);
    sendEdit();
}

//------------------------------------------------------------------------------
void QZ_parameters::buttonClicked (Button* b)
{
    namespace EE = EditorEdits;
    // Buttons are tested by group first and then by pointer, and a button that matches nothing is
    // ignored. The branches for the diagram buttons change the record, refresh the panel and then
    // send, so the panel already shows the new state when onChange runs.
    const int x = shownEngine();
    auto state = editState();

    auto inGroup = [this, b] (int group) {
        const auto* list = buttonGroup (group);
        return list != nullptr && std::find (list->begin(), list->end(), b) != list->end();
    };

    if (inGroup (0) || inGroup (1))
    {
        const int engine = inGroup (0) ? 0 : 1;
        // The toggle state is still that of the last refresh, so the tip appears when the tab of
        // the engine already on show is clicked. showEngine then refreshes in either case.
        if (b->getToggleState())
            showTip (engine == 0 ? *engageXButton : *engageYButton,
                     engine == 0 ? "Tip: Use the X button here to toggle DSP functionality"
                                 : "Tip: Use the Y button here to toggle DSP functionality");
        showEngine (engine);
    }
    else if (inGroup (2))
    {
        // the button shows while either engine runs Swell or Infinity Reverb
        const int id = EditorDisplay::tipsAlgorithm (params, x);
        if (id == AlgorithmCatalogue::swellReverbId)
            showInfoAlert ("Information: Swell Reverb", "Swell Reverb works best with the dry signal completely muted.");
        else if (id == AlgorithmCatalogue::infinityReverbId)
            showInfoAlert ("Information: Infinity Reverb",
                           "Infinity Reverb allows you to capture a brief snapshot of the sound that you are playing, and loop it indefinitely.\n\n"
                           "Press and hold down footswitch A/Y and footswitch B/X together. After 1 second of holding, the algorithm immediately begins to continuously capture a snapshot of whatever you are playing.\n\n"
                           "As soon as the footswitches are released, the algorithm will take the last 0.25 seconds of the captured sound and loop it indefinitely, creating in a infinitely sustained sound.");
    }
    else if (inGroup (3))
    {
        showSwapPopup();
    }
    else if (inGroup (7) || inGroup (8))
    {
        const auto r = EE::timeStep (state, x, inGroup (7), roundToInt (coarseTimeSlider->getValue()));
        // When the edit reports that nothing is to be sent, the labels and the slider keep what
        // they show and onChange is not called.
        if (! r.sent)
            return;
        // For an algorithm with a delay time the coarse slider keeps its position and the tempo
        // text is renewed. For the others the step moves the slider itself, to the value the edit
        // returns.
        if (AlgorithmCatalogue::usesDelayTime (x == 0 ? params.algoId_X : params.algoId_Y))
            globalTempoLabel->setText (EE::globalTempoLabel (sharedTree), dontSendNotification);
        else
            coarseTimeSlider->setValue (r.reverbValue, dontSendNotification);
        timeValueLabel->setText (r.label, dontSendNotification);
        sendEdit();
    }
    else if (auto it = std::find_if (parameterButtons.begin(), parameterButtons.end(), [b] (auto& p) { return p.get() == b; });
             it != parameterButtons.end())
    {
        const int slot = (int) std::distance (parameterButtons.begin(), it);
        selectedParam[(size_t) x] = slot;
        // The menu opens asynchronously and this call returns at once, so the refresh below runs
        // while the menu is still open. The ramp is written later, in rampResult.
        if (rightButtonDown)
            showAssignRampPopup (slot);
        updateFromParameters();
    }
    else if (inGroup (19) || inGroup (20))
    {
        EE::toggleEngine (state, inGroup (19) ? 0 : 1);
        updateFromParameters();
        sendEdit();
    }
    else if (inGroup (21) || inGroup (22) || b == dynamicsOnXButton.get() || b == dynamicsOnYButton.get())
    {
        EE::toggleDynamics (state, (inGroup (21) || b == dynamicsOnXButton.get()) ? 0 : 1);
        updateFromParameters();
        sendEdit();
    }
    else if (inGroup (23) || inGroup (24) || b == crossoverOnButton.get())
    {
        EE::toggleCrossover (state);
        updateFromParameters();
        sendEdit();
    }
    else if (handleStepButton (b))
    {
    }
    else if (b == algorithmXButton.get() || b == algorithmYButton.get())
    {
        const int engine = b == algorithmXButton.get() ? 0 : 1;
        // A click on the display of the hidden engine just brings that engine into view; the menu
        // opens when the engine was already shown.
        if (engine == x)
        {
            if (engine == 0) showAlgorithmsXPopup(); else showAlgorithmsYPopup();
        }
        showEngine (engine);
    }
    else if (b == routingButton.get())
    {
        showRoutingPopup();
    }
    else if (b == dspXIndicatorButton.get() || b == dspYIndicatorButton.get())
    {
        const int engine = b == dspXIndicatorButton.get() ? 0 : 1;
        // As with the algorithm buttons, the first click on the hidden engine's indicator shows
        // that engine. A click switches the engine on or off when it was already shown.
        if (engine == x)
        {
            EE::toggleEngine (state, engine);
            sendEdit();
        }
        showEngine (engine);
    }
}

// Returns true when b is one of the four parameter step buttons, in which case the edit has been
// made and sent. False lets buttonClicked go on with its remaining tests.
bool QZ_parameters::handleStepButton (Button* b)
{
    // Slots count from 0, so the param8 buttons change slot 7 and the param4 buttons slot 3. A
    // slot that stays at -1 means that the button is none of the four.
    int slot = -1, step = 0;
    if (b == param8DownButton.get()) { slot = 7; step = -1; }
    else if (b == param8UpButton.get()) { slot = 7; step = 1; }
    else if (b == param4DownButton.get()) { slot = 3; step = -1; }
    else if (b == param4UpButton.get()) { slot = 3; step = 1; }
    if (slot < 0)
        return false;

    const int x = shownEngine();
    auto& slider = *parameterSliders[(size_t) slot];
    slider.setValue (slider.getValue() + step, dontSendNotification);   // the slider keeps it in its range
    // The value is read back because the slider may have clamped it. With a range of 0 to 100, a
    // plus step at 100 gives 100 again, and that number is what is written and sent.
    const int v = roundToInt (slider.getValue());
    selectedParameterSlider->setValue (v, dontSendNotification);
    auto state = editState();
    EditorEdits::parameter (state, x, slot, v);
    placeParameterSlider (slot);
    // both step pairs tell the pedal: a change only the screen knows would leave the two apart
    sendEdit();
    return true;
}

//------------------------------------------------------------------------------
void QZ_parameters::comboBoxChanged (ComboBox* box)
{
    using C = EditorEdits::Choice;
    const int e = shownEngine();
    // An id of 0 means that nothing is selected and gives -1 here, which is ignored. The first
    // item has id 1 and so stands for the value 0.
    const int v = box->getSelectedId() - 1;
    if (v < 0)
        return;
    auto state = editState();

    // These boxes change a setting through EditorEdits::choice. If which stays empty, the box is
    // either the list of a parameter slot or one that is not handled here.
    std::optional<C> which;
    if (box == tempoModeChoice.get()) which = C::tempoMode;
    else if (box == subdivisionChoice.get()) which = C::subdivision;
    else if (box == tempoUnitChoice.get()) which = C::tempoUnit;
    else if (box == tempoChangeChoice.get()) which = C::tempoChange;
    else if (box == dynamicsModeChoice.get()) which = C::dynamicsMode;
    else if (box == crossoverModeChoice.get()) which = C::crossoverMode;
    else if (box == routingChoice.get()) which = C::routing;
    else if (box == bypassTrailsChoice.get()) which = C::bypassTrails;
    else if (box == spilloverChoice.get()) which = C::spillover;
    else if (box == trailsXChoice.get()) which = C::trailsX;
    else if (box == trailsYChoice.get()) which = C::trailsY;

    if (which.has_value())
    {
        EditorEdits::choice (state, *which, e, v);
        // For a unit change the refresh runs before sendEdit, so a time index and value that
        // applyTimeAndTempo takes over are in place when onChange is called. A mode change needs
        // just the slider moved at this point, between the global position and the engine's own.
        if (*which == C::tempoMode)
            updateCoarseTimeSlider();
        else if (*which == C::tempoUnit)
            updateFromParameters();
        sendEdit();
    }
    else if (auto it = std::find_if (parameterChoices.begin(), parameterChoices.end(), [box] (auto& p) { return p.get() == box; });
             it != parameterChoices.end())
    {
        const int slot = (int) std::distance (parameterChoices.begin(), it);
        selectedParam[(size_t) e] = slot;
        // A list of 8 items gives the range 0 to 7, the same numbers as the item indices. jmax
        // keeps the upper end at 0 for an empty list.
        selectedParameterSlider->setRange (0.0, jmax (0, box->getNumItems() - 1), 1.0);
        selectedParameterSlider->setValue (v, dontSendNotification);
        EditorEdits::parameter (state, e, slot, v);
        selectSlotButtons();
        sendEdit();
    }
    else
    {
        return;   // the algorithm boxes are never shown: the popups choose algorithms
    }
    updateFromParameters();
    repaint();
}

//------------------------------------------------------------------------------
// Popups. The menus' callbacks hold a safe pointer: an editor deleted while a
// menu is open receives nothing.

void QZ_parameters::showRoutingPopup()
{
    routingMenu->showMenuAsync (PopupMenu::Options().withTargetComponent (routingButton.get()),
                                [safe = SafePointer<QZ_parameters> (this)] (int r) {
                                    if (safe != nullptr) safe->routingResult (r);
                                });
}

PopupMenu::Options QZ_parameters::algorithmMenuOptions (int engine) const
{
    // the engine's current algorithm is selected (highlighted), not only scrolled to
    const int item = (engine == 0 ? params.algoId_X : params.algoId_Y) + 1;
    // Item ids are algorithm ids plus 1, so algorithm 0 selects item 1.
    return PopupMenu::Options().withTargetComponent (engine == 0 ? algorithmXButton.get() : algorithmYButton.get())
        .withMinimumNumColumns (2)
        .withItemThatMustBeVisible (item)
        .withInitiallySelectedItem (item);
}

void QZ_parameters::showAlgorithmsXPopup()
{
    algorithmXMenu->showMenuAsync (algorithmMenuOptions (0),
                                   [safe = SafePointer<QZ_parameters> (this)] (int r) {
                                       if (safe != nullptr) safe->algorithmResult (0, r);
                                   });
}

void QZ_parameters::showAlgorithmsYPopup()
{
    algorithmYMenu->showMenuAsync (algorithmMenuOptions (1),
                                   [safe = SafePointer<QZ_parameters> (this)] (int r) {
                                       if (safe != nullptr) safe->algorithmResult (1, r);
                                   });
}

void QZ_parameters::showSwapPopup()
{
    swapMenu->showMenuAsync (PopupMenu::Options().withTargetComponent (moreButton.get()),
                             [safe = SafePointer<QZ_parameters> (this)] (int r) {
                                 if (safe != nullptr) safe->swapResult (r);
                             });
}

void QZ_parameters::showAssignRampPopup (int slot)
{
    const int engine = shownEngine();
    // The slot indexes parameterButtons further down, so it is first limited to 0 to 7.
    slot = jlimit (0, 7, slot);
    rampMenu->clear();
    // The entry reads "Remove ramp" when the engine's ramp already sits on this slot. A ramp on
    // another slot still gives "Assign ramp".
    const bool isRamp = (int) PR::get (params, PR::rampSlot (engine)) == slot;
    rampMenu->addItem (1, isRamp ? "Remove ramp" : "Assign ramp", true, false);
    rampMenu->showMenuAsync (PopupMenu::Options().withTargetComponent (parameterButtons[(size_t) slot].get()),
                             makeRampHandler (slot));
}

std::function<void (int)> QZ_parameters::makeRampHandler (int slot)
{
    // The engine and the slot are captured when the menu opens. If the panel shows the other
    // engine by the time the user chooses, the result still goes to the engine that was clicked.
    return [safe = SafePointer<QZ_parameters> (this), engine = shownEngine(), slot = jlimit (0, 7, slot)] (int r) {
        if (safe != nullptr)
            safe->rampResult (engine, slot, r);
    };
}

void QZ_parameters::routingResult (int itemId)
{
    auto state = editState();
    // The edit decides whether the item id means a change; on false nothing is refreshed or sent.
    if (! EditorEdits::routingResult (state, itemId))
        return;
    updateFromParameters();
    repaint();
    sendEdit();
}

void QZ_parameters::algorithmResult (int engine, int itemId)
{
    auto state = editState();
    if (! EditorEdits::algorithmResult (state, engine, itemId))
        return;
    // The engine whose algorithm was chosen becomes the shown one. This has to happen before the
    // refresh, because view is computed for the shown engine.
    showDspX = engine == 0;
    showDspY = engine != 0;
    updateFromParameters();
    resized();
    // the slider shows the engine's own time, never a fixed position that contradicts it
    updateCoarseTimeSlider();
    // Runs after the slider has been moved and renews the time text together with the stored time
    // value.
    updateTempoDisplay();
    // Item ids are one above the algorithm ids, so 42 and 43 belong to the algorithms 41 and 42.
    if (itemId == 42)
        showTip (*tipsButton, "Click for more info on Swell Reverb.");
    else if (itemId == 43)
        showTip (*tipsButton, "Click for more info on Infinity Reverb.");
    sendEdit();
}

void QZ_parameters::rampResult (int engine, int slot, int itemId)
{
    auto state = editState();
    if (! EditorEdits::rampResult (state, engine, slot, itemId))
        return;
    sendEdit();
    // A repaint is enough because paintOverChildren reads the ramp slot from the record; no
    // control shows it.
    repaint();
}

void QZ_parameters::swapResult (int itemId)
{
    auto state = editState();
    if (! EditorEdits::swapResult (state, itemId))
        return;
    // The swap leaves the shown side as it is, so a panel on DSP-X now displays the settings that
    // came from DSP-Y.
    updateFromParameters();
    showTip (*routingButton, "DSP-X and DSP-Y swapped.");
    sendEdit();
}

void QZ_parameters::showInfoAlert (const String& title, const String& text)
{
    // A hook takes over the whole job: it gets the title and the text, and no window is opened.
    if (infoAlertHook != nullptr)
    {
        infoAlertHook (title, text);
        return;
    }
#if JUCE_MODAL_LOOPS_PERMITTED
    infoTextEditor->setText (text, false);
    infoTextEditor->setSize (400, 10);
    // The width of 400 was set one line above so that the text is already wrapped when its height
    // is measured. The 20 extra pixels leave room around it.
    infoTextEditor->setSize (400, roundToInt (infoTextEditor->getTextHeight()) + 20);
    AlertWindow window (title, {}, MessageBoxIconType::NoIcon, nullptr);
    window.addCustomComponent (infoTextEditor.get());
    window.addButton ("OK", 0, KeyPress (KeyPress::escapeKey));
    MessageQueueWake::runModalLoop (window);
    // The window does not own the editor, which belongs to this panel and is used for the next
    // alert. It is taken out before window goes out of scope.
    window.removeCustomComponent (0);
#endif
}

//==============================================================================
// Showing the record

void QZ_parameters::updateFromParameters()
{
    EditorDisplay::Inputs in;
    in.params = &params;
    in.showDspX = showDspX;
    in.selectedParam = selectedParam;
    in.engineCoarsePosition = engineCoarsePosition;
    // A property that the tree does not have reads as 0.
    in.globalTidxMs = (int) sharedTree.getProperty (SharedParamsTree::GlobalTidxMs, 0);
    in.globalTidxBpm = (int) sharedTree.getProperty (SharedParamsTree::GlobalTidxBpm, 0);
    in.labelTable = parameterLabelTable;
    // The result is kept in view because resized, captions and paint read it later without
    // computing it again. Changing the record alone therefore leaves those parts as they were
    // until the next refresh.
    view = EditorDisplay::compute (in);
    applyView();
}

void QZ_parameters::applyView()
{
    applyHeader();
    applyThemes();
    applyParameterSlots();
    applyTimeAndTempo();
    applyEngagement();
    applyMixAndDynamics();
    applyCrossover();
    applyOptions();

    // 19
    repaint();
    // Layout comes last because it measures what the steps above have set: the texts of the
    // indicator buttons and captions, and whether the tempo label takes part in its row.
    resized();
}

void QZ_parameters::applyHeader()
{
    const auto& v = view;
    const auto& ex = v.engines[0];
    const auto& ey = v.engines[1];

    // 1..3: tab buttons and algorithm buttons
    setTextIfChanged (*dspXTabButton, showDspX ? "DSP-X" : "X >");
    setTextIfChanged (*dspYTabButton, showDspY ? "DSP-Y" : "Y >");
    const auto shownButton = schemeColour (panelTheme, Scheme::windowBackground);
    const auto hiddenButton = schemeColour (panelTheme, Scheme::highlightedFill).withMultipliedLightness (0.7f);
    algorithmXButton->setColour (TextButton::buttonColourId, showDspX ? shownButton : hiddenButton);
    algorithmYButton->setColour (TextButton::buttonColourId, showDspY ? shownButton : hiddenButton);
    dspXTabButton->setToggleState (showDspX, dontSendNotification);
    dspYTabButton->setToggleState (showDspY, dontSendNotification);

    // 4..6: algorithm choosers, long names, tab colours
    algorithmXChoice->setVisible (showDspX);
    algorithmYChoice->setVisible (showDspY);
    // The popups do the choosing, yet these boxes must be kept up to date because
    // paintOverChildren takes the displayed name from their selected index.
    algorithmXChoice->setSelectedId (ex.choiceItemId, dontSendNotification);
    algorithmYChoice->setSelectedId (ey.choiceItemId, dontSendNotification);
    algorithmNameLabelX->setText (ex.longName, dontSendNotification);
    algorithmNameLabelY->setText (ey.longName, dontSendNotification);
    dspXTabButton->setColour (TextButton::buttonOnColourId, ex.family);
    dspYTabButton->setColour (TextButton::buttonOnColourId, ey.family);

    // 7: the routing diagram's indicator buttons
    auto dimmed = [] (Colour c) { return c.withAlpha ((uint8) 0xB2).withMultipliedLightness (0.5f); };
    // The engine that is not shown keeps its family colour, but at an alpha of 0xB2 of 0xFF, about
    // 70 percent, and half the lightness.
    dspXIndicatorButton->setColour (TextButton::buttonOnColourId, showDspX ? ex.family : dimmed (ex.family));
    dspYIndicatorButton->setColour (TextButton::buttonOnColourId, showDspY ? ey.family : dimmed (ey.family));
    dspXIndicatorButton->setToggleState (ex.engineOn, dontSendNotification);
    dspYIndicatorButton->setToggleState (ey.engineOn, dontSendNotification);
    // The name is part of the button's text, so a new algorithm also changes the width that
    // resized gives the button.
    setTextIfChanged (*dspXIndicatorButton, "X: " + ex.longName);
    setTextIfChanged (*dspYIndicatorButton, "Y: " + ey.longName);

    // 8
    tipsButton->setVisible (v.tipsVisible);
}

void QZ_parameters::applyThemes()
{
    const auto& v = view;
    const auto& ex = v.engines[0];
    const auto& ey = v.engines[1];

    // 9: themes by the shown algorithm's family
    auto* theme = v.shownIsReverb ? &reverbTheme : &delayTheme;
    // The two engines may run algorithms of different families. The controls themed here belong to
    // the shown engine, so one theme fits them, while buttons that exist for both engines get
    // their own family colour below.
    auto* accent = v.shownIsReverb ? &reverbAccentTheme : &delayAccentTheme;
    selectedParameterSlider->setLookAndFeel (theme);
    for (int s = 0; s < 8; ++s)
    {
        parameterButtons[(size_t) s]->setLookAndFeel (theme);
        parameterChoices[(size_t) s]->setLookAndFeel (theme);
    }
    rampMenu->setLookAndFeel (theme);
    for (Component* c : std::initializer_list<Component*> { coarseTimeSlider.get(), tempoModeChoice.get(), subdivisionChoice.get(),
                                                           tempoUnitChoice.get(), tempoChangeChoice.get(), dynamicsModeChoice.get(),
                                                           attackSlider.get(), releaseSlider.get(), thresholdSlider.get(),
                                                           intensitySlider.get() })
        c->setLookAndFeel (theme);
    wetSlider->setLookAndFeel (accent);
    drySlider->setLookAndFeel (accent);

    // 10
    engageXButton->setColour (TextButton::buttonOnColourId, ex.family);
    dynamicsXButton->setColour (TextButton::buttonOnColourId, ex.family);
    engageYButton->setColour (TextButton::buttonOnColourId, ey.family);
    dynamicsYButton->setColour (TextButton::buttonOnColourId, ey.family);
}

void QZ_parameters::applyParameterSlots()
{
    const auto& v = view;

    // 11: the eight parameter slots
    for (int s = 0; s < 8; ++s)
    {
        const auto& slot = v.slots[(size_t) s];
        auto& button = *parameterButtons[(size_t) s];
        auto& slider = *parameterSliders[(size_t) s];
        auto& choice = *parameterChoices[(size_t) s];

        button.setToggleState (slot.selected, dontSendNotification);
        setTextIfChanged (button, slot.label);
        // The range comes before the value, which is set further down; otherwise a value above the
        // previous maximum would be clamped.
        setRangeIfChanged (slider, slot.maxValue);

        // The text function is exchanged just when the kind of text changes. updateText is needed
        // then, because setting an unchanged value does not renew the slider's text.
        if (shownSlotTexts[(size_t) s] != slot.text)
        {
            shownSlotTexts[(size_t) s] = slot.text;
            switch (slot.text)
            {
                case EditorDisplay::SlotText::tremSpeed:  slider.textFromValueFunction = scalings.scaleTextFromValue_TremSpeed; break;
                case EditorDisplay::SlotText::lrSlapback: slider.textFromValueFunction = scalings.scaleTextFromValue_LRSlapback; break;
                case EditorDisplay::SlotText::plain:      slider.textFromValueFunction = nullptr; break;
            }
            slider.updateText();
        }

        // Lists are compared by address. The box is refilled when the slot points to another list
        // than last time and stays empty when it has none, so an ordinary refresh leaves the items
        // alone.
        if (shownLists[(size_t) s] != slot.list)
        {
            shownLists[(size_t) s] = slot.list;
            choice.clear (dontSendNotification);
            if (slot.list != nullptr)
                choice.addItemList (*slot.list, 1);
        }

        // The value is set before the slider is placed, because placeParameterSlider derives the
        // bounds from it.
        slider.setValue (slot.value, dontSendNotification);
        placeParameterSlider (s);
        if (slot.choiceIndex < 0)
            choice.setSelectedId (0, dontSendNotification);
        else
            choice.setSelectedItemIndex (slot.choiceIndex, dontSendNotification);

        // Slider and list share a cell, so these two opposite conditions leave one of them
        // visible.
        slider.setVisible (! slot.showsList);
        choice.setVisible (slot.showsList);
    }
    // Runs after the loop, when the selected slot's slider already has its new range and value.
    // Reading them back from that slider gives the large slider the value after clamping.
    setRangeIfChanged (*selectedParameterSlider, parameterSliders[(size_t) v.selectedSlot]->getMaximum());
    selectedParameterSlider->setValue (parameterSliders[(size_t) v.selectedSlot]->getValue(), dontSendNotification);
}

void QZ_parameters::applyTimeAndTempo()
{
    const auto& v = view;
    const int e = v.shown;

    // 12: tempo and time
    const auto& t = v.time;
    globalTempoLabel->setText (t.globalText, dontSendNotification);
    globalTempoLabel->setVisible (t.hasDelayTime);
    delayTimeCaption->setText (t.caption, dontSendNotification);
    selectIndex (*subdivisionChoice, t.subdivisionIndex);
    selectIndex (*tempoUnitChoice, t.unitIndex);

    // The range goes first here too, since the value set below may lie above the previous maximum.
    setRangeIfChanged (*coarseTimeSlider, t.coarseMax);
    if (shownCoarseText != (t.coarseShowsBpm ? 1 : 0))
    {
        shownCoarseText = t.coarseShowsBpm ? 1 : 0;
        coarseTimeSlider->textFromValueFunction = t.coarseShowsBpm ? scalings.scaleTextFromValue_ShowBPMLUT
                                                                   : scalings.scaleTextFromValue_ShowMsLUT;
        coarseTimeSlider->valueFromTextFunction = nullptr;
    }
    // When the view asks for it, the time index and value of the shown engine are taken over. This
    // must precede updateTempoDisplay, which reads the stored time value to make the label's text.
    if (t.writesTimeRefs)
    {
        timeRefs[(size_t) e].timeIndex = t.timeIndex;
        timeRefs[(size_t) e].timeValue = t.timeValue;
    }
    coarseTimeSlider->setValue (t.coarseValue, dontSendNotification);
    updateTempoDisplay();
    coarseTimeSlider->setTextValueSuffix (t.suffix);
    selectIndex (*tempoChangeChoice, t.changeIndex);
    selectIndex (*tempoModeChoice, t.modeIndex);
    // With an algorithm that has no delay time the four tempo boxes stay visible but cannot be
    // used. captions greys their headings by the same flag.
    for (auto* box : { subdivisionChoice.get(), tempoUnitChoice.get(), tempoChangeChoice.get(), tempoModeChoice.get() })
        box->setEnabled (t.hasDelayTime);
}

void QZ_parameters::applyEngagement()
{
    const auto& v = view;
    const auto& ex = v.engines[0];
    const auto& ey = v.engines[1];

    // 13, 14
    engageXButton->setToggleState (ex.engineOn, dontSendNotification);
    engageYButton->setToggleState (ey.engineOn, dontSendNotification);
    for (auto& badge : dspBadgeLabels)
        badge->setText (v.badge, dontSendNotification);
}

void QZ_parameters::applyMixAndDynamics()
{
    const auto& v = view;
    const int e = v.shown;
    const auto& ex = v.engines[0];
    const auto& ey = v.engines[1];

    // 15: mix and dynamics of the shown engine
    wetSlider->setValue (v.wet, dontSendNotification);
    drySlider->setValue (v.dry, dontSendNotification);
    selectIndex (*dynamicsModeChoice, v.dynamicsModeIndex);
    attackSlider->setValue (v.attack, dontSendNotification);
    thresholdSlider->setValue (v.threshold, dontSendNotification);
    releaseSlider->setValue (v.release, dontSendNotification);
    intensitySlider->setValue (v.intensity, dontSendNotification);

    // 16
    dynamicsXButton->setToggleState (ex.dynamicsOn, dontSendNotification);
    dynamicsYButton->setToggleState (ey.dynamicsOn, dontSendNotification);
    dynamicsOnXButton->setToggleState (ex.dynamicsOn, dontSendNotification);
    dynamicsOnYButton->setToggleState (ey.dynamicsOn, dontSendNotification);
    setTextIfChanged (*dynamicsOnXButton, ex.dynamicsOn ? "On" : "Off");
    setTextIfChanged (*dynamicsOnYButton, ey.dynamicsOn ? "On" : "Off");
    dynamicsOnXButton->setColour (TextButton::buttonOnColourId, ex.family);
    dynamicsOnYButton->setColour (TextButton::buttonOnColourId, ey.family);
    // resized places just the shown engine's button beside the Dynamics caption, so the other
    // engine's button is hidden.
    dynamicsOnXButton->setVisible (showDspX);
    dynamicsOnYButton->setVisible (showDspY);
    const bool dynamicsOn = v.engines[(size_t) e].dynamicsOn;
    for (Component* c : std::initializer_list<Component*> { dynamicsModeChoice.get(), attackSlider.get(), releaseSlider.get(),
                                                           thresholdSlider.get(), intensitySlider.get() })
        c->setEnabled (dynamicsOn);
}

void QZ_parameters::applyCrossover()
{
    const auto& v = view;

    // 17: crossover
    selectIndex (*crossoverModeChoice, v.crossoverModeIndex);
    crossoverFrequencySlider->setValue (v.crossoverFrequency, dontSendNotification);
    crossoverIconButton1->setToggleState (v.crossoverOn, dontSendNotification);
    crossoverIconButton2->setToggleState (v.crossoverOn, dontSendNotification);
    crossoverOnButton->setToggleState (v.crossoverOn, dontSendNotification);
    // The first icon sits beside the DSP-X engage button and the second beside that of DSP-Y. Mode
    // 0 is lowpass on X and highpass on Y, so the first icon then shows the lowpass; another mode
    // exchanges the two.
    setTextIfChanged (*crossoverIconButton1, v.crossoverModeIndex == 0 ? fontaudio::FilterLowpass : fontaudio::FilterHighpass);
    setTextIfChanged (*crossoverIconButton2, v.crossoverModeIndex == 0 ? fontaudio::FilterHighpass : fontaudio::FilterLowpass);
    setTextIfChanged (*crossoverOnButton, v.crossoverOn ? "On" : "Off");
    crossoverModeChoice->setEnabled (v.crossoverOn);
    crossoverFrequencySlider->setEnabled (v.crossoverOn);
}

void QZ_parameters::applyOptions()
{
    const auto& v = view;

    // 18: options
    selectIndex (*routingChoice, v.routingIndex);
    selectIndex (*bypassTrailsChoice, v.bypassTrailsIndex);
    selectIndex (*spilloverChoice, v.spilloverIndex);
    selectIndex (*trailsXChoice, v.trailsXIndex);
    selectIndex (*trailsYChoice, v.trailsYIndex);
    // The trim and pad sliders have no text box, so the labels beside them carry the level as text
    // while the sliders hold the bare number.
    volumeTrimSlider->setValue (v.volumeTrimCode, dontSendNotification);
    volumeTrimLabel->setText (v.volumeTrimText, dontSendNotification);
    inputPadSlider->setValue (v.inputPad, dontSendNotification);
    inputPadLabel->setText (v.inputPadText, dontSendNotification);
}

// The bounds depend on the layout cell, the slot and the rounded value. A change of the value or
// of the layout therefore calls for another placement, which the handlers and placeControls see
// to.
void QZ_parameters::placeParameterSlider (int slot)
{
    auto& slider = *parameterSliders[(size_t) slot];
    slider.setBounds (EL::parameterSliderBounds (layoutRects[(size_t) EL::parameterControlEntry (slot)], slot,
                                                 roundToInt (slider.getValue())));
}

//==============================================================================
// Tempo display

void QZ_parameters::setCoarseTimeSlider (bool useGiven, uint16_t givenPosition)
{
    const int e = shownEngine();
    const bool synced = PR::get (params, PR::tempoMode (e)) != 0;
    const int global = synced ? (int) sharedTree.getProperty (SharedParamsTree::GlobalTcoarse, 0) : 0;

    // Without a delay time the slider does not show a tempo position, so it is left where it is.
    if (! AlgorithmCatalogue::usesDelayTime (e == 0 ? params.algoId_X : params.algoId_Y))
        return;

    // A given position comes first, then the tree's global position for a synced engine, then the
    // engine's own time index. A free engine with time index 40 is thus shown at 40, whatever the
    // global position is.
    const int position = useGiven ? (int) givenPosition : (synced ? global : timeRefs[(size_t) e].timeIndex);
    coarseTimeSlider->setValue (position, dontSendNotification);
}

void QZ_parameters::updateCoarseTimeSlider()
{
    setCoarseTimeSlider (false, 0);
}

void QZ_parameters::updateTempoDisplay()
{
    const int e = shownEngine();
    const int id = e == 0 ? params.algoId_X : params.algoId_Y;
    // This is a reference to the stored value, not a copy. tempoDisplay gets the current value and
    // returns the one to keep, which is written back below together with the new text.
    auto& timeValue = timeRefs[(size_t) e].timeValue;

    const auto shown = EditorDisplay::tempoDisplay (AlgorithmCatalogue::usesDelayTime (id),
                                                    PR::get (params, PR::tempoUnit (e)) != 0,
                                                    PR::get (params, PR::tempoMode (e)) != 0,
                                                    PR::getReverbTime (params, e), timeValue,
                                                    (int) sharedTree.getProperty (SharedParamsTree::GlobalTidxMs, 0),
                                                    (int) sharedTree.getProperty (SharedParamsTree::GlobalTidxBpm, 0));
    timeValue = shown.timeValue;
    timeValueLabel->setText (shown.text, dontSendNotification);
}

int QZ_parameters::getTextButtonWidth (Label& label)
{
    // The text width is rounded up and given 18 pixels of padding: a text 61.2 pixels wide needs
    // 62 + 18 = 80.
    return (int) std::ceil (textWidth (label.getFont(), label.getText())) + 18;
}

//==============================================================================
// Layout

void QZ_parameters::computeLayout()
{
    layoutRects = EL::compute (getWidth(), getHeight());
}

void QZ_parameters::resized()
{
    computeLayout();
    const auto& r = layoutRects;

    // fit the indicator buttons to their text at their height, but leave the
    // menu and tips buttons at the header's ends their room: a longer name is
    // set smaller (see the theme's icon-line font)
    const int indicatorRoom = EL::indicatorRoom (getWidth());
    for (auto* b : { dspXIndicatorButton.get(), dspYIndicatorButton.get() })
    {
        // A button has no height before the first layout; 28 is then assumed, the height that the
        // rows below give it.
        const int h = b->getHeight() > 0 ? b->getHeight() : 28;
        const auto font = b->getLookAndFeel().getTextButtonFont (*b, h);
        // A text 80.4 pixels wide in a button 28 high gives 81 + 28 = 109 pixels, or less where
        // the room is smaller. The rows below read this width back, so it has to be set before
        // them.
        b->setSize (jmin (indicatorRoom, (int) std::ceil (textWidth (font, b->getButtonText())) + h), b->getHeight());
    }

    // the top bar and the heading rows
    using J = FlexBox::JustifyContent;
    layOutRow (r[EL::topBarRight], J::flexStart, { { dspXIndicatorButton.get(), (float) dspXIndicatorButton->getWidth(), 28.0f, 5.0f } });
    layOutRow (r[EL::topBarLeft], J::flexEnd, { { dspYIndicatorButton.get(), (float) dspYIndicatorButton->getWidth(), 28.0f, 5.0f } });
    layOutRow (r[EL::topBar], J::flexEnd, { { moreButton.get(), 30.0f, 28.0f, 5.0f } });
    layOutRow (r[EL::topBar], J::flexStart, { { tipsButton.get(), 30.0f, 28.0f, 5.0f } });

    // a caption is at most as high as its heading row, so it stays off the row below
    auto captionItem = [this] (Label& l) { return FlexEntry { &l, (float) getTextButtonWidth (l), 20.0f, 0.0f }; };
    layOutRow (r[EL::crossoverHeading], J::center, { captionItem (*crossoverCaption), { crossoverOnButton.get(), 40.0f, 20.0f, 0.0f } });
    layOutRow (r[EL::parameterHeading], J::center, { captionItem (*parameterCaption) });
    // The tempo label is hidden when there is no delay time. Leaving it out of the row centres the
    // caption on its own.
    if (view.time.hasDelayTime)
        layOutRow (r[EL::delayTimeHeading], J::center,
                   { captionItem (*delayTimeCaption), { globalTempoLabel.get(), (float) getTextButtonWidth (*globalTempoLabel), 18.0f, 5.0f } });
    else
        layOutRow (r[EL::delayTimeHeading], J::center, { captionItem (*delayTimeCaption) });

    const auto timeRow = r[EL::timeRow];
    // The slider gets 67 percent of the row's width and the time label 33 percent, which is 201
    // and 99 pixels for a row of 300.
    layOutRow (timeRow, J::center, { { coarseTimeSlider.get(), 0.67f * timeRow.getWidth(), jmax (0.0f, timeRow.getHeight()), 0.0f },
                                     { timeValueLabel.get(), 0.33f * timeRow.getWidth(), timeRow.getHeight(), 0.0f } });
    layOutRow (r[EL::dynamicsHeading], J::center,
               { captionItem (*dynamicsCaption), { showDspX ? dynamicsOnXButton.get() : dynamicsOnYButton.get(), 40.0f, 20.0f, 0.0f } });
    layOutRow (r[EL::dryHeading], J::center, { captionItem (*dryCaption) });
    layOutRow (r[EL::wetHeading], J::center, { captionItem (*wetCaption) });

    placeControls();
}

void QZ_parameters::placeControls()
{
    const auto& r = layoutRects;
    auto place = [&r] (Component& c, int entry, float dx, float dy) { c.setBounds (EL::inset (r[(size_t) entry], dx, dy)); };

    place (*selectedParameterSlider, EL::selectedParameterRow, 10.0f, 0.0f);
    for (int s = 0; s < 8; ++s)
    {
        auto& button = *parameterButtons[(size_t) s];
        place (button, EL::parameterButtonEntry (s), 10.0f, 0.0f);
        // the ramp marker is drawn over the button's left end: its text keeps clear of it
        const auto marker = EL::rampMarker (r[(size_t) EL::parameterButtonEntry (s)]);
        // The marker's right end is in panel coordinates, so the button's x is subtracted to get a
        // distance inside the button. With the marker ending at 40.3 and the button at x 12, 41 -
        // 12 + 2 = 31 pixels are kept free. The button must have its bounds before this is worked
        // out.
        const int reserved = marker.isEmpty() ? 0 : (int) std::ceil (marker.getRight()) - button.getX() + 2;
        button.getProperties().set (textReservedLeftProperty, jmax (0, reserved));
        placeParameterSlider (s);
        parameterChoices[(size_t) s]->setBounds (EL::parameterChoiceBounds (r[(size_t) EL::parameterControlEntry (s)], s));
    }
    // the slot names read as one column: one text size for all of them
    std::vector<TextButton*> names;
    for (auto& b : parameterButtons)
        names.push_back (b.get());
    // Comes after the loop so that the eight buttons already have their new bounds and the room
    // reserved for the marker.
    QZ_theme::giveOneTextSize (names);

    place (*timeUpButton, EL::timeUpCell, 0.0f, 10.0f);
    place (*timeDownButton, EL::timeDownCell, 0.0f, 10.0f);
    place (*algorithmXButton, EL::algorithmXCell, 0.0f, 10.0f);
    place (*algorithmYButton, EL::algorithmYCell, 0.0f, 10.0f);

    place (*drySlider, EL::dryCell, 5.0f, 5.0f);
    place (*wetSlider, EL::wetCell, 5.0f, 5.0f);
    place (*subdivisionChoice, EL::subdivisionCell, 5.0f, 5.0f);
    place (*tempoUnitChoice, EL::tempoUnitCell, 5.0f, 5.0f);
    place (*tempoModeChoice, EL::tempoModeCell, 5.0f, 5.0f);
    place (*tempoChangeChoice, EL::tempoChangeCell, 5.0f, 5.0f);
    place (*routingChoice, EL::routingChoiceCell, 5.0f, 5.0f);

    place (*attackSlider, EL::attackCell, 0.0f, 5.0f);
    place (*releaseSlider, EL::releaseCell, 0.0f, 5.0f);
    place (*thresholdSlider, EL::thresholdCell, 0.0f, 5.0f);
    place (*intensitySlider, EL::intensityCell, 0.0f, 5.0f);
    place (*param4UpButton, EL::param4UpCell, 0.0f, 5.0f);
    place (*param4DownButton, EL::param4DownCell, 0.0f, 5.0f);
    place (*param8UpButton, EL::param8UpCell, 0.0f, 5.0f);
    place (*param8DownButton, EL::param8DownCell, 0.0f, 5.0f);
    place (*dynamicsModeChoice, EL::dynamicsModeCell, 0.0f, 5.0f);

    place (*crossoverFrequencySlider, EL::crossoverFrequencyCell, 10.0f, 5.0f);
    place (*crossoverModeChoice, EL::crossoverModeCell, 10.0f, 5.0f);
    place (*bypassTrailsChoice, EL::bypassTrailsCell, 10.0f, 5.0f);
    place (*spilloverChoice, EL::spilloverCell, 10.0f, 5.0f);
    place (*trailsXChoice, EL::trailsXCell, 10.0f, 5.0f);
    place (*trailsYChoice, EL::trailsYCell, 10.0f, 5.0f);
    place (*inputPadSlider, EL::inputPadCell, 10.0f, 5.0f);
    // the level labels keep their 10-pixel margins where the cell has room for "-9 dB"
    for (auto [label, entry] : { std::pair { volumeTrimLabel.get(), EL::volumeTrimLabelCell }, std::pair { inputPadLabel.get(), EL::inputPadLabelCell } })
    {
        // The margin shrinks so that 46 pixels remain for the text: a cell 60 wide gets (60 - 46)
        // / 2 = 7 on each side. A cell of 80 would give 17 and is held at 10, and a very narrow
        // one keeps 2.
        const auto cell = r[(size_t) entry].toNearestInt().toFloat();
        label->setBounds (EL::inset (cell, jlimit (2.0f, 10.0f, (cell.getWidth() - 46.0f) / 2.0f), 5.0f));
    }

    // the trim slider turned half a circle about its cell's centre: more level to the right
    place (*volumeTrimSlider, EL::volumeTrimCell, 10.0f, 5.0f);
    // getBounds does not include the transform, so this is the centre of the placed slider even
    // when it is already turned. The turn is worked out again at each layout because it depends on
    // where the centre lies.
    const auto centre = volumeTrimSlider->getBounds().toFloat().getCentre();
    const auto halfTurn = AffineTransform::rotation (MathConstants<float>::pi, centre.x, centre.y);
    if (volumeTrimSlider->getTransform() != halfTurn)
        volumeTrimSlider->setTransform (halfTurn);

    place (*routingButton, EL::routingCell, 15.0f, 10.0f);
    place (*engageXButton, EL::engageXCell, 0.0f, 0.0f);
    place (*engageYButton, EL::engageYCell, 0.0f, 0.0f);

    // The dynamics and crossover buttons are positioned from the bounds of the engage buttons,
    // which therefore have to be placed first.
    const auto besideX = EL::besideEngage (engageXButton->getBounds());
    dynamicsXButton->setBounds (besideX.dynamics);
    crossoverIconButton1->setBounds (besideX.crossover);
    const auto besideY = EL::besideEngage (engageYButton->getBounds());
    dynamicsYButton->setBounds (besideY.dynamics);
    crossoverIconButton2->setBounds (besideY.crossover);
}

//==============================================================================
// Painting

void QZ_parameters::paint (Graphics& g)
{
    // The rectangles are computed for the current size before anything is drawn. paintOverChildren
    // runs later in the same repaint, after the children, and reuses them.
    computeLayout();
    const auto& r = layoutRects;

    // frame and header band
    g.setColour (schemeColour (paletteTheme, Scheme::widgetBackground));
    g.drawRoundedRectangle (3.0f, 3.0f, (float) getWidth() - 6.0f, (float) getHeight(), 12.0f, 3.0f);
    g.setColour (schemeColour (panelTheme, Scheme::highlightedFill).withMultipliedLightness (0.7f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), 48.0f, 6.0f);

    paintRoutingDiagram (g, r[EL::routingDiagram], view.routingIndex);
    paintCaptions (g);
    paintAlgorithmTab (g);
}

std::vector<QZ_parameters::Caption> QZ_parameters::captions() const
{
    const auto& r = layoutRects;   // as the last layout or paint computed it
    std::vector<Caption> list;
    // The inset is taken off both sides: a cell of 100 pixels with an inset of 10 leaves 80. A
    // caption that is not enabled stays in the list and is drawn in grey by paintCaptions.
    auto add = [&list] (const char* s, Rectangle<float> cell, float inset, const Font& font, Justification j, bool enabled) {
        list.push_back ({ s, Rectangle<float> (cell.getX() + inset, cell.getY(), jmax (0.0f, cell.getWidth() - 2.0f * inset), cell.getHeight()),
                          font, j, enabled });
    };

    const auto boldFont = textFace (bold, 18.0f);
    add ("Volume Trim", r[EL::volumeTrimCaption], 10.0f, boldFont, Justification::centred, true);
    // the right column's remainder below the dynamics: empty at every size of the editor
    add ("Volume", r[EL::rightColumnRest], 10.0f, boldFont, Justification::centred, true);
    add ("XY Routing", r[EL::routingCaption], 10.0f, boldFont, Justification::centred, true);
    add ("Input Pad", r[EL::inputPadCaption], 10.0f, boldFont, Justification::centred, true);

    const auto mediumFont = textFace (medium, 18.0f);
    // These captions follow the same flag by which applyMixAndDynamics enables the controls below
    // them, so text and controls are greyed together.
    const bool dynamicsOn = view.engines[(size_t) view.shown].dynamicsOn;
    add ("Attack", r[EL::attackCaption], 5.0f, mediumFont, Justification::topLeft, dynamicsOn);
    add ("Release", r[EL::releaseCaption], 5.0f, mediumFont, Justification::topLeft, dynamicsOn);
    add ("Threshold", r[EL::thresholdCaption], 5.0f, mediumFont, Justification::topLeft, dynamicsOn);
    add ("Intensity", r[EL::intensityCaption], 5.0f, mediumFont, Justification::topLeft, dynamicsOn);

    add ("Bypass Trails", r[EL::bypassTrailsCaption], 5.0f, mediumFont, Justification::topLeft, true);
    add ("Spillover", r[EL::spilloverCaption], 5.0f, mediumFont, Justification::topLeft, true);
    add ("DSP-X Trails", r[EL::trailsXCaption], 5.0f, mediumFont, Justification::topLeft, true);
    add ("DSP-Y Trails", r[EL::trailsYCaption], 5.0f, mediumFont, Justification::topLeft, true);

    add ("Cutoff Frequency", r[EL::cutoffCaption], 5.0f, mediumFont, Justification::topLeft, view.crossoverOn);

    const bool tempo = view.time.hasDelayTime;
    add ("Unit", r[EL::unitCaption], 10.0f, mediumFont, Justification::topLeft, tempo);
    add ("Change", r[EL::changeCaption], 10.0f, mediumFont, Justification::topLeft, tempo);
    add ("Mode", r[EL::modeCaption], 10.0f, mediumFont, Justification::topLeft, tempo);
    add ("Subdivision", r[EL::subdivisionCaption], 10.0f, mediumFont, Justification::topLeft, tempo);

    // a caption wider than its cell is set smaller rather than cut
    for (auto& c : list)
        c.font = TextFit::toWidth (c.font, c.text, c.area.getWidth());
    return list;
}

void QZ_parameters::paintCaptions (Graphics& g)
{
    const auto text = schemeColour (paletteTheme, Scheme::defaultText);
    for (const auto& c : captions())
    {
        g.setFont (c.font);
        g.setColour (c.enabled ? text : disabledCaptionColour);
        g.drawText (c.text, c.area, c.justification, true);
    }
}

void QZ_parameters::paintAlgorithmTab (Graphics& g)
{
    const auto cell = layoutRects[showDspX ? EL::algorithmXCell : EL::algorithmYCell];
    if (cell.isEmpty())
        return;

    g.setColour (schemeColour (paletteTheme2, Scheme::windowBackground));
    Path tab;
    // The four flags round the two upper corners and leave the lower ones square.
    tab.addRoundedRectangle (cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), 6.0f, 6.0f, true, true, false, false);
    g.fillPath (tab);
    // A second shape, 5 pixels wider on each side, is laid over the tab. Its height is the cell's
    // less 9 but at most 40: a cell of 60 gives 40 and a cell of 40 gives 31.
    g.fillRoundedRectangle (cell.getX() - 5.0f, cell.getY() + 5.0f, cell.getWidth() + 10.0f,
                            jmin (jmax (cell.getHeight() - 9.0f, 0.0f), 40.0f), 6.0f);
}

void QZ_parameters::paintRoutingDiagram (Graphics& g, Rectangle<float> cell, int routing)
{
    // Routing is 0 for series, 1 for parallel and 2 for dual mono; for another value no diagram is
    // drawn.
    if (routing < 0 || routing > 2)
        return;

    // Unit u spans the cell's width less 10 on each side in 29 parts. The two
    // rows run through the engage buttons of DSP-X (top) and DSP-Y (bottom),
    // which sit centred at 14.5 u with the dynamics button 100 pixels to the
    // left of that centre and the crossover button ending 90 to the right of
    // it. The split points lie in the gap on the left, the mixing points in the
    // gap on the right; the channel labels in 10-pixel cells at the cell's ends.
    const float u = jmax (cell.getWidth() - 20.0f, 0.0f) / 29.0f;
    // For a cell 600 wide at x 0, u is 20, xl is 10, xr is 590 and the centre is 310. The split
    // then lies at (12 + 210) / 2 = 111 and the mix at (400 + 588) / 2 = 494. In a cell of 150 the
    // buttons reach past the lines, and the limits put the split on the line's start and the mix
    // on its end.
    const float xl = cell.getX() + 10.0f;
    const float xr = xl + 29.0f * u;
    const float centre = xl + 10.0f + 14.5f * u;
    const float lineStart = xl + 2.0f, lineEnd = xr - 2.0f;
    const float split = (lineStart + jmax (lineStart, centre - 100.0f)) * 0.5f;
    const float mix = (jmin (lineEnd, centre + 90.0f) + lineEnd) * 0.5f;
    const float yX = cell.getY() + 24.0f;
    const float yY = cell.getY() + 93.0f;
    const float yM = (yX + yY) * 0.5f;
    const auto ink = schemeColour (paletteTheme, Scheme::defaultText);
    const PathStrokeType stroke (2.0f);

    // a path through points with rounded corners: each corner a cubic whose
    // two control points lie on the corner itself
    auto polyline = [] (std::initializer_list<Point<float>> points) {
        constexpr float radius = 6.0f;
        const std::vector<Point<float>> pts (points);
        Path p;
        p.startNewSubPath (pts.front());
        // The loop covers the inner points, so a path of two points has no corners and becomes a
        // straight line.
        for (size_t i = 1; i + 1 < pts.size(); ++i)
        {
            const auto corner = pts[i], in = pts[i - 1], out = pts[i + 1];
            const float din = in.getDistanceFrom (corner), dout = out.getDistanceFrom (corner);
            // The curve starts 6 pixels before the corner, or halfway along the segment when that
            // is shorter. Two corners 8 pixels apart thus get 4 pixels each and their curves do
            // not overlap. Points that coincide would lead to a division by zero, so the corner
            // itself is used for them.
            const auto a = din > 0.0f ? corner + (in - corner) * (jmin (radius, din * 0.5f) / din) : corner;
            const auto b = dout > 0.0f ? corner + (out - corner) * (jmin (radius, dout * 0.5f) / dout) : corner;
            p.lineTo (a);
            p.cubicTo (corner, corner, b);
        }
        p.lineTo (pts.back());
        return p;
    };

    auto labels = [&] (std::initializer_list<const char*> texts, std::initializer_list<Rectangle<float>> cells) {
        g.setColour (ink);
        g.setFont (textFace (regular, 14.0f));
        // Texts and cells are matched by position, so there must be at least as many cells as
        // texts.
        auto c = cells.begin();
        for (auto* t : texts)
            g.drawText (t, *c++, Justification::centred, false);
    };
    auto labelCell = [&] (bool rightEnd, float y) {
        // The cell is 10 pixels wide and lies outside the lines, left of xl or from xr onwards,
        // with y at half its height.
        return Rectangle<float> (rightEnd ? xr : xl - 10.0f, y - 8.0f, 10.0f, 16.0f);
    };

    g.setColour (ink);
    if (routing == 0)
    {
        // series: in at the top left, through DSP-X, back along the middle, through DSP-Y, out at the bottom right
        g.strokePath (polyline ({ { lineStart, yX }, { mix, yX }, { mix, yM }, { split, yM } }), stroke);
        // This path begins where the first one ends, at the split point on the middle line, and
        // goes down from there to the row of DSP-Y.
        g.strokePath (polyline ({ { split, yM }, { split, yY }, { lineEnd, yY } }), stroke);

        // the stereo pair enters together and leaves together
        labels ({ "L", "R", "L", "R" },
                { labelCell (false, yX - 8.0f), labelCell (false, yX + 8.0f), labelCell (true, yY - 8.0f), labelCell (true, yY + 8.0f) });
        // Series has no split dots and no mixing points, so it leaves before the code that draws
        // them for the other two routings.
        return;
    }

    // parallel and dual mono: one row per engine
    g.strokePath (polyline ({ { lineStart, yX }, { lineEnd, yX } }), stroke);
    g.strokePath (polyline ({ { lineStart, yY }, { lineEnd, yY } }), stroke);
    if (routing == 1)
    {
        // both inputs feed both engines; their outputs are summed
        g.strokePath (polyline ({ { split, yX }, { split, yY } }), stroke);
        g.strokePath (polyline ({ { mix, yX }, { mix, yY } }), stroke);
    }

    for (float y : { yX, yY })
    {
        // Parallel and dual mono both get the small split dots and the larger mixing circles. What
        // tells them apart is the vertical lines above, drawn for parallel, and the channel
        // labels.
        g.fillEllipse (split - 2.5f, y - 2.5f, 5.0f, 5.0f);
        g.fillEllipse (mix - 5.5f, y - 5.5f, 11.0f, 11.0f);
    }
    g.setColour (schemeColour (paletteTheme, Scheme::highlightedText));
    g.setFont (textFace (bold, 12.0f));
    for (float y : { yX, yY })
        g.drawText ("+", Rectangle<float> (mix - 6.0f, y - 8.0f, 12.0f, 14.0f), Justification::centredBottom, false);

    if (routing == 1)
        labels ({ "L", "R", "L", "R" }, { labelCell (false, yX), labelCell (false, yY), labelCell (true, yX), labelCell (true, yY) });
    else
        // dual mono: the right input feeds DSP-Y, the left one DSP-X; each stays on its side
        labels ({ "R", "L", "L", "R" }, { labelCell (false, yY), labelCell (false, yX), labelCell (true, yX), labelCell (true, yY) });
}

void QZ_parameters::paintOverChildren (Graphics& g)
{
    const auto& r = layoutRects;

    // the auto-ramp marker of the shown engine, read from the record at every
    // repaint: a popup or the pedal may have moved it since the last refresh
    const int ramp = (int) PR::get (params, PR::rampSlot (shownEngine()));
    // The range test protects the index into the slot rectangles; a record without a ramp, or with
    // a slot outside 0 to 7, gets no marker.
    if (ramp != (int) PR::noRampSlot && ramp >= 0 && ramp < 8)
    {
        const auto square = EL::rampMarker (*paramSlotRects[(size_t) ramp]);
        // findColour asks the button, which uses the theme of the shown algorithm's family, so the
        // marker changes colour along with the slot buttons.
        g.setColour (parameterButtons[0]->findColour (TextButton::buttonOnColourId).withMultipliedLightness (0.7f));
        g.fillRoundedRectangle (square, 5.0f);
        g.setColour (Colour (0xffefe9db).withMultipliedLightness (0.95f));
        g.drawLine (square.getX(), square.getBottom(), square.getRight(), square.getY(), 2.0f);
    }

    const auto lit = schemeColour (paletteTheme2, Scheme::defaultText);
    const auto dim = schemeColour (paletteTheme2, Scheme::widgetBackground);

    // the routing symbol
    g.setFont (textFace (medium, 18.0f));
    g.setColour (dim);
    g.drawText (ValueLabelLists::entry (lists.routingLcdSymbols, view.routingIndex), r[EL::routingCell], Justification::centred, false);

    // the algorithm names on the display of each engine; a name wider than
    // its display (a narrow editor) is set smaller rather than cut
    auto display = [&] (Rectangle<float> cell, ComboBox& chooser, bool shown) {
        // The strip is the lowest 44 pixels of the cell: a cell 60 high loses 16 at the top, and
        // one lower than 44 is used whole.
        const auto strip = cell.withTrimmedTop (jmax (0.0f, cell.getHeight() - jmin (cell.getHeight(), 44.0f)));
        const float s = jmin (cell.getWidth(), 14.0f);
        // Headings and separators do not count in a combo box index, so it runs through the delay
        // names and straight on into the reverb names. The name list has to follow that order.
        const auto name = ValueLabelLists::entry (lists.algorithmShortNameList, chooser.getSelectedItemIndex());
        const auto textArea = shown ? strip.withTrimmedRight (s) : strip;
        auto font = lcdFont();
        const float nameWidth = textWidth (font, name);
        // The height shrinks in proportion to the excess: a name 150 pixels wide in an area of 120
        // goes from 17 to 17 * 120 / 150 = 13.6. The test for a width above zero guards the
        // division, and the height does not fall below 1. font is a copy, so the shared display
        // font keeps its size.
        if (nameWidth > textArea.getWidth() && nameWidth > 0.0f)
            font = makeFont (font, jmax (1.0f, font.getHeight() * textArea.getWidth() / nameWidth));

        g.setFont (font);
        g.setColour (shown ? lit : dim);
        g.drawText (name, textArea, Justification::centred, false);
        // The triangle below belongs to the shown engine's display, where a click opens the
        // algorithm menu. A click on the other display just switches engines.
        if (! shown)
            return;

        // The triangle's proportions come from the strip's height and the 14-pixel column kept
        // free at the right. With a strip of 44, k is 34, so the tip lies about 1.7 pixels below
        // the middle and the upper edge about 2.7 above it.
        const float k = jmax (strip.getHeight() - 10.0f, 0.0f);
        const float xl = cell.getRight() - s;
        const float ym = strip.getY() + 5.0f + k / 2.0f;
        Path triangle;
        triangle.addTriangle (xl + 0.35f * s, ym - 0.08f * k, xl + 0.5f * s, ym + 0.05f * k, xl + 0.65f * s, ym - 0.08f * k);
        g.setColour (lit);
        g.strokePath (triangle, PathStrokeType (2.0f));
        g.fillPath (triangle);
    };
    display (r[EL::algorithmXCell], *algorithmXChoice, showDspX);
    display (r[EL::algorithmYCell], *algorithmYChoice, showDspY);
}
