#include "simapp/WindowCheck.h"
#include "simapp/IdleWakes.h"

#include "app/Application.h"
#include "app/MainComponent.h"
#include "app/MainLayout.h"
#include "app/QZ_promptBase.h"
#include "app/BankCommands.h"
#include "app/DownloadWindow.h"
#include "app/FirmwareWorkflow.h"
#include "app/WindowPlacement.h"
#include "link/QZ_usbController.h"
#include "editor/EditorLayout.h"
#include "editor/QZ_parameters.h"
#include "look/DialogWindows.h"
#include "look/FileChooserWindow.h"
#include "platform/DesktopWorkArea.h"
#include "platform/FrameworkX11.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"
#include "presets/QZ_localPreset.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"

#if JUCE_LINUX || JUCE_BSD
 #include "common/X11Events.h"
#endif

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <poll.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int tickMs = 50;
constexpr int settleTicks = 6;      // bounds unchanged this long: the window manager is done
constexpr int frameWaitTicks = 30;  // a window manager tells its frame well within this
constexpr int stepGiveUpTicks = 2400;   // a dialog that never shows or never closes: 2 minutes even on a loaded machine
constexpr int giveUpMs = 600000;        // nothing moved on (no step, no word from the script): far above a step on a loaded 2-core machine

Application::MainWindow* mainWindow()
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    return app != nullptr ? app->mainWindow.get() : nullptr;
}

MainComponent* mainComponent()
{
    auto* window = mainWindow();
    return window != nullptr ? window->getMainComponent() : nullptr;
}

// a window on the desktop, shown
juce::Component* showing (juce::Component* c)
{
    return c != nullptr && c->isOnDesktop() && c->isShowing() ? c : nullptr;
}

// a key as the display hands it to the window with the focus
void pressKey (juce::Component& window, int key)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (juce::KeyPress (key));
}

