#include "app/WindowContent.h"

#include <algorithm>

WindowContent::WindowContent (std::unique_ptr<juce::Component> content, MinimumRule legibleMinimum)
    : minimum (std::move (legibleMinimum))
{
    setScrollBarsShown (true, true);   // each only while the content is larger than the holder
    setWantsKeyboardFocus (false);     // the keys stay with the content's own controls
    // the holder starts at the content's own size
    setSize (content->getWidth(), content->getHeight());
    setViewedComponent (content.release(), true);
}

WindowContent::~WindowContent() = default;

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
}

void WindowContent::resized()
{
    fitContent();
    juce::Viewport::resized();
}
