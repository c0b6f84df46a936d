#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The main window's content: it holds one component and gives it the window's
// room, but never less than the component's legible minimum. Below that the
// component keeps its minimum and scrolls, with scroll bars where needed,
// instead of being squeezed or cut.
//
// While it scrolls, the mouse wheel scrolls it wherever the mouse is, over a
// slider or its value box too; with Ctrl held the wheel changes the slider's
// value under the mouse instead. While it shows its content whole, the wheel
// does what it always did (a slider's value changes, its value box ignores it).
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

    // Whether the content scrolls (a scroll bar is shown).
    bool scrolls() const;
    // Whether a wheel over a slider changes its value rather than scrolling the content.
    static bool wheelChangesValue (bool contentScrolls, const juce::ModifierKeys& mods);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // Hears the mouse entering the content's controls: a slider takes the
    // wheel itself only while the content does not scroll.
    struct WheelRule : juce::MouseListener
    {
        explicit WheelRule (WindowContent& o) : owner (o) {}
        void mouseEnter (const juce::MouseEvent& e) override { owner.applyWheelRule (e.originalComponent); }
        // a slider's value box takes the wheel and does nothing with it: while
        // the content scrolls, the content takes it as if it had been passed on
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
        {
            auto* box = dynamic_cast<juce::Label*> (e.originalComponent);
            if (box != nullptr && dynamic_cast<juce::Slider*> (box->getParentComponent()) != nullptr && owner.scrolls())
                owner.mouseWheelMove (e.getEventRelativeTo (&owner), wheel);
        }
        WindowContent& owner;
    };

    // The slider the component is or lies in, within the content; none else.
    juce::Slider* sliderOf (juce::Component* component) const;
    void applyWheelRule (juce::Component* component);
    void applyWheelRuleToAll (juce::Component& root);

    MinimumRule minimum;
    bool fitting = false;
    bool forwardingWheel = false;
    WheelRule wheelRule { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowContent)
};