#if JUCE_LINUX || JUCE_BSD
// the window's outermost window below the root (a manager's frame, or itself)
::Window topLevelOf (::Display* display, ::Window w)
{
    auto* x = juce::X11Symbols::getInstance();
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return w;
        if (children != nullptr)
            x->xFree (children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

::Window nativeOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
#endif

// The window viewable on the display at the place the program holds for it:
// a window manager has framed, placed and mapped it, and the program has
// heard where (no guess of how long that takes).
bool placedOnScreen (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto own = nativeOf (window);
    if (display == nullptr || own == 0)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    if (x->xGetWindowAttributes (display, own, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    int atX = 0, atY = 0;
    ::Window child = 0;
    x->xTranslateCoordinates (display, own, x->xDefaultRootWindow (display), 0, 0, &atX, &atY, &child);
    const auto scale = window.getPeer()->getPlatformScaleFactor();
    const auto held = window.getScreenBounds();
    return std::abs (juce::roundToInt (held.getX() * scale) - atX) <= 1 && std::abs (juce::roundToInt (held.getY() * scale) - atY) <= 1
        && std::abs (juce::roundToInt (held.getWidth() * scale) - attributes.width) <= 1
        && std::abs (juce::roundToInt (held.getHeight() * scale) - attributes.height) <= 1;
#else
    return window.isShowing();
#endif
}

juce::String show (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}

#if JUCE_LINUX || JUCE_BSD
// a window's title as the display holds it
juce::String titleOf (::Display* display, ::Window w)
{
    auto* x = juce::X11Symbols::getInstance();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    juce::String title;
    if (x->xGetWindowProperty (display, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && data != nullptr && format == 8)
        title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
    if (data != nullptr)
        x->xFree (data);
    return title;
}

// the window with this title among the root's children and theirs (a manager's frame holds the window)
::Window findTitled (::Display* display, ::Window w, const juce::String& title, int depth)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = titleOf (display, children[i]) == title ? children[i] : (depth > 1 ? findTitled (display, children[i], title, depth - 1) : 0);
    if (children != nullptr)
        x->xFree (children);
    return found;
}
#endif
} // namespace

// Every place and size the display server gives a titled window while it is
// viewable, from a connection of its own on a thread of its own: each event of
// the root's children (a manager's frame, or the window itself) and of the
// windows themselves is answered at once with the window's place on the root.
// A window that shows at one place and is then moved has two places.
struct WindowCheck::ShownPlaces : private juce::Thread
{
    explicit ShownPlaces (juce::String windowTitle) : juce::Thread ("shown places"), title (std::move (windowTitle))
    {
#if JUCE_LINUX || JUCE_BSD
        auto* x = juce::X11Symbols::getInstance();
        display = x->xOpenDisplay (nullptr);
        if (display == nullptr || pipe (wake) != 0)
            return;
        const auto root = x->xDefaultRootWindow (display);
        x->xSelectInput (display, root, SubstructureNotifyMask);
        ::Window back = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, root, &back, &parent, &children, &count) != 0 && children != nullptr)
        {
            for (unsigned int i = 0; i < count; ++i)
                x->xSelectInput (display, children[i], StructureNotifyMask);
            x->xFree (children);
        }
        x->xSync (display, False);
        note();
        startThread();
#endif
    }

    ~ShownPlaces() override
    {
#if JUCE_LINUX || JUCE_BSD
        signalThreadShouldExit();
        if (wake[1] >= 0)
            juce::ignoreUnused (::write (wake[1], "x", 1));
        stopThread (-1);
        for (auto fd : wake)
            if (fd >= 0)
                ::close (fd);
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
#endif
    }

    juce::Array<juce::Rectangle<int>> places() const
    {
        const juce::ScopedLock lock (guard);
        return seen;
    }

private:
#if JUCE_LINUX || JUCE_BSD
    void run() override
    {
        auto* x = juce::X11Symbols::getInstance();
        const auto connection = x->xConnectionNumber (display);
        while (! threadShouldExit())
        {
            while (x->xPending (display) > 0)
            {
                XEvent event {};
                x->xNextEvent (display, &event);
                // a window made on the root (the program's, before it is titled): heard of itself from now on
                if (event.type == CreateNotify && event.xcreatewindow.parent == x->xDefaultRootWindow (display))
                    x->xSelectInput (display, event.xcreatewindow.window, StructureNotifyMask);
                note();
            }
            pollfd ready[2] = { { connection, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            ::poll (ready, 2, -1);
        }
    }

    // the window's place now, kept when it is viewable and differs from the last one kept
    void note()
    {
        auto* x = juce::X11Symbols::getInstance();
        const auto root = x->xDefaultRootWindow (display);
        const auto w = findTitled (display, root, title, 3);
        XWindowAttributes attributes {};
        if (w == 0 || x->xGetWindowAttributes (display, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return;
        int atX = 0, atY = 0;
        ::Window child = 0;
        x->xTranslateCoordinates (display, w, root, 0, 0, &atX, &atY, &child);
        const juce::Rectangle<int> place { atX, atY, attributes.width, attributes.height };
        const juce::ScopedLock lock (guard);
        if (seen.isEmpty() || seen.getLast() != place)
            seen.add (place);
    }

    ::Display* display = nullptr;
    int wake[2] = { -1, -1 };
#else
    void run() override {}
#endif
    juce::String title;
    juce::CriticalSection guard;
    juce::Array<juce::Rectangle<int>> seen;
};

namespace
{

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

WindowCheck::~WindowCheck()
{
    if (auto* window = mainWindow())
        window->removeComponentListener (this);
}

void WindowCheck::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        noteShownSize();
}

void WindowCheck::componentVisibilityChanged (juce::Component&)
{
    noteShownSize();
}

void WindowCheck::noteShownSize()
{
    auto* window = mainWindow();
    auto* content = window != nullptr ? window->getContentComponent() : nullptr;
    if (content == nullptr || ! window->isVisible())
        return;
    const juce::Point<int> size { content->getWidth(), content->getHeight() };
    if (shownSizes.isEmpty() || shownSizes.getLast() != size)
        shownSizes.add (size);
}

void WindowCheck::watchPlaces()
{
#if JUCE_LINUX || JUCE_BSD
    // the framework's display first: its handler of display errors then answers this watch's too
    juce::ignoreUnused (juce::XWindowSystem::getInstance());
#endif
    shownPlaces = std::make_unique<ShownPlaces> (Application::nameAndVersion);
}

bool WindowCheck::placesHeard (juce::Component& window) const
{
    if (shownPlaces == nullptr || window.getPeer() == nullptr)
        return true;
    const auto places = shownPlaces->places();
    return ! places.isEmpty()
        && places.getLast() == juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getPeer()->getBounds());
}

void WindowCheck::start()
{
    folder.getChildFile ("stop").deleteFile();
    startedMs = juce::Time::getMillisecondCounter();
    progressMs = startedMs;
    // from before the window shows where it is not shown yet: the start's sizes as the display shows them
    if (auto* window = mainWindow())
    {
        window->addComponentListener (this);
        noteShownSize();
    }
    // screenshots only where the script asks for them (the smallest screen): each one costs a read of the whole screen
    wantsScreenshots = folder.getChildFile ("screenshots").existsAsFile();
#if JUCE_LINUX || JUCE_BSD
    if (auto* system = juce::XWindowSystem::getInstance(); system != nullptr && system->getDisplay() != nullptr)
    {
        auto* display = system->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        const auto atom = x->xInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        managerRuns = atom != None
                   && x->xGetWindowProperty (display, x->xDefaultRootWindow (display), atom, 0, 1, False, XA_WINDOW, &type, &format,
                                             &count, &after, &data) == Success
                   && count == 1;
        if (data != nullptr)
            x->xFree (data);
    }
#endif
    startTimer (tickMs);
}

void WindowCheck::say (const juce::String& text)
{
    // the time since the start: where a run spends its time
    progressMs = juce::Time::getMillisecondCounter();
    const auto seconds = (double) (progressMs - startedMs) / 1000.0;
    std::cout << "window-check: " << text << " [" << juce::String (seconds, 1) << " s]" << std::endl;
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
    if (window == nullptr || juce::Time::getMillisecondCounter() - progressMs > (juce::uint32) giveUpMs)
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
    // without a window manager no frame comes: nothing to wait for
    const bool frameKnown = (native && native->getTopAndBottom() > 0) || ! managerRuns;

    switch (phase)
    {
        case Phase::settling:
            // and the display's account of its places has caught up with where the program holds it
            if (window->isShowing() && stableTicks >= settleTicks && (frameKnown || ticks >= frameWaitTicks)
                && (placesHeard (*window) || ticks >= stepGiveUpTicks))
            {
                checkStart();
                startContent = holder->getBounds();
                steps = dialogSteps();
                insertInputSteps (steps);
                phase = Phase::dialogs;
            }
            break;
        case Phase::dialogs:
            if (stepDialogs() && hiddenWindowsReleased())
                countIdleWakes();
            break;
        case Phase::idling:
            break;
        case Phase::waitingForShrink:
            if (folder.getChildFile ("panel-coming").existsAsFile())
            {
                // the script maps a panel next: the window must leave the strip it reserves
                folder.getChildFile ("panel-coming").deleteFile();
                DesktopWorkArea::apply();
                workBefore = DesktopWorkArea::around (window->getScreenBounds());
                awaitingPanel = true;
                afterFollowing = Phase::waitingForShrink;
                phase = Phase::followingScreen;
                stepTicks = 0;
                stableTicks = 0;
                say ("waiting for a panel");
            }
            else if (holder->getBounds() != startContent)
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
            {
                finish();
            }
            else if (folder.getChildFile ("screen-changed").existsAsFile())
            {
                phase = Phase::followingScreen;
                stepTicks = 0;
                stableTicks = 0;
            }
            else
            {
                progressMs = juce::Time::getMillisecondCounter();   // waiting on the script, whose own limits hold
            }
            break;
        case Phase::followingScreen:
            if (followedScreen())
            {
                folder.getChildFile ("screen-changed").deleteFile();
                phase = std::exchange (afterFollowing, Phase::waitingForStop);
                startContent = holder->getBounds();
            }
            break;
    }
}

void WindowCheck::checkStart()
{
    auto& window = *mainWindow();
    const auto frame = window.frameSize();
    // the desktop's work area as the window manager or the panels publish it
    DesktopWorkArea::apply();
    const auto work = DesktopWorkArea::around (window.getScreenBounds());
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

    // shown at its place from the first: never moved once viewable (the display's own account)
    if (shownPlaces != nullptr)
    {
        const auto places = shownPlaces->places();
        shownPlaces.reset();
        juce::StringArray seen;
        for (auto p : places)
            seen.add (show (p));
        if (places.size() > 1)
            fail ("the window moved after it showed: " + seen.joinIntoString (", then "));
        else if (places.isEmpty())
            fail ("the window was never seen on the screen");
    }

    // shown at its start size from the first: no jump once a manager's frame is known
    window.removeComponentListener (this);
    if (shownSizes.size() > 1)
    {
        juce::StringArray seen;
        for (auto p : shownSizes)
            seen.add (juce::String (p.x) + " x " + juce::String (p.y));
        fail ("the window changed its size after it showed: " + seen.joinIntoString (", then "));
    }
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

bool WindowCheck::followedScreen()
{
    auto& window = *mainWindow();
    auto* holder = window.getContentComponent();
    DesktopWorkArea::apply();
    const auto work = DesktopWorkArea::around (window.getScreenBounds());
    const auto frame = window.frameSize();
    const auto expected = WindowPlacement::startBounds (work, frame, { MainComponent::initialWidth, MainComponent::initialHeight });
    const auto content = holder->getScreenBounds();
    // a panel is waited for until the work area shows it
    const bool there = content == expected && stableTicks >= settleTicks && (! awaitingPanel || work != workBefore);
    if (! there && ++stepTicks < stepGiveUpTicks)
        return false;
    if (awaitingPanel && work == workBefore)
        fail ("the panel never showed in the work area " + show (work));
    awaitingPanel = false;
    const auto outer = frame.addedTo (content);
    say ("followed the screen: work area " + show (work) + ", window " + show (outer) + ", content " + show (content));
    if (content != expected)
        fail ("after the screen changed the window's content stands at " + show (content) + ", not where it opens on the new screen, "
              + show (expected));
    if (! work.contains (outer.getTopLeft()))
        fail ("after the screen changed the window's title bar " + show (outer) + " is off the work area " + show (work));
    screenshot ("screen-changed");
    return true;
}

std::vector<WindowCheck::DialogStep> WindowCheck::dialogSteps()
{
    auto* main = mainComponent();
    auto escape = [] (juce::Component& c) { pressKey (c, juce::KeyPress::escapeKey); };
    auto hidden = [] (const std::unique_ptr<juce::AlertWindow>& w) {
        return [&w] { return w == nullptr || (! w->isVisible() && ! w->isCurrentlyModal (false)); };
    };
    auto gone = [] (const std::unique_ptr<juce::AlertWindow>& w) { return [&w] { return w == nullptr; }; };
    auto modalShown = [] (const std::unique_ptr<juce::AlertWindow>& w) {
        return [&w] { return w != nullptr && w->isCurrentlyModal (false) ? showing (w.get()) : nullptr; };
    };
    auto none = [] (juce::Component&) {};
    auto stays = [] { return true; };
    // a box opened over `below`: above it with the keyboard focus, closed by Escape (its "OK")
    auto boxOver = [this, escape] (const juce::String& name, std::function<void()> open, std::function<juce::Component*()> below) {
        return DialogStep { name, std::move (open), [this] { return newModalBox(); },
                            [this, name, below] (juce::Component& box) {
                                if (auto* under = below())
                                    checkAboveWithFocus (name, box, *under);
                            },
                            escape, [this] { return newModalBox() == nullptr; },
                            [below] (juce::Component& box) { return below() == nullptr || aboveWithFocus (box, *below()); } };
    };
    auto* bank = main->bankCommands.get();
    auto* library = main->localPresetPanel.get();
    auto& firmwareWindow = main->firmwareWindowHolder();
    bank->seams.chooseBackupFile = [this] (juce::FileChooser&) { return folder.getChildFile ("Check backup.bkp"); };
    return {
        // Escape closes About as its "OK" does
        { "about", [main] { main->showAboutWindow(); }, [main] { return showing (main->aboutWindow.get()); }, none, escape,
          hidden (main->aboutWindow) },
        { "global-settings", [main] { main->openGlobalSettings(); }, [main] { return showing (main->globalSettingsWindow.get()); },
          none, escape, hidden (main->globalSettingsWindow) },
        // "Save config": the outcome's box (an error's where the pedal fails) opens over the dialog as it closes
        { "global-settings-again", [main] { main->openGlobalSettings(); }, [main] { return showing (main->globalSettingsWindow.get()); },
          none, none, stays },
        boxOver ("settings-saved-box", [main] { main->globalSettingsPanel->onSend (QZ_globalSettings::Send::save); },
                 [] { return static_cast<juce::Component*> (mainWindow()); }),
        { "midi-map", [main] { main->openMidiMapping(); }, [main] { return showing (main->midiMapWindow.get()); }, none, none, stays },
        // a CC number another function uses: the "Mapping swapped" notice
        boxOver ("midi-swap-notice",
                 [main] { main->midiPanel->box (1).setText (main->midiPanel->box (0).getText(), juce::sendNotificationSync); },
                 [main] { return static_cast<juce::Component*> (main->midiMapWindow.get()); }),
        { "midi-map-closed", [] {}, [main] { return showing (main->midiMapWindow.get()); }, none, escape, hidden (main->midiMapWindow) },
        { "export-all", [main] { main->batchExportPrompt(); }, [main] { return showing (main->batchPrompt.get()); }, none, escape,
          hidden (main->batchPrompt) },
        // the "i" bubble whole inside the form, over none of its buttons
        { "export-info", [main] {
              main->exportPresetPrompt();
              main->exportForm->infoButton->triggerClick();
          },
          [main] { return main->exportForm->bubble->isVisible() ? showing (main->exportPrompt.get()) : nullptr; },
          [this, main] (juce::Component&) { checkBubble ("export-info", *main->exportForm); }, escape, hidden (main->exportPrompt) },
        // written to the library, for the library's own dialogs below
        { "export", [main] { main->exportPresetPrompt(); }, [main] { return showing (main->exportPrompt.get()); }, none,
          [main] (juce::Component&) { main->exportForm->actionButton->triggerClick(); }, hidden (main->exportPrompt) },
        { "library-edit", [library] { library->openEditPopup (0); }, [library] { return showing (library->editPopup.get()); }, none, none,
          stays },
        // the file gone behind the program's back: the library's result box over its dialog
        boxOver ("library-result-box",
                 [library] {
                     library->editFile.deleteFile();
                     library->modifyAction();
                 },
                 [library] { return static_cast<juce::Component*> (library->editPopup.get()); }),
        { "library-edit-closed", [] {}, [library] { return showing (library->editPopup.get()); }, none, escape,
          hidden (library->editPopup) },
        { "retrieve-data", [main] { main->showRetrieveDataDialog(); }, [main] { return showing (main->retrieveDataWindow.get()); },
          none, escape, gone (main->retrieveDataWindow) },
        { "backup-prompt", [bank] { bank->backupPrompt(); }, modalShown (bank->backupPromptWindow), none, escape,
          hidden (bank->backupPromptWindow) },
        { "restore-prompt", [bank] { bank->restoreCommand(); }, modalShown (bank->restorePromptWindow), none, escape,
          gone (bank->restorePromptWindow) },
        { "factory-reset-prompt", [bank] { bank->factoryResetCommand(); }, modalShown (bank->factoryResetPromptWindow), none, escape,
          gone (bank->factoryResetPromptWindow) },
        // the firmware windows as the update shows them, the link's strip lent as their body
        { "firmware-download", [main, &firmwareWindow] {
              DownloadWindow::open (firmwareWindow, main->link(), DownloadWindow::title,
                                    [&firmwareWindow] { DownloadWindow::close (firmwareWindow.get()); });
          },
          modalShown (firmwareWindow), none, none, stays },
        // Connect while it is up: refused with a box over it
        boxOver ("firmware-refused-box", [main] { main->firmware->refuseConnect(); },
                 [&firmwareWindow] { return static_cast<juce::Component*> (firmwareWindow.get()); }),
        // Escape does nothing there; its "Cancel" ends the download
        { "firmware-download-cancelled", [] {}, modalShown (firmwareWindow), none,
          [] (juce::Component& w) {
              pressKey (w, juce::KeyPress::escapeKey);
              if (auto* download = dynamic_cast<DownloadWindow*> (&w); download != nullptr && download->cancelButton() != nullptr)
                  download->cancelButton()->triggerClick();
          },
          hidden (firmwareWindow) },
        // no way out but the end of the update (the status timer closes it)
        { "firmware-update", [main, &firmwareWindow] { DownloadWindow::open (firmwareWindow, main->link(), DownloadWindow::updateTitle); },
          modalShown (firmwareWindow), none,
          [main, &firmwareWindow] (juce::Component&) {
              DownloadWindow::close (firmwareWindow.get());
              main->returnProgressStrip();
          },
          hidden (firmwareWindow) },
    };
}

void WindowCheck::checkBubble (const juce::String& name, juce::Component& form)
{
    auto* exportForm = dynamic_cast<QZ_exportPreset*> (&form);
    if (exportForm == nullptr)
        return;
    const auto bubble = exportForm->bubble->getBounds();
    say ("dialog " + name + ": the bubble at " + show (bubble) + " in the form " + show (form.getLocalBounds()));
    if (! form.getLocalBounds().contains (bubble))
        fail (name + ": the bubble " + show (bubble) + " is cut by the form " + show (form.getLocalBounds()));
    for (auto* b : { exportForm->infoButton.get(), exportForm->actionButton.get(), exportForm->cancelButton.get() })
        if (b->isVisible() && b->getBounds().intersects (bubble))
            fail (name + ": the bubble " + show (bubble) + " covers \"" + b->getButtonText() + "\" " + show (b->getBounds()));
}

bool WindowCheck::stepDialogs()
{
    if (step >= steps.size())
        return true;
    auto& s = steps[step];
    ++stepTicks;
    if (stepTicks == 1 && stepState == StepState::opening)
    {
        stepWindow = nullptr;
        focusedAtOpen = juce::Component::getCurrentlyFocusedComponent();
        modalBefore.clear();
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            modalBefore.add (modal.getModalComponent (i));
        // through the message loop, as a click would: a modal loop it runs does not nest in this timer.
        // Nothing of the step is looked at before it has run: a tick may come first on a loaded machine.
        opened = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([open = s.open, ran = opened] {
            *ran = true;
            open();
        });
        return false;
    }
    if (stepState == StepState::opening && ! *opened && stepTicks <= stepGiveUpTicks)
        return false;
    if (stepTicks > stepGiveUpTicks)
    {
        fail (s.name + (stepState == StepState::opening ? ": the dialog never showed" : ": the dialog stays on the screen after it was closed"));
        if (stepWindow != nullptr)
            stepWindow->setVisible (false);
        stepState = StepState::opening;
        stepTicks = 0;
        ++step;
        return false;
    }
    if (stepState == StepState::opening)
    {
        auto* shown = s.shown();
        if (shown == nullptr)
            return false;
        // on the screen where the program thinks it is: the window manager (if any) has placed and shown it
        if (! placedOnScreen (*shown) && stepTicks < stepGiveUpTicks)
            return false;
        // the event the step waits for (a box above its dialog with the focus); the checks tell what is missing
        if (s.settled && ! s.settled (*shown) && stepTicks < stepGiveUpTicks)
            return false;
        stepWindow = shown;
        checkDialog (s.name, *shown);
        s.check (*shown);
        screenshot (s.name);
        stepState = StepState::closing;
        stepTicks = 1;
        s.close (*shown);
        return false;
    }
    if (stepState == StepState::closing)
    {
        if (! s.closed())
            return false;
        // a dialog or box ended (not one left open for the next step): the keyboard goes back
        if (stepWindow == nullptr || ! stepWindow->isShowing())
        {
            stepState = StepState::focusReturning;
            stepTicks = 1;
        }
    }
    if (stepState == StepState::focusReturning)
    {
        juce::String why;
        if (! focusCameBack (&why))
        {
            if (stepTicks < stepGiveUpTicks)
                return false;
            fail (s.name + ": " + why);
        }
    }
    stepState = StepState::opening;
    stepTicks = 0;
    ++step;
    return step >= steps.size();
}

bool WindowCheck::hiddenWindowsReleased()
{
    juce::StringArray holding;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && ! peer->getComponent().isVisible())
            holding.add ("\"" + peer->getComponent().getName() + "\"");
    if (holding.isEmpty())
        return true;
    if (++releaseTicks < stepGiveUpTicks)
        return false;
    fail ("every dialog ended: hidden windows still hold native windows, each with a frame timer that wakes the idle program: "
          + holding.joinIntoString (", "));
    return true;
}

void WindowCheck::countIdleWakes()
{
    auto* window = mainWindow();
    if (window == nullptr)
        return;
    phase = Phase::idling;
    // this check's own ticks would wake the message thread twenty times a second
    stopTimer();
    say ("idle: counting the wakes");
    idleWakes = std::make_unique<IdleWakes> (
        *window, mainComponent(), [this] (const juce::String& counted) { say ("idle: " + counted); },
        [this] (const juce::StringArray& failures) {
            idleWakes.reset();
            for (const auto& f : failures)
                fail ("idle: " + f);
            if (auto* w = mainWindow())
                startContent = w->getContentComponent()->getBounds();
            progressMs = juce::Time::getMillisecondCounter();
            phase = Phase::waitingForShrink;
            say ("ready");
            startTimer (tickMs);
        });
}

bool WindowCheck::focusCameBack (juce::String* why) const
{
    // the topmost modal window still showing (a dialog a box was over), else the main window
    juce::Component* back = mainWindow();
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = showing (modal.getModalComponent (i)))
        {
            back = c;
            break;
        }
    if (back == nullptr)
        return true;
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = 0;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revert);
    if (focus == 0 || focus == PointerRoot || topLevelOf (display, focus) != topLevelOf (display, nativeOf (*back)))
    {
        if (why != nullptr)
            *why = "the keyboard focus did not come back to \"" + back->getName() + "\" after it closed ("
                 + (focus == 0 ? juce::String ("nowhere") : focus == PointerRoot ? juce::String ("pointer root")
                                                          : "window 0x" + juce::String::toHexString ((juce::int64) focus))
                 + ")";
        return false;
    }
#endif
    // and to the field that had it, where that is still there (a button may lose it as the program opens its
    // dialog: Global Settings turns the window's controls off while it reads the pedal)
    if (dynamic_cast<juce::TextEditor*> (focusedAtOpen.getComponent()) != nullptr && focusedAtOpen->isShowing()
        && back->isParentOf (focusedAtOpen)
        && ! focusedAtOpen->hasKeyboardFocus (true))
    {
        if (why != nullptr)
            *why = "the keyboard focus came back to the window but not to the field \"" + focusedAtOpen->getName() + "\", which had it";
        return false;
    }
    return true;
}

juce::Component* WindowCheck::newModalBox() const
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    auto* top = modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
    return ! modalBefore.contains (top) && dynamic_cast<juce::AlertWindow*> (top) != nullptr ? showing (top) : nullptr;
}

void WindowCheck::checkDialog (const juce::String& name, juce::Component& dialog)
{
    DesktopWorkArea::apply();
    const auto work = DesktopWorkArea::around (mainWindow()->getScreenBounds());
    auto outer = dialog.getScreenBounds();
    if (auto* peer = dialog.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            outer = frame->addedTo (outer);
    say ("dialog " + name + " at " + show (outer) + " in the work area " + show (work));
    if (! work.contains (outer))
        fail (name + ": the dialog " + show (outer) + " is not inside the work area " + show (work));

    // every button shown whole as the dialog opens: inside the dialog, and
    // inside the part of the panel its view shows (the window check's screens,
    // 600 px high and more, leave room for every dialog's buttons unscrolled);
    // the main window's lists scroll by design: there, in reach by scrolling
    const bool scrolledByDesign = &dialog == mainWindow();
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (auto* b = dynamic_cast<juce::Button*> (child))
            {
                auto* view = b->findParentComponentOfClass<juce::Viewport>();
                const bool inView = view != nullptr && dialog.isParentOf (view);
                const auto inside = ! inView ? dialog.getLocalBounds()
                                  : scrolledByDesign ? view->getViewedComponent()->getLocalBounds()
                                                     : view->getViewArea();
                const auto at = inView ? view->getViewedComponent()->getLocalArea (b->getParentComponent(), b->getBounds())
                                       : dialog.getLocalArea (b->getParentComponent(), b->getBounds());
                if (! inside.contains (at))
                    fail (name + ": \"" + b->getButtonText() + "\" " + show (at) + " is cut (shown " + show (inside) + ")");
            }
            walk (*child);
        }
    };
    walk (dialog);
    for (auto* view : dialog.getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (view); v != nullptr && ! dialog.getLocalBounds().contains (v->getBounds()))
            fail (name + ": its view " + show (v->getBounds()) + " is cut by the dialog");
}

