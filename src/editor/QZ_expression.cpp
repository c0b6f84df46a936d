/*
 * Edits which parameters the two expression inputs move, and how far, for both engines. The
 * constructor creates the boxes and sliders, indexed by assignment k, and updateAssignmentChoices
 * later fills them from the record without notifying anyone. A user's edit goes the other way: the
 * handler finds k by comparing pointers, lets ExpressionAssignments write params and liveWord, and
 * then calls onChange. resized and paint both take their cells from computeLayout, which keeps the
 * painted labels beside their controls.
 */
#include "editor/QZ_expression.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace EA = ExpressionAssignments;

constexpr FontWeight regularWeight = 1;
constexpr FontWeight boldWeight = 3;

const juce::Colour plum { 0xff58454e };
const juce::Colour teal { 0xff449183 };
const juce::Colour cream { 0xffefe9db };

juce::Colour darkPlum() { return plum.withMultipliedLightness (0.4f); }

// The control keeps 5 pixels of its cell free on each side: a 100 by 40 cell at the origin gives
// 5, 5, 90, 30. A cell smaller than the margins gives a size of zero.
juce::Rectangle<int> insetControlBounds (juce::Rectangle<float> cell)
{
    return { juce::roundToInt (cell.getX() + 5.0f), juce::roundToInt (cell.getY() + 5.0f),
             juce::roundToInt (std::max (cell.getWidth() - 10.0f, 0.0f)),
             juce::roundToInt (std::max (cell.getHeight() - 10.0f, 0.0f)) };
}

juce::Rectangle<float> textCell (juce::Rectangle<float> cell)
{
    return cell.reduced (5.0f, 0.0f);
}

// Margins can exceed a small cell; a negative width or height becomes zero here.
juce::Rectangle<float> clampedRect (float x, float y, float w, float h)
{
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}
} // namespace

QZ_expression::QZ_expression (juce::ValueTree tree, Parameters_t& p)
    : params (p), sharedTree (std::move (tree))
{
    for (int k = 0; k < numAssignments; ++k)
    {
        // The theme marks the engine, so a box and its two sliders share the theme of the engine
        // that assignment k belongs to.
        auto& theme = EA::engineOf (k) == PresetRecord::dspX ? dspXTheme : dspYTheme;

        targetBox[size_t (k)] = std::make_unique<juce::ComboBox>();
        auto& box = *targetBox[size_t (k)];
        box.setLookAndFeel (&theme);
        box.addListener (this);
        addAndMakeVisible (box);

        for (auto* slider : { &heelSlider[size_t (k)], &toeSlider[size_t (k)] })
        {
            *slider = std::make_unique<juce::Slider>();
            auto& s = **slider;
            s.setRange (0.0, 100.0, 1.0);
            s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            s.setTextBoxIsEditable (false);
            s.setNumDecimalPlacesToDisplay (0);
            s.setLookAndFeel (&theme);
            s.addListener (this);
            addAndMakeVisible (s);
        }
    }

    buildNote();

    // Notifies the tree's listeners about visibleDSP without changing its value.
    sharedTree.sendPropertyChangeMessage (SharedParamsTree::visibleDSP);
}

QZ_expression::~QZ_expression()
{
    // The themes are declared after the controls and so are destroyed before them. Without this
    // loop the controls would still point to themes that no longer exist.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void QZ_expression::buildNote()
{
    const auto regular = makeFont (getFontForWeight (regularWeight), 18.0f);
    const auto bold = makeFont (getFontForWeight (boldWeight), 18.0f);
    const auto emphasis = noteTheme.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultFill);

    note.setJustification (juce::Justification::left);
    note.setWordWrap (juce::AttributedString::byWord);
    note.append ("Note: Each expression pedal input can control up to two user-defined parameters. "
                 "Use the drop-down menus to assign the desired parameters for each input. "
                 "In the Global Settings, ensure that",
                 regular, juce::Colours::black);
    note.append (" AUX/EXP1", bold, emphasis);
    note.append (" is set to 'Use with expression pedal' and that the", regular, darkPlum());
    note.append (" EXP2 Input", bold, emphasis);
    note.append (" is 'Enabled'.", regular, darkPlum());
}

//==============================================================================
void QZ_expression::updateAssignmentChoices()
{
    for (int k : EA::rebuildOrder)
    {
        auto& box = *targetBox[size_t (k)];
        // without notification: an unchanged target must not be written and sent again
        box.clear (juce::dontSendNotification);

        const auto choices = EA::targetChoices (PresetRecord::algorithmId (params, EA::engineOf (k)));
        // Ids start at 1 because a combo box uses id 0 for no selection; the first choice has
        // index 0 and id 1.
        for (int i = 0; i < choices.size(); ++i)
            box.addItem (choices[i], i + 1);

        // a target beyond the list leaves the box without a selection
        box.setSelectedItemIndex (EA::target (params, k), juce::dontSendNotification);
    }

    for (int k = 0; k < numAssignments; ++k)
    {
        // A notification here would run sliderValueChanged, which would write the value back to
        // the record and call onChange for a mere refresh.
        heelSlider[size_t (k)]->setValue (PresetRecord::heel (params, k), juce::dontSendNotification);
        toeSlider[size_t (k)]->setValue (PresetRecord::toe (params, k), juce::dontSendNotification);
    }
}

