#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The main window's content: it holds one component and gives it the window's
// room, but never less than the component's legible minimum. Below that the
// component keeps its minimum and scrolls, with scroll bars where needed,
// instead of being squeezed or cut.
class WindowContent : public juce::Viewport
{
public:
    using MinimumRule = std::function<juce::Point<int>()>;

    WindowContent (std::unique_ptr<juce::Component> content, MinimumRule legibleMinimum);
    ~WindowContent() override;

    juce::Component& content() const { return *getViewedComponent(); }

    // Gives the content its size for the holder's size; called again by the
    // content when its minimum changes.
    void fitContent();
    void resized() override;

    // The content's size in a holder of the given size: the holder's room less
    // the scroll bars it needs, but at least the minimum in each direction.
    static juce::Point<int> contentSize (juce::Point<int> holder, juce::Point<int> minimum, int scrollBarThickness);

private:
    MinimumRule minimum;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowContent)
};