bool WindowCheck::aboveWithFocus (juce::Component& box, juce::Component& below, juce::String* why)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto boxTop = topLevelOf (display, nativeOf (box)), belowTop = topLevelOf (display, nativeOf (below));
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int boxAt = -1, belowAt = -1;
    if (x->xQueryTree (display, x->xDefaultRootWindow (display), &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        // bottom first
        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == boxTop) boxAt = (int) i;
            if (children[i] == belowTop) belowAt = (int) i;
        }
        x->xFree (children);
    }
    if (boxAt < 0 || belowAt < 0 || boxAt < belowAt)
    {
        if (why != nullptr)
            *why = "the window is not above the one it belongs to (stacked at " + juce::String (boxAt) + ", that one at "
                 + juce::String (belowAt) + ")";
        return false;
    }
    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus (display, &focus, &revert);
    if (focus == 0 || focus == PointerRoot || topLevelOf (display, focus) != boxTop)
    {
        if (why != nullptr)
            *why = "the window does not have the keyboard focus";
        return false;
    }
#else
    juce::ignoreUnused (box, below, why);
#endif
    return true;
}

void WindowCheck::checkAboveWithFocus (const juce::String& name, juce::Component& box, juce::Component& below)
{
    juce::String why;
    if (! aboveWithFocus (box, below, &why))
        fail (name + ": " + why);
}

