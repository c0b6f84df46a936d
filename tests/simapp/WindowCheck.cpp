#include "simapp/WindowCheck.h"

#include "app/Application.h"
#include "app/MainComponent.h"
#include "app/MainLayout.h"
#include "app/WindowPlacement.h"
#include "editor/EditorLayout.h"
#include "editor/QZ_parameters.h"

#include <iostream>

namespace
{
constexpr int tickMs = 50;
constexpr int settleTicks = 6;      // bounds unchanged this long: the window manager is done
constexpr int frameWaitTicks = 30;  // a window manager tells its frame well within this
constexpr int giveUpTicks = 600;

Application::MainWindow* mainWindow()
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    return app != nullptr ? app->mainWindow.get() : nullptr;
}

juce::String show (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}

bool isControl (juce::Component& c)
{
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
        || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr
        || dynamic_cast<juce::Label*> (&c) != nullptr;
}

// shown controls of the main component, outside the lists that scroll on their own
void collectControls (juce::Component& parent, juce::Viewport& holder, juce::Array<juce::Component*>& out)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible() || child->getBounds().isEmpty())
            continue;
        if (child->findParentComponentOfClass<juce::Viewport>() != &holder)
            continue;
        if (isControl (*child))
            out.add (child);
        else if (dynamic_cast<juce::Viewport*> (child) == nullptr)
            collectControls (*child, holder, out);
    }
}
} // namespace

WindowCheck::WindowCheck (juce::File f) : folder (std::move (f)) {}

WindowCheck::~WindowCheck() = default;

void WindowCheck::start()
{
    folder.getChildFile ("stop").deleteFile();
    startTimer (tickMs);
}

void WindowCheck::say (const juce::String& text)
{
    std::cout << "window-check: " << text << std::endl;
}

void WindowCheck::fail (const juce::String& text)
{
    ++failures;
    std::cout << "window-check: FAIL " << text << std::endl;
}

void WindowCheck::timerCallback()
{
    ++ticks;
    auto* window = mainWindow();
    if (window == nullptr || ticks > giveUpTicks)
    {
        fail (window == nullptr ? "no main window" : "the script never finished");
        finish();
        return;
    }
    auto* holder = window->getContentComponent();
    const auto bounds = window->getScreenBounds();
    stableTicks = bounds == lastBounds ? stableTicks + 1 : 0;
    lastBounds = bounds;
    const auto* peer = window->getPeer();
    const auto native = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    const bool frameKnown = native && native->getTopAndBottom() > 0;

    switch (phase)
    {
        case Phase::settling:
            if (window->isShowing() && stableTicks >= settleTicks && (frameKnown || ticks >= frameWaitTicks))
            {
                checkStart();
                startContent = holder->getBounds();
                phase = Phase::waitingForShrink;
                say ("ready");
            }
            break;
        case Phase::waitingForShrink:
            if (holder->getBounds() != startContent)
            {
                phase = Phase::shrinking;
                stableTicks = 0;
            }
            break;
        case Phase::shrinking:
            if (stableTicks >= settleTicks)
            {
                checkShrunk();
                phase = Phase::waitingForStop;
                say ("shrunk");
            }
            break;
        case Phase::waitingForStop:
            if (folder.getChildFile ("stop").existsAsFile())
                finish();
            break;
    }
}

void WindowCheck::checkStart()
{
    auto& window = *mainWindow();
    const auto frame = window.frameSize();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    const auto work = display->userArea;
    auto* holder = window.getContentComponent();
    const auto outer = frame.addedTo (holder->getScreenBounds());
    say ("work area " + show (work) + ", frame " + juce::String (frame.getLeft()) + " " + juce::String (frame.getTop()) + " "
         + juce::String (frame.getRight()) + " " + juce::String (frame.getBottom()) + ", window " + show (outer) + ", content "
         + show (holder->getScreenBounds()));
    if (! work.contains (outer))
        fail ("the window " + show (outer) + " is not inside the work area " + show (work));

    const auto expected = WindowPlacement::startBounds (work, frame, { MainComponent::initialWidth, MainComponent::initialHeight });
    if (holder->getWidth() != expected.getWidth() || holder->getHeight() != expected.getHeight())
        fail ("the window opened at " + show (holder->getBounds()) + ", not at the largest start size that fits, "
              + juce::String (expected.getWidth()) + " x " + juce::String (expected.getHeight()));
    const auto slackX = (outer.getX() - work.getX()) - (work.getRight() - outer.getRight());
    const auto slackY = (outer.getY() - work.getY()) - (work.getBottom() - outer.getBottom());
    if (std::abs (slackX) > 1 || std::abs (slackY) > 1)
        fail ("the window is not centred in the work area: " + show (outer) + " in " + show (work));
    checkControlsReachable ("at the start");
}

