/*
 * Builds the alert windows of the main window and works out where those with a panel of their own
 * lie on the screen. The builders hand ownership of the window to the caller, who then runs it
 * through prepareBlocking and a modal loop, or through showHosting. A hosting window puts its
 * panel in a viewport, measures it and takes its bounds from hostedLayout, which computes from its
 * arguments alone. Panels stay owned by their creators, and buttons are held through safe
 * pointers, so closing a window after its button is gone does nothing.
 */
#include "app/DialogKinds.h"

#include "app/QZ_promptBase.h"
#include "look/ClosedLikeItsButton.h"
#include "look/DialogWindows.h"
#include "platform/DesktopWorkArea.h"

std::unique_ptr<juce::AlertWindow> DialogKinds::plain()
{
    return titled ("DA Ridora");
}

std::unique_ptr<juce::AlertWindow> DialogKinds::titled (const juce::String& title)
{
    return std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon);
}

namespace
{
// Hosts a panel with a "Cancel" of its own, in a view that scrolls it where
// the work area is too small.
class CancelledByButton : public ClosedLikeItsButton
{
public:
    CancelledByButton (const juce::String& title, juce::Button& b)
        : ClosedLikeItsButton (title, {}, [c = juce::Component::SafePointer<juce::Button> (&b)] {
              if (c != nullptr)
                  c->triggerClick();
          })
    {
    }

    // The view must let go of the panel without deleting it, hence the false: the panel belongs to
    // whoever passed it to host().
    ~CancelledByButton() override { view.setViewedComponent (nullptr, false); }

    // The view takes the panel's full size before it is added, since the framework lays the window
    // out by the size of its custom components. layOut() then replaces those bounds where the work
    // area demands it.
    void host (juce::Component& panel)
    {
        view.setViewedComponent (&panel, false);
        view.setSize (panel.getWidth(), panel.getHeight());
        addCustomComponent (&view);
        layOut();
    }

    // The framework lays the window out again here, which undoes the bounds set by layOut(), so
    // they are worked out once more.
    void lookAndFeelChanged() override
    {
        juce::AlertWindow::lookAndFeelChanged();
        layOut();
    }

private:
    void layOut()
    {
        // There is no panel until host() has run, and a change of look may come earlier.
        auto* panel = view.getViewedComponent();
        if (panel == nullptr)
            return;
        // the framework's layout puts the body below the title: that height stays
        const int title = view.getY() > 0 ? view.getY() : 62;
        DesktopWorkArea::apply();
        auto* around = DialogWindows::owner (this);
        // Without an owner the dialog is placed around its own present position.
        const auto aroundArea = around != nullptr ? around->getScreenBounds() : getScreenBounds();
        // the lowest control: below it the panel is empty
        int content = 0;
        // Hidden children count too, so a control that is shown later is not taken for empty foot.
        for (auto* child : panel->getChildren())
            content = std::max (content, child->getBottom());
        const auto layout = DialogKinds::hostedLayout ({ panel->getWidth(), panel->getHeight() }, content, title,
                                                       view.getScrollBarThickness(), aroundArea, DesktopWorkArea::around (aroundArea));
        view.setScrollBarsShown (layout.scrollsDown, layout.scrollsAcross);
        setBounds (layout.window);
        view.setBounds (layout.view);
    }

    juce::Viewport view;
};
} // namespace

std::unique_ptr<juce::AlertWindow> DialogKinds::cancelledBy (const juce::String& title, juce::Button& cancel)
{
    return std::make_unique<CancelledByButton> (title, cancel);
}

std::unique_ptr<juce::AlertWindow> DialogKinds::minimumFirmware (const juce::String& message)
{
    auto alert = std::make_unique<juce::AlertWindow> ("DA Ridora", message, juce::MessageBoxIconType::NoIcon);
    alert->addButton ("Proceed to update", 1);
    alert->addButton ("Quit DA Ridora", 0);
    return alert;
}

std::unique_ptr<juce::AlertWindow> DialogKinds::retrieveData()
{
    return std::make_unique<juce::AlertWindow> ("DA Ridora", retrieveDataText, juce::MessageBoxIconType::NoIcon);
}