void WindowCheck::screenshot (const juce::String& name)
{
    // the whole screen as the display server holds it, read in-process (no
    // picture program started for each of the steps)
    if (! wantsScreenshots)
        return;
    const auto file = folder.getChildFile ("dialog-" + name + ".png");
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    juce::Image picture;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto root = x->xDefaultRootWindow (display);
        XWindowAttributes attributes {};
        x->xGetWindowAttributes (display, root, &attributes);
        if (auto* image = x->xGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                                        AllPlanes, ZPixmap))
        {
            picture = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < attributes.height; ++y)
                for (int px = 0; px < attributes.width; ++px)
                    pixels.setPixelColour (px, y, juce::Colour ((juce::uint32) XGetPixel (image, px, y)).withAlpha ((juce::uint8) 0xff));
            XDestroyImage (image);
        }
    }
    if (picture.isValid())
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (picture, out))
            say ("no screenshot written to " + file.getFullPathName());
    }
#else
    juce::ignoreUnused (file);
#endif
}

void WindowCheck::finish()
{
    stopTimer();
    say (failures == 0 ? "passed" : juce::String (failures) + " failures");
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (failures == 0 ? 0 : 1);
    juce::JUCEApplicationBase::quit();
}

//==============================================================================
// Real input: the menu after a dialog, the chooser's close and Escape

