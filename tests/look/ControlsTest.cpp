// The program's own controls: choice, slider and the bar-slider text box.
#include <gtest/gtest.h>

#include "look/DoubleClickBarSlider.h"
#include "look/QZ_choice.h"
#include "look/QZ_slider.h"

using namespace juce;

// Drives the controls directly, without opening a window, and checks what they report back. The
// slider tests set a suffix and decimal places first, so that text free of both shows they are
// ignored. The bar test feeds hand-made mouse events to a slider and its text box, which share one
// value: a press moves it, a double click opens the editor.
TEST (QZ_choice, StartsEmptyAndIsToldApartByType)
{
    QZ_choice choice;
    EXPECT_EQ (choice.getNumItems(), 0);
    EXPECT_EQ (choice.getSelectedItemIndex(), -1);
    EXPECT_TRUE (choice.getName().isEmpty());

    ComboBox plain;
    // Held as base pointers, so the casts below are decided at run time; a plain ComboBox must
    // fail.
    Component* children[] = { &choice, &plain };
    EXPECT_NE (dynamic_cast<QZ_choice*> (children[0]), nullptr);
    EXPECT_EQ (dynamic_cast<QZ_choice*> (children[1]), nullptr);
}

TEST (QZ_slider, RoundedIntegerTextWithoutAFunction)
{
    QZ_slider slider;
    slider.setTextValueSuffix (" dB");
    slider.setNumDecimalPlacesToDisplay (3);

    struct Row { double value; const char* text; };
    // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4. -0.4 must come out as 0
    // without a minus sign.
    const Row rows[] = { { 3.4, "3" }, { 3.6, "4" }, { 2.5, "2" }, { 3.5, "4" }, { -1.5, "-2" },
                         { -0.4, "0" }, { 0.0, "0" }, { 127.0, "127" } };

    for (const auto& row : rows)
        EXPECT_EQ (slider.getTextFromValue (row.value), row.text) << row.value;
}

TEST (QZ_slider, FunctionTextExactlyAsMade)
{
    QZ_slider slider;
    slider.setTextValueSuffix (" dB");
    slider.setNumDecimalPlacesToDisplay (2);
    slider.textFromValueFunction = [] (double v) { return String ((int) v + 1); };

    EXPECT_EQ (slider.getTextFromValue (0.0), "1");
    EXPECT_EQ (slider.getTextFromValue (9.0), "10");

    // the text box shows the same text
    slider.setSliderStyle (Slider::LinearHorizontal);
    slider.setTextBoxStyle (Slider::TextBoxRight, false, 40, 20);
    slider.setRange (0.0, 9.0, 1.0);
    slider.setValue (4.0);
    auto* box = dynamic_cast<Label*> (slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "5");
}

namespace
{
// The press and the event share one place and time, so only the dragged flag tells a click from a
// drag.
MouseEvent clickAt (Component& target, Point<float> position, int clicks, bool dragged = false)
{
    auto now = Time::getCurrentTime();
    return MouseEvent (Desktop::getInstance().getMainMouseSource(), position,
                       ModifierKeys (ModifierKeys::leftButtonModifier), MouseInputSource::defaultPressure,
                       MouseInputSource::defaultOrientation, MouseInputSource::defaultRotation,
                       MouseInputSource::defaultTiltX, MouseInputSource::defaultTiltY,
                       &target, &target, now, position, now, clicks, dragged);
}
} // namespace

TEST (DoubleClickBarSlider, SingleClickMovesDoubleClickEdits)
{
    // Declared before the slider so that it outlives it, even when a failed ASSERT leaves the test
    // early.
    DoubleClickBarSlider lf;
    Slider slider (Slider::LinearBar, Slider::TextBoxBelow);
    slider.setLookAndFeel (&lf);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (0.0);
    slider.setSize (200, 24);

    // Fetched only after the look is set, because changing the look makes the slider build a new
    // text box.
    auto* box = dynamic_cast<Label*> (slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_TRUE (box->isEditableOnDoubleClick());
    EXPECT_FALSE (box->doesLossOfFocusDiscardChanges());

    // a press on the value text reaches the slider (the text box passes its mouse to it), and
    // a single click does not open the editor
    auto press = clickAt (*box, { 150.0f, 12.0f }, 1, true);
    slider.mouseDown (press);
    slider.mouseUp (press);
    // Not marked as dragged: a label ignores the release of a drag, which would prove nothing
    // here. The call goes through Component because Label's own handler is protected.
    static_cast<Component*> (box)->mouseUp (clickAt (*box, { 150.0f, 12.0f }, 1));
    // 150 of 200 pixels over the range 0 to 100 is 75; one step is allowed for the bar's edges.
    EXPECT_NEAR (slider.getValue(), 75.0, 1.0);
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);

    static_cast<Component*> (box)->mouseDoubleClick (clickAt (*box, { 150.0f, 12.0f }, 2));
    EXPECT_NE (box->getCurrentTextEditor(), nullptr);
    // True discards the editor's text, so closing it leaves the value alone.
    box->hideEditor (true);
    slider.setLookAndFeel (nullptr);
}
