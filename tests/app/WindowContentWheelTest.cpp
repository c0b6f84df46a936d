// The mouse wheel over the window's content: while the content scrolls it
// scrolls the content, over a slider and its value too; with Ctrl it changes
// the value; while the content shows whole, it changes the value as before.
#include <gtest/gtest.h>

#include "app/WindowContent.h"

namespace
{
struct Panel : juce::Component
{
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    Panel()
    {
        knob.setRange (0.0, 100.0, 1.0);
        knob.setValue (50.0, juce::dontSendNotification);
        addAndMakeVisible (knob);
        setSize (800, 600);
    }
    void resized() override { knob.setBounds (300, 250, 80, 100); }
};

// a wheel notch turned down (towards the user), in the content's window
void wheelAt (WindowContent& holder, juce::Component& over, juce::Point<int> local, juce::ModifierKeys mods)
{
    juce::ModifierKeys::currentModifiers = mods;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f;
    const auto at = holder.getLocalPoint (&over, local).toFloat();
    static juce::int64 time = 1000;
    holder.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time += 100, wheel);
    juce::ModifierKeys::currentModifiers = {};
}
} // namespace

TEST (WindowContentWheel, ScrollsAScrolledContentOverASliderAndChangesTheValueWithCtrlOrWhenWhole)
{
    struct Case
    {
        const char* what;
        juce::Point<int> holderSize;
        bool overTextBox;
        juce::ModifierKeys mods;
        bool valueChanges, contentScrolls;
    };
    const Case cases[] = {
        { "scrolled, over the knob", { 500, 400 }, false, {}, false, true },
        { "scrolled, over its value", { 500, 400 }, true, {}, false, true },
        { "scrolled, Ctrl over the knob", { 500, 400 }, false, juce::ModifierKeys::ctrlModifier, true, false },
        { "whole, over the knob", { 800, 600 }, false, {}, true, false },
        { "scrolled, Ctrl over its value", { 500, 400 }, true, juce::ModifierKeys::ctrlModifier, true, false },
        { "whole, over its value (which ignores the wheel, as always)", { 800, 600 }, true, {}, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto owned = std::make_unique<Panel>();
        auto& panel = *owned;
        WindowContent holder (std::move (owned), [] { return juce::Point<int> (800, 600); });
        holder.setBounds (50, 50, c.holderSize.x, c.holderSize.y);
        holder.addToDesktop (0);
        holder.setVisible (true);
        ASSERT_EQ (holder.scrolls(), c.holderSize.x < 800);
        // the knob in view, the content scrolled part of the way
        if (holder.scrolls())
            holder.setViewPosition (150, 100);
        const auto viewBefore = holder.getViewPosition();

        juce::Component* over = &panel.knob;
        juce::Point<int> local { 40, 30 };
        if (c.overTextBox)
        {
            for (auto* child : panel.knob.getChildren())
                if (dynamic_cast<juce::Label*> (child) != nullptr)
                    over = child;
            ASSERT_NE (over, &panel.knob);
            local = over->getLocalBounds().getCentre();
        }
        // the mouse comes to the control first, then the wheel turns
        holder.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            holder.getLocalPoint (over, local).toFloat(), {}, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        wheelAt (holder, *over, local, c.mods);

        EXPECT_EQ (panel.knob.getValue() != 50.0, c.valueChanges) << "value " << panel.knob.getValue();
        EXPECT_EQ (holder.getViewPosition() != viewBefore, c.contentScrolls) << holder.getViewPosition().toString();
        holder.removeFromDesktop();
    }
}

// The window made smaller until its content scrolls, the mouse resting on a
// slider all the while (no new enter): the wheel scrolls, Ctrl+wheel edits.
TEST (WindowContentWheel, ASliderUnderTheRestingMouseFollowsTheRuleOnceAResizeStartsTheScrolling)
{
    for (const auto ctrl : { false, true })
    {
        SCOPED_TRACE (ctrl ? "Ctrl held" : "no modifier");
        auto owned = std::make_unique<Panel>();
        auto& panel = *owned;
        WindowContent holder (std::move (owned), [] { return juce::Point<int> (800, 600); });
        holder.setBounds (50, 50, 800, 600);
        holder.addToDesktop (0);
        holder.setVisible (true);
        ASSERT_FALSE (holder.scrolls());
        const juce::Point<int> local { 40, 30 };
        holder.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            holder.getLocalPoint (&panel.knob, local).toFloat(), {}, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());

        holder.setSize (500, 400);   // the knob stays under the mouse
        ASSERT_TRUE (holder.scrolls());
        ASSERT_TRUE (holder.getLocalBounds().contains (holder.getLocalPoint (&panel.knob, local)));
        const auto viewBefore = holder.getViewPosition();
        wheelAt (holder, panel.knob, local, ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys());

        EXPECT_EQ (panel.knob.getValue() != 50.0, ctrl) << "value " << panel.knob.getValue();
        EXPECT_EQ (holder.getViewPosition() != viewBefore, ! ctrl) << holder.getViewPosition().toString();
        holder.removeFromDesktop();
    }
}