namespace
{
bool runXdotool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    return tool.start (command, 0) && tool.waitForProcessToFinish (120000) && tool.getExitCode() == 0;
}

// The open command menu: the framework's menu window, modal and on the screen.
juce::Component* openMenu()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->getName() == "menu" && modal->isShowing() ? modal : nullptr;
}

template <typename T>
T* findChildOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            return t;
        if (auto* found = findChildOf<T> (*child))
            return found;
    }
    return nullptr;
}

juce::Component* shownChooser()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return dynamic_cast<juce::FileChooserDialogBox*> (modal) != nullptr ? showing (modal) : nullptr;
}

#if JUCE_LINUX || JUCE_BSD
// A question to the window manager on a connection of its own, answered after
// everything it got before it (the user's click among them): the window's
// title written again as it stands, which the manager answers by writing the
// title it shows (_NET_WM_VISIBLE_NAME), seen here as a change of it.
struct ManagerRoundTrip
{
    explicit ManagerRoundTrip (::Window w) : window (w)
    {
        auto* x = juce::X11Symbols::getInstance();
        display = x->xOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        shown = x->xInternAtom (display, "_NET_WM_VISIBLE_NAME", False);
        const auto name = x->xInternAtom (display, "_NET_WM_NAME", False);
        const auto utf8 = x->xInternAtom (display, "UTF8_STRING", False);
        x->xSelectInput (display, window, PropertyChangeMask);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* title = nullptr;
        if (x->xGetWindowProperty (display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &title) == Success
            && title != nullptr && format == 8)
            x->xChangeProperty (display, window, name, utf8, 8, PropModeReplace, title, (int) count);
        else
            shown = None;   // nothing to ask with: no wait
        if (title != nullptr)
            x->xFree (title);
        x->xSync (display, False);
    }
    ~ManagerRoundTrip()
    {
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }
    bool answered()
    {
        if (display == nullptr)
            return true;
        auto* x = juce::X11Symbols::getInstance();
        XEvent e {};
        while (! got && x->xCheckTypedWindowEvent (display, window, PropertyNotify, &e))
            got = e.xproperty.atom == shown;
        return got || shown == None;
    }
    ::Window window;
    ::Display* display = nullptr;
    Atom shown = None;
    bool got = false;   // the answer came (asked again, it stays answered)
};
#endif

// A window manager's notice of the window's place (a synthetic ConfigureNotify), from a connection of its own.
void sendPlaceNotice (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* x = juce::X11Symbols::getInstance();
    auto* display = x->xOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const auto target = nativeOf (window);
    const auto place = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getPeer()->getBounds());
    auto notice = placeNotice (display, target, place);
    x->xSendEvent (display, target, False, StructureNotifyMask, &notice);
    x->xSync (display, False);
    x->xCloseDisplay (display);