juce::String DialogKinds::legalNotice()
{
    // The sign is two bytes in UTF-8, so the literal has to be decoded as such; the plain
    // constructor of juce::String expects ASCII.
    return juce::String::fromUTF8 ("\xc2\xa9 2026 Quenbridge");
}

juce::String DialogKinds::aboutText()
{
    return "Quenbridge - DA Ridora for Linux\n"
           + juce::String ("DA Ridora 1.5.3") + "\n"
           + legalNotice() + ". All rights reserved.\n"
           + "Support: \">Report a problem\" in the menu.";
}

std::unique_ptr<juce::AlertWindow> DialogKinds::about (QZ_promptBase& body)
{
    // Escape and the close button end it as its "OK" does
    auto window = std::make_unique<ClosedLikeItsButton> ("About", aboutText(), [b = juce::Component::SafePointer<juce::Button> (body.okButton.get())] {
        if (b != nullptr)
            b->triggerClick();
    });
    // The window does not own a custom component: `body` stays with the caller and has to live as
    // long as the window shows it.
    window->addCustomComponent (&body);
    return window;
}

void DialogKinds::prepareBlocking (juce::AlertWindow& window, juce::Component* centreOn, int width, int height)
{
    // The size is a minimum: 400 x 150 asked for a window of 360 x 180 gives 400 x 180. Without a
    // component to centre on, width and height are ignored.
    if (centreOn != nullptr)
    {
        window.setSize (std::max (width, window.getWidth()), std::max (height, window.getHeight()));
        DialogWindows::centre (window, centreOn);
    }
    window.addToDesktop();
    DialogWindows::showAbove (window);
}

void DialogKinds::showHosting (juce::AlertWindow& window, juce::Component& panel)
{
    if (auto* host = dynamic_cast<CancelledByButton*> (&window))
        host->host (panel);
    else
        window.addCustomComponent (&panel);
    DialogWindows::enterModal (window);
}

DialogKinds::HostedLayout DialogKinds::hostedLayout (juce::Point<int> panel, int contentHeight, int titleHeight, int scrollBar,
                                                     juce::Rectangle<int> around, juce::Rectangle<int> workArea)
{
    const int roomX = workArea.getWidth() - 2 * hostedEdge;
    // what must show of the panel, and the edge below it, on a low work area
    int shown = panel.y, bottomEdge = hostedEdge;
    // Take a panel 600 high with content to 560 and a title of 62. On a work area 627 high, 62 +
    // 600 + 10 does not fit, so 560 is shown and the edge shrinks to 627 - 62 - 560 = 5, with no
    // scroll bar. At 600 high the edge stops at 2, which leaves 536 for the view, and it scrolls
    // down.
    if (titleHeight + panel.y + hostedEdge > workArea.getHeight())
    {
        shown = std::min (panel.y, std::max (contentHeight, 0));
        bottomEdge = juce::jlimit (smallestBottomEdge, hostedEdge, workArea.getHeight() - titleHeight - shown);
    }
    const int roomY = workArea.getHeight() - titleHeight - bottomEdge;
    bool across = panel.x > roomX, down = shown > roomY;
    // a bar along one edge takes room from the other
    across = across || (down && panel.x + scrollBar > roomX);
    down = down || (across && shown + scrollBar > roomY);
    // scrolling down, the whole panel is in reach; otherwise only its empty foot is left out
    const int viewWidth = std::min (panel.x + (down ? scrollBar : 0), roomX);
    const int viewHeight = std::min ((down ? panel.y : shown) + (across ? scrollBar : 0), roomY);
    const auto window = DialogWindows::placed ({ viewWidth + 2 * hostedEdge, titleHeight + viewHeight + bottomEdge }, around, workArea);
    return { window, { hostedEdge, titleHeight, viewWidth, viewHeight }, across, down };
}

// The window is only hidden, not deleted; its owner still holds it.
void DialogKinds::close (juce::AlertWindow& window)
{
    window.exitModalState (0);
    window.setVisible (false);
}