void QZ_expression::comboBoxChanged (juce::ComboBox* box)
{
    for (int k = 0; k < numAssignments; ++k)
    {
        if (targetBox[size_t (k)].get() != box)
            continue;

        // a box without a selection (id 0) reports nothing to store
        if (EA::chooseTarget (params, liveWord, k, box->getSelectedId()) && onChange)
            onChange();
        // A box belongs to one assignment, so the search ends at the match even when nothing was
        // stored.
        break;
    }

    repaint();
    resized();
}

void QZ_expression::sliderValueChanged (juce::Slider* slider)
{
    for (int k = 0; k < numAssignments; ++k)
    {
        // One pass tests both sliders of assignment k. If neither matches, the loop moves on;
        // otherwise heel tells which of the two levels is written.
        const bool heel = heelSlider[size_t (k)].get() == slider;
        if (! heel && toeSlider[size_t (k)].get() != slider)
            continue;

        // The slider moves in whole steps from 0 to 100, so the conversion to int loses nothing.
        EA::setLevel (params, liveWord, k, heel ? EA::Control::heel : EA::Control::toe, int (slider->getValue()));
        if (onChange)
            onChange();
        return;
    }
}

//==============================================================================
ExpressionLayout QZ_expression::computeLayout() const
{
    return ExpressionLayout::compute (float (getWidth()), float (getHeight()));
}

juce::Component* QZ_expression::controlAt (int engine, int assign, int row) const
{
    // Going by the labels in paint, rows 0 to 2 belong to EXP-1 and rows 3 to 5 to EXP-2, in the
    // order target, heel, toe. Row 4 is therefore the heel slider of EXP-2.
    const int k = PresetRecord::expressionAssignment (ExpressionLayout::inputOfRow (row), engine, assign != 0);
    switch (ExpressionLayout::controlOfRow (row))
    {
        case 0:  return targetBox[size_t (k)].get();
        case 1:  return heelSlider[size_t (k)].get();
        default: return toeSlider[size_t (k)].get();
    }
}

void QZ_expression::resized()
{
    const auto layout = computeLayout();
    // Two engines, two assignments and six rows reach the 8 boxes and 16 sliders, 24 controls in
    // total.
    for (int engine = 0; engine < 2; ++engine)
        for (int assign = 0; assign < 2; ++assign)
            for (int row = 0; row < ExpressionLayout::numRows; ++row)
                controlAt (engine, assign, row)->setBounds (insetControlBounds (layout.half[engine].value[assign][row]));
}

void QZ_expression::paint (juce::Graphics& g)
{
    const auto layout = computeLayout();
    const auto& x = layout.half[PresetRecord::dspX];
    const auto& y = layout.half[PresetRecord::dspY];

    auto paintHalf = [&g] (const ExpressionLayout::Half& half, juce::Rectangle<float> header, juce::Colour colour) {
        g.setColour (colour);
        g.fillRoundedRectangle (header, 6.0f);
        // Rows 0 and 3 hold the input names, which are written in cream later and need this dark
        // background under them.
        for (int row : { 0, 3 })
        {
            const auto& c = half.label[row];
            g.fillRoundedRectangle (clampedRect (c.getX() + 5.0f, c.getY() + 10.0f, c.getWidth() - 10.0f, c.getHeight() - 20.0f), 10.0f);
        }
    };
    // Y's header gives up 5 pixels on its right and X's 5 on its left, which keeps the two boxes
    // apart. A header narrower than that shrinks to nothing instead of turning negative.
    paintHalf (y, y.header.withTrimmedRight (std::min (5.0f, y.header.getWidth())), plum.withMultipliedLightness (0.7f));
    paintHalf (x, x.header.withTrimmedLeft (std::min (5.0f, x.header.getWidth())), teal.withMultipliedLightness (0.7f));

    // The font is set once for the text calls that follow; they change the colour but not the
    // font.
    g.setFont (makeFont (getFontForWeight (regularWeight), 18.0f));
    auto text = [&g] (const juce::String& s, juce::Rectangle<float> cell, juce::Colour colour) {
        g.setColour (colour);
        g.drawText (s, textCell (cell), juce::Justification::centred, false);
    };

    for (const auto* half : { &y, &x })
        for (int a = 0; a < 2; ++a)
            text (a == 0 ? "Assign 1" : "Assign 2", half->subHeader[a], plum);

    text ("Y: " + AlgorithmCatalogue::longName (params.algoId_Y), y.header, cream);
    text ("X: " + AlgorithmCatalogue::longName (params.algoId_X), x.header, cream);

    for (const auto* half : { &y, &x })
    {
        const auto levelColour = half == &y ? darkPlum() : plum;
        const char* labels[] = { "EXP-1", "Heel", "Toe", "EXP-2", "Heel", "Toe" };
        for (int row = 0; row < ExpressionLayout::numRows; ++row)
            text (labels[row], half->label[row], ExpressionLayout::controlOfRow (row) == 0 ? cream : levelColour);
    }

    makeTextLayout (note, float (getWidth())).draw (g, layout.note);
}