#else
    juce::ignoreUnused (window);
#endif
}

// The menu opened by a real click on "Menu", followed until the window
// manager has handled that click (and the program what the manager sent).
// Each stage waits for its event, however long a loaded machine takes.
struct MenuClick : juce::Button::Listener
{
    bool sent = false, clicked = false, taken = false, handled = false, noticeSent = false;
    juce::String waitingFor;   // why the click is not sent yet
    int settleTicks = 0;
#if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<ManagerRoundTrip> before, manager;
#endif
    juce::Component::SafePointer<juce::Button> button;
    void buttonClicked (juce::Button*) override { taken = true; }
    void listen (juce::Button& b)
    {
        button = &b;
        b.addListener (this);
    }
    void reset()
    {
        if (button != nullptr)
            button->removeListener (this);
        button = nullptr;
        sent = clicked = taken = handled = noticeSent = false;
        waitingFor.clear();
        settleTicks = 0;
#if JUCE_LINUX || JUCE_BSD
        before.reset();
        manager.reset();
#endif
    }
    ~MenuClick() override { reset(); }
};
} // namespace

bool WindowCheck::canTakeClick (juce::Component& target, juce::String* why)
{
    auto* window = target.getTopLevelComponent();
    const auto reason = ! target.isShowing()                                  ? "not showing"
                      : ! target.isEnabled()                                  ? "not enabled"
                      : target.isCurrentlyBlockedByAnotherModalComponent()    ? "blocked by a modal window"
                      : ! placedOnScreen (*window)                            ? "its window not where the program holds it"
                                                                              : "";
    if (*reason != 0)
    {
        if (why != nullptr)
        {
            *why = reason;
            // which window blocks it, and how it stands
            auto& modal = *juce::ModalComponentManager::getInstance();
            for (int i = 0; i < modal.getNumModalComponents(); ++i)
                if (auto* m = modal.getModalComponent (i))
                    *why << " [" << typeid (*m).name() << " \"" << m->getName() << "\"" << (m->isVisible() ? " visible" : " hidden")
                         << (m->isOnDesktop() ? " on the desktop" : "") << "]";
        }
        return false;
    }
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto at = juce::Desktop::getInstance().getDisplays().logicalToPhysical (target.getScreenBounds().getCentre());
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto root = x->xDefaultRootWindow (display);
    int atX = 0, atY = 0;
    ::Window top = 0;
    x->xTranslateCoordinates (display, root, root, at.x, at.y, &atX, &atY, &top);
    if (top != topLevelOf (display, nativeOf (*window)))
    {
        if (why != nullptr)
            *why = "another window on top at its centre";
        return false;
    }
#endif
    return true;
}

bool WindowCheck::click (juce::Component& target)
{
    const auto at = juce::Desktop::getInstance().getDisplays().logicalToPhysical (target.getScreenBounds().getCentre());
    return runXdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
}

bool WindowCheck::key (const juce::String& keys)
{
    return runXdotool ({ "key", keys });
}

void WindowCheck::insertInputSteps (std::vector<DialogStep>& into)
{
    auto input = inputSteps();
    // the first click after the start before every dialog; the others right after About closed
    into.insert (into.begin(), std::move (input.front()));
    input.erase (input.begin());
    auto at = std::find_if (into.begin(), into.end(), [] (const DialogStep& s) { return s.name == "about"; });
    into.insert (at == into.end() ? at : std::next (at), std::make_move_iterator (input.begin()), std::make_move_iterator (input.end()));

    // the choosers from the keyboard alone before the typed Add (whose menu click follows); the screen's change
    // last, where the screen is wider than 1024 px (the lower screens are the script's own smallest sizes)
    auto keys = chooserKeySteps();
    at = std::find_if (into.begin(), into.end(), [] (const DialogStep& s) { return s.name == "library-add-typed"; });
    into.insert (at, std::make_move_iterator (keys.begin()), std::make_move_iterator (keys.end()));
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); display != nullptr && display->totalArea.getWidth() > 1024)
        into.push_back (screenChangeStep());
}

