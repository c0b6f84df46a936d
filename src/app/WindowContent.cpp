#include "app/WindowContent.h"

#include <algorithm>

WindowContent::WindowContent (std::unique_ptr<juce::Component> content, MinimumRule legibleMinimum)
    : minimum (std::move (legibleMinimum))
{
    setScrollBarsShown (true, true);   // each only while the content is larger than the holder
    setWantsKeyboardFocus (false);     // the keys stay with the content's own controls
    // the holder starts at the content's own size
    setSize (content->getWidth(), content->getHeight());
    content->addMouseListener (&wheelRule, true);
    setViewedComponent (content.release(), true);
}

WindowContent::~WindowContent()
{
    if (auto* viewed = getViewedComponent())
        viewed->removeMouseListener (&wheelRule);
}

bool WindowContent::scrolls() const
{
    return canScrollHorizontally() || canScrollVertically();
}

bool WindowContent::wheelChangesValue (bool contentScrolls, const juce::ModifierKeys& mods)
{
    return ! contentScrolls || mods.isCtrlDown();
}

juce::Slider* WindowContent::sliderOf (juce::Component* component) const
{
    for (auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            return slider;
    return nullptr;
}

void WindowContent::applyWheelRule (juce::Component* component)
{
    // the wheel reaches the slider before anything else: it is told beforehand
    // whether to take it, and passes it on to the content otherwise
    if (auto* slider = sliderOf (component))
        slider->setScrollWheelEnabled (! scrolls());
}

void WindowContent::applyWheelRuleToAll (juce::Component& root)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&root))
        slider->setScrollWheelEnabled (! scrolls());
    for (auto* child : root.getChildren())
        applyWheelRuleToAll (*child);
}

void WindowContent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // a wheel a slider passed on: its value changes where the rule says so
    auto* slider = sliderOf (e.originalComponent);
    if (slider != nullptr && ! forwardingWheel && slider->isEnabled() && wheelChangesValue (scrolls(), e.mods))
    {
        const juce::ScopedValueSetter<bool> forwarding (forwardingWheel, true);
        const bool before = slider->isScrollWheelEnabled();
        slider->setScrollWheelEnabled (true);
        slider->mouseWheelMove (e.getEventRelativeTo (slider), wheel);
        slider->setScrollWheelEnabled (before);
        return;
    }
    juce::Viewport::mouseWheelMove (e, wheel);
}

juce::Point<int> WindowContent::contentSize (juce::Point<int> holder, juce::Point<int> smallest, int thickness)
{
    // a scroll bar in one direction takes room from the other: settle which are needed
    bool across = false, down = false;
    for (int i = 0; i < 3; ++i)
    {
        across = holder.x - (down ? thickness : 0) < smallest.x;
        down = holder.y - (across ? thickness : 0) < smallest.y;
    }
    return { std::max (holder.x - (down ? thickness : 0), smallest.x), std::max (holder.y - (across ? thickness : 0), smallest.y) };
}

void WindowContent::fitContent()
{
    auto* viewed = getViewedComponent();
    if (viewed == nullptr || fitting)
        return;
    const juce::ScopedValueSetter<bool> busy (fitting, true);
    const auto size = contentSize ({ getWidth(), getHeight() }, minimum ? minimum() : juce::Point<int>(), getScrollBarThickness());
    // a direction that no longer scrolls starts at 0 again: a content left
    // scrolled would keep its scroll bar for no reason
    auto position = viewed->getPosition();
    if (size.x <= getWidth()) position.x = 0;
    if (size.y <= getHeight()) position.y = 0;
    viewed->setBounds ({ position, position + size });
    applyWheelRuleToAll (*viewed);
}

void WindowContent::resized()
{
    fitContent();
    juce::Viewport::resized();
}