void WindowCheck::checkShrunk()
{
    auto& window = *mainWindow();
    auto* main = window.getMainComponent();
    auto* holder = dynamic_cast<juce::Viewport*> (window.getContentComponent());
    const auto legible = MainLayout::legibleMinimum (main->externalPanelWidth);
    say ("asked to shrink: content " + juce::String (holder->getWidth()) + " x " + juce::String (holder->getHeight())
         + ", main component " + juce::String (main->getWidth()) + " x " + juce::String (main->getHeight()));
    if (main->getWidth() < legible.x || main->getHeight() < legible.y)
        fail ("the main component shrank below its legible size to " + show (main->getBounds()));
    const auto editor = main->parametersPanel->getBounds();
    if (editor.getWidth() < EditorLayout::minimumWidth || editor.getHeight() < EditorLayout::minimumHeight)
        fail ("the editor shrank to " + show (editor));
    const bool scrolls = holder->getHorizontalScrollBar().isVisible() || holder->getVerticalScrollBar().isVisible();
    if ((holder->getWidth() < legible.x || holder->getHeight() < legible.y) && ! scrolls)
        fail ("the content is smaller than the legible size and does not scroll");
    checkControlsReachable ("shrunk");
    // the picture shows the far corner: the buttons scrolled into view
    holder->setViewPosition (main->getWidth(), main->getHeight());
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

void WindowCheck::checkControlsReachable (const juce::String& when)
{
    auto& window = *mainWindow();
    auto* main = window.getMainComponent();
    auto* holder = dynamic_cast<juce::Viewport*> (window.getContentComponent());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    const auto screen = display->totalArea;
    const auto start = holder->getViewPosition();

    juce::Array<juce::Component*> controls;
    collectControls (*main, *holder, controls);
    int checked = 0;
    for (auto* c : controls)
    {
        const auto inMain = main->getLocalArea (c->getParentComponent(), c->getBounds());
        if (! main->getLocalBounds().contains (inMain))
        {
            fail (when + ": " + c->getName() + " " + show (inMain) + " is cut by the window's content");
            continue;
        }
        // scrolled as little as it takes to bring it into view
        const auto view = holder->getViewArea();
        auto position = view.getPosition();
        if (inMain.getRight() > view.getRight()) position.x += inMain.getRight() - view.getRight();
        if (inMain.getX() < position.x) position.x = inMain.getX();
        if (inMain.getBottom() > view.getBottom()) position.y += inMain.getBottom() - view.getBottom();
        if (inMain.getY() < position.y) position.y = inMain.getY();
        holder->setViewPosition (position);

        const auto onScreen = c->getScreenBounds();
        const auto shown = main->localAreaToGlobal (holder->getViewArea());
        if (! shown.contains (onScreen) || ! screen.contains (onScreen))
            fail (when + ": " + c->getName() + " " + c->getComponentID() + " at " + show (onScreen) + " is out of reach (shown "
                  + show (shown) + ", screen " + show (screen) + ")");
        ++checked;
    }
    holder->setViewPosition (start);
    say (when + ": " + juce::String (checked) + " controls on the screen or scrolled into view");
}

void WindowCheck::finish()
{
    stopTimer();
    say (failures == 0 ? "passed" : juce::String (failures) + " failures");
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (failures == 0 ? 0 : 1);
    juce::JUCEApplicationBase::quit();
}