std::vector<WindowCheck::DialogStep> WindowCheck::inputSteps()
{
    auto* main = mainComponent();
    auto* window = mainWindow();
    // "Menu" clicked as the user clicks, right after a dialog or chooser closed:
    // the menu is open, and still open once the manager has handled the click
    auto menuStep = [this, main, window] (const juce::String& name) {
        auto state = std::make_shared<MenuClick>();
        return DialogStep {
            name,
            [this, main, state] {
                state->reset();
                // on the screen: scrolled into view where the window scrolls
                if (auto* view = dynamic_cast<juce::Viewport*> (mainWindow()->getContentComponent()))
                    view->setViewPositionProportionately (1.0, 1.0);
            },
            [this, main, state, window]() -> juce::Component* {
                const bool givingUp = stepTicks + 1 >= stepGiveUpTicks;
                if (! state->sent)
                {
#if JUCE_LINUX || JUCE_BSD
                    // the manager done with all it got before (a dialog's close, the focus it moves then)
                    if (managerRuns && state->before == nullptr)
                        state->before = std::make_unique<ManagerRoundTrip> (nativeOf (*window));
                    if (state->before != nullptr && ! state->before->answered())
                    {
                        state->waitingFor = "the window manager never answered";
                        return givingUp ? window : nullptr;
                    }
#endif
                    // the click goes once the button can take it, and under a manager once the
                    // manager has given the window the focus (a menu closes on a focus that leaves)
                    if (! canTakeClick (*main->menuButton, &state->waitingFor))
                        return givingUp ? window : nullptr;   // the check says why
                    if (managerRuns && ! (window->getPeer()->isFocused() && juce::Process::isForegroundProcess()))
                    {
                        state->waitingFor = "the manager never gave the window the focus";
                        return givingUp ? window : nullptr;
                    }
                    state->sent = true;
                    state->listen (*main->menuButton);
                    state->clicked = click (*main->menuButton);
#if JUCE_LINUX || JUCE_BSD
                    if (managerRuns)
                        state->manager = std::make_unique<ManagerRoundTrip> (nativeOf (*mainWindow()));
#endif
                    return nullptr;
                }
                if (! state->clicked)
                    return window;   // the check says why
                // the button has the click: the menu opens as it takes it
                if (! state->taken)
                    return givingUp ? window : nullptr;
#if JUCE_LINUX || JUCE_BSD
                if (state->manager != nullptr && ! state->manager->answered())
                    return givingUp ? window : nullptr;
#endif
                if (! state->handled)
                {
                    // what the display server sent before its answer is read, and handed on by the next tick
                    juce::ignoreUnused (juce::Desktop::getMousePosition());
                    state->handled = true;
                    return nullptr;
                }
                if (++state->settleTicks < 2)
                    return nullptr;
                if (! state->noticeSent)
                {
                    if (openMenu() == nullptr)
                        return window;
                    // What openbox sends a window a click raised or focused, when its
                    // own state says so (it did for the first click on a window idle
                    // for about six seconds): the window's place as it stands. Sent
                    // here after every click, so that the check does not depend on
                    // the manager's timing.
                    sendPlaceNotice (*window);
                    juce::ignoreUnused (juce::Desktop::getMousePosition());
                    state->noticeSent = true;
                    state->settleTicks = 0;
                    return nullptr;
                }
                auto* menu = openMenu();
                return menu != nullptr ? menu : window;
            },
            [this, name, state] (juce::Component& shown) {
                if (! state->sent)
                    fail (name + ": Menu never took a click: " + state->waitingFor);
                else if (! state->clicked)
                    fail (name + ": no click could be sent (xdotool)");
                else if (! state->taken)
                    fail (name + ": the click on Menu never reached the button");
                else if (! state->noticeSent)
                    fail (name + ": the click on Menu opened no menu, or it closed at once");
                else if (openMenu() == nullptr || &shown != openMenu())
                    fail (name + ": the menu closed on the manager's notice of the window's unchanged place");
            },
            [] (juce::Component&) { juce::PopupMenu::dismissAllActiveMenus(); },
            [] { return openMenu() == nullptr; } };
    };

    // the backup file chooser as ">Restore" opens it, its result kept
    auto chooserResult = std::make_shared<juce::Array<juce::File>>();
    auto openChooser = [chooserResult] {
        chooserResult->add (juce::File ("/still open"));
        *chooserResult = FileChooserWindow::open (BankCommands::backupChooserTitle, "*.bkp", false);
    };
    auto chooserEnded = [chooserResult] { return shownChooser() == nullptr && chooserResult->isEmpty(); };
    auto withFocus = [window] (juce::Component& box) { return aboveWithFocus (box, *window); };
    return {
        menuStep ("menu-at-start"),
        menuStep ("menu-after-dialog"),
        // the manager's close (Alt+F4 under openbox; without a manager, the same request sent to the window)
        { "chooser-closed-by-manager", openChooser, [] { return shownChooser(); }, [] (juce::Component&) {},
          [this] (juce::Component& box) {
              if (managerRuns)
              {
                  if (! key ("alt+F4"))
                      fail ("chooser-closed-by-manager: no key could be sent (xdotool)");
              }
              else if (auto* peer = box.getPeer())
              {
                  peer->handleUserClosingWindow();
              }
          },
          chooserEnded, withFocus },
        // Escape, pressed on the keyboard, still ends a chooser afterwards
        { "chooser-escape", openChooser, [] { return shownChooser(); }, [] (juce::Component&) {},
          [this] (juce::Component&) {
              if (! key ("Escape"))
                  fail ("chooser-escape: no key could be sent (xdotool)");
          },
          chooserEnded, withFocus },
        // the library's Add chooser (several files): a full path typed on the keyboard alone, as it opens
        // with the focus in its file field; one Return chooses the file
        { "library-add-typed",
          [this, chooserResult] {
              folder.getChildFile ("typed-preset.json").replaceWithText ("{}");
              chooserResult->add (juce::File ("/still open"));
              *chooserResult = FileChooserWindow::open (QZ_localPreset::chooserTitle, "*.json", true);
          },
          [] { return shownChooser(); }, [this] (juce::Component& box) { checkChooserFocus ("library-add-typed", box); },
          [this] (juce::Component&) {
              if (! runXdotool ({ "type", folder.getChildFile ("typed-preset.json").getFullPathName() }) || ! key ("Return"))
                  fail ("library-add-typed: no key could be sent (xdotool)");
          },
          [this, chooserResult] {
              return shownChooser() == nullptr && *chooserResult == juce::Array<juce::File> { folder.getChildFile ("typed-preset.json") };
          },
          chooserHasKeyboard },
        menuStep ("menu-after-chooser"),
    };
}

//==============================================================================
// The choosers from the keyboard alone, a close request, and a dialog open while the screen changes

