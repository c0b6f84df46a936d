#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ExpressionAssignments.h"
#include "editor/ExpressionLayout.h"
#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"
#include "look/QZ_theme.h"

#include <array>
#include <functional>
#include <memory>

// The expression-pedal assignments of the current preset: for each engine and
// each input (EXP-1, EXP-2) two assignments, each a target parameter with its
// values at the heel and at the toe. Shown by the main component in place of
// the patch editor. Every edit writes the record, fills liveWord and calls
// onChange, which sends the word.
class QZ_expression : public juce::Component,
                      public juce::ComboBox::Listener,
                      public juce::Slider::Listener,
                      public juce::Button::Listener,
                      public juce::ValueTree::Listener
{
public:
    QZ_expression (juce::ValueTree sharedTree, Parameters_t& params);
    ~QZ_expression() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    // Rebuilds the eight target lists from the engines' current algorithms and
    // shows the record's targets, heel and toe values; notifies nobody.
    void updateAssignmentChoices();

    ExpressionLayout computeLayout() const;

    static constexpr int numAssignments = ExpressionAssignments::numAssignments;

    // by assignment k in record order (EXP-1 X1, X2, Y1, Y2, EXP-2 X1, X2, Y1, Y2)
    std::array<std::unique_ptr<juce::ComboBox>, numAssignments> targetBox;
    std::array<std::unique_ptr<juce::Slider>, numAssignments> heelSlider;
    std::array<std::unique_ptr<juce::Slider>, numAssignments> toeSlider;

    QZ_theme dspXTheme { 12 };
    QZ_theme dspYTheme { 5 };
    QZ_theme noteTheme { 7 };

    juce::AttributedString note;
    std::function<void()> onChange;
    LiveWord_t liveWord {};

    Parameters_t& params;
    juce::ValueTree sharedTree;

private:
    juce::Component* controlAt (int engine, int assign, int row) const;
    void buildNote();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_expression)
};