namespace
{
juce::File toolGiven (const char* name)
{
    // where the script says (its arguments), not beside this program: a copy of it run elsewhere finds them too
    const auto given = juce::SystemStats::getEnvironmentVariable (juce::String ("WINDOW_CHECK_") + juce::String (name).toUpperCase().replace ("-", "_"), {});
    return given.isNotEmpty() ? juce::File (given) : juce::File();
}

// A close request sent to the window from a connection of its own, as a window
// manager or a desktop tool sends it: only to a window that lists the protocol
// (false where it does not).
bool sendCloseRequest (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* x = juce::X11Symbols::getInstance();
    auto* display = x->xOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto target = nativeOf (window);
    const auto protocols = x->xInternAtom (display, "WM_PROTOCOLS", False);
    const auto deleteWindow = x->xInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (x->xGetWindowProperty (display, target, protocols, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
        && data != nullptr && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            listed = listed || reinterpret_cast<const unsigned long*> (data)[i] == deleteWindow;
    if (data != nullptr)
        x->xFree (data);
    if (listed)
    {
        auto request = closeRequest (display, target, protocols, deleteWindow);
        x->xSendEvent (display, target, False, NoEventMask, &request);
        x->xSync (display, False);
    }
    x->xCloseDisplay (display);
    return listed;
#else
    juce::ignoreUnused (window);
    return false;
#endif
}
} // namespace

bool WindowCheck::chooserHasKeyboard (juce::Component& box)
{
    auto* window = mainWindow();
    return window != nullptr && aboveWithFocus (box, *window) && box.hasKeyboardFocus (true);
}

void WindowCheck::checkChooserFocus (const juce::String& name, juce::Component& box)
{
    auto* field = FileChooserWindow::Controls (box).field;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (field == nullptr || focused != field)
        fail (name + ": the chooser opened with the keyboard in " + (focused == nullptr ? juce::String ("nothing") : focused->getName().quoted() + " ("
              + typeid (*focused).name() + ")") + ", not in its file field");
}

void WindowCheck::screenshotAlways (const juce::String& name)
{
    const juce::ScopedValueSetter<bool> always (wantsScreenshots, true);
    screenshot (name);
}

std::vector<WindowCheck::DialogStep> WindowCheck::chooserKeySteps()
{
    auto result = std::make_shared<juce::Array<juce::File>>();
    auto openBackupChooser = [result] {
        result->add (juce::File ("/still open"));
        *result = FileChooserWindow::open (BankCommands::backupChooserTitle, "*.bkp", false);
    };
    const auto keysFolder = folder.getChildFile ("keys");
    const auto backup = keysFolder.getChildFile ("Check keys.bkp");
    // the keys sent one by one, each once the chooser shows what the one before did
    enum class Keys { folderTyped, listFocused, fileSelected, chosen };
    auto keys = std::make_shared<Keys> (Keys::folderTyped);
    return {
        { "chooser-keys",
          [openBackupChooser, keysFolder, backup, keys] {
              keysFolder.createDirectory();
              backup.replaceWithText ("AMTN_BACKUP");
              *keys = Keys::folderTyped;
              openBackupChooser();
          },
          [] { return shownChooser(); },
          [this] (juce::Component& box) {
              checkChooserFocus ("chooser-keys", box);
              screenshotAlways ("chooser-keys");
          },
          // the folder's path typed and Return: the chooser shows that folder
          [this, keysFolder] (juce::Component&) {
              if (! runXdotool ({ "type", keysFolder.getFullPathName() }) || ! key ("Return"))
                  fail ("chooser-keys: no key could be sent (xdotool)");
          },
          [this, result, backup, keysFolder, keys] {
              auto* box = shownChooser();
              if (box == nullptr)
                  return *keys == Keys::chosen && *result == juce::Array<juce::File> { backup };
              const FileChooserWindow::Controls controls (*box);
              auto* browser = controls.browser;
              auto* list = controls.list;
              switch (*keys)
              {
                  case Keys::folderTyped:
                      // its file listed (read on a thread of its own, then laid out): Tab goes on to the list
                      if (browser == nullptr || list == nullptr || browser->getRoot() != keysFolder || list->getModel() == nullptr
                          || list->getModel()->getNumRows() != 1 || list->getViewport()->getViewedComponent()->getHeight() != list->getRowHeight())
                          return false;
                      *keys = Keys::listFocused;
                      if (! key ("Tab"))
                          fail ("chooser-keys: no key could be sent (xdotool)");
                      return false;
                  case Keys::listFocused:
                      if (list == nullptr || ! list->hasKeyboardFocus (true))
                          return false;
                      *keys = Keys::fileSelected;
                      if (! key ("Down"))
                          fail ("chooser-keys: no key could be sent (xdotool)");
                      return false;
                  case Keys::fileSelected:
                      if (list == nullptr || list->getNumSelectedRows() != 1)
                          return false;
                      screenshotAlways ("chooser-keys-list");
                      *keys = Keys::chosen;
                      if (! key ("Return"))
                          fail ("chooser-keys: no key could be sent (xdotool)");
                      return false;
                  case Keys::chosen:
                      break;
              }
              return false;
          },
          chooserHasKeyboard },
        // a close request sent to the chooser's window ends it as its "Cancel" does
        { "chooser-close-request", openBackupChooser, [] { return shownChooser(); }, [] (juce::Component&) {},
          [this] (juce::Component& box) {
              if (! sendCloseRequest (box))
              {
                  fail ("chooser-close-request: the chooser's window does not list WM_DELETE_WINDOW in its WM_PROTOCOLS");
                  pressKey (box, juce::KeyPress::escapeKey);   // on with the run
              }
          },
          [result] { return shownChooser() == nullptr && result->isEmpty(); }, chooserHasKeyboard },
    };
}

WindowCheck::DialogStep WindowCheck::screenChangeStep()
{
    auto* main = mainComponent();
    struct Change
    {
        ~Change()
        {
            if (panel != nullptr)
                panel->kill();
        }
        int stage = 0;
        int waited = 0;
        juce::Rectangle<int> screen;
        bool withPanel = false;
        std::unique_ptr<juce::ChildProcess> panel;
    };
    auto change = std::make_shared<Change>();
    constexpr int panelHeight = 168;
    // the program has read the screen as it is now, and the dialog stands wholly inside its work area
    auto followed = [change] (juce::Component& dialog) {
        DesktopWorkArea::apply();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto work = DesktopWorkArea::around (dialog.getScreenBounds());
        return display != nullptr && display->totalArea == change->screen && (! change->panel || work.getY() >= panelHeight)
            && work.contains (dialog.getScreenBounds()) && placedOnScreen (dialog);
    };
    return {
        "dialog-follows-screen",
        [main] { main->openGlobalSettings(); },
        [this, main, change, followed]() -> juce::Component* {
            auto* dialog = showing (main->globalSettingsWindow.get());
            if (dialog == nullptr || ! placedOnScreen (*dialog))
                return nullptr;
            if (change->stage == 0)
            {
                const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
                const auto screen = display != nullptr ? display->totalArea : juce::Rectangle<int>();
                // A panel where the lower screen leaves room for the dialog's buttons unscrolled. Without a window
                // manager a panel that comes while the program runs is not watched for here: the screen is cut lower
                // instead, below the dialog's height (and to another size than the script's last change), to a work
                // area 600 px high beside the panels the screen already has (lower, the dialog scrolls its buttons).
                const auto reserved = display != nullptr ? display->totalArea.getHeight() - display->userArea.getHeight() : 0;
                change->screen = managerRuns ? juce::Rectangle<int> (1024, std::min (screen.getHeight(), 768))
                                             : juce::Rectangle<int> (1024, 600 + reserved);
                change->withPanel = managerRuns && change->screen.getHeight() >= 768;
                const auto size = juce::String (change->screen.getWidth()) + "x" + juce::String (change->screen.getHeight());
                say ("dialog-follows-screen: Global Settings at " + show (dialog->getScreenBounds()) + ", the screen cut to " + size);
                juce::ChildProcess resize;
                if (! resize.start (juce::StringArray { toolGiven ("screen-size").getFullPathName(), size }, 0)
                    || ! resize.waitForProcessToFinish (120000) || resize.getExitCode() != 0)
                {
                    fail ("dialog-follows-screen: the screen could not be changed (screen-size)");
                    change->stage = 3;
                    return dialog;
                }
                change->stage = 1;
                change->waited = 0;
                return nullptr;
            }
            // each change waited for as the dialog follows it; where it never does, the checks say so after the step's patience
            if (change->stage < 3 && ! followed (*dialog) && ++change->waited < stepGiveUpTicks / 2)
                return nullptr;
            if (change->stage == 1)
            {
                checkDialog ("dialog-follows-screen", *dialog);
                screenshotAlways ("dialog-follows-screen");
                if (! change->withPanel)
                    return dialog;
                say ("dialog-follows-screen: a " + juce::String (panelHeight) + " px panel appears");
                change->panel = std::make_unique<juce::ChildProcess>();
                if (! change->panel->start (juce::StringArray { toolGiven ("desktop-panel").getFullPathName(), juce::String (panelHeight) }, 0))
                {
                    fail ("dialog-follows-screen: no panel could be started (desktop-panel)");
                    change->panel.reset();
                    return dialog;
                }
                change->stage = 2;
                change->waited = 0;
                return nullptr;
            }
            if (change->stage == 2)
            {
                screenshotAlways ("dialog-follows-panel");
                change->stage = 3;
            }
            return dialog;
        },
        [] (juce::Component&) {},
        [main, change] (juce::Component&) {
            if (change->panel != nullptr)
                change->panel->kill();
            main->globalSettingsPanel->cancelButton->triggerClick();
        },
        [main] { return main->globalSettingsWindow == nullptr || ! main->globalSettingsWindow->isVisible(); },
    };
}
