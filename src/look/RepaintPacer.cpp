#include "look/RepaintPacer.h"

#include "look/PendingDisplayEvents.h"

#include <algorithm>
#include <utility>

namespace
{
RepaintPacer* installed = nullptr;

std::vector<juce::MouseListener*> windowMouseListeners;
std::vector<juce::Component::SafePointer<juce::Component>> mouseHookedWindows;

void hookMouseListeners (juce::Component& window)
{
    for (auto& hooked : mouseHookedWindows)
        if (hooked == &window)
            return;

    // forget the windows that have gone
    mouseHookedWindows.erase (std::remove_if (mouseHookedWindows.begin(), mouseHookedWindows.end(),
                                              [] (const auto& w) { return w == nullptr; }),
                              mouseHookedWindows.end());
    mouseHookedWindows.emplace_back (&window);
    for (auto* listener : windowMouseListeners)
        window.addMouseListener (listener, true);
}

// Sits on a window as its cached image only to learn of every repaint asked for
// in it; a window on the desktop never paints through its cached image. It also
// watches where its window shows, so that the area the window leaves when it is
// hidden, closed, moved or made smaller is painted again in the windows under it.
class RepaintHook : public juce::CachedComponentImage,
                    private juce::ComponentListener
{
public:
    explicit RepaintHook (juce::Component& c) : component (c)
    {
        component.addComponentListener (this);
        noteWhereItShows();
    }

    ~RepaintHook() override
    {
        if (listening)
            component.removeComponentListener (this);
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return noted(); }
    bool invalidate (const juce::Rectangle<int>&) override { return noted(); }
    void releaseResources() override {}

private:
    juce::Component& component;
    juce::Rectangle<int> shownAt;   // screen area, empty while hidden
    bool listening = true;

    static bool noted()
    {
        if (installed != nullptr)
            installed->noteActivity();
        return true;   // the window's own repaint goes ahead
    }

    void noteWhereItShows()
    {
        const auto now = component.isShowing() ? component.getScreenBounds() : juce::Rectangle<int>();
        const auto before = std::exchange (shownAt, now);
        if (! before.isEmpty() && ! now.contains (before))
            RepaintPacer::repaintUncoveredArea (before, &component);
    }

    void componentVisibilityChanged (juce::Component&) override { noteWhereItShows(); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { noteWhereItShows(); }
    void componentBeingDeleted (juce::Component&) override
    {
        component.removeComponentListener (this);
        listening = false;
        if (! shownAt.isEmpty())
            RepaintPacer::repaintUncoveredArea (std::exchange (shownAt, {}), &component);
    }
};
} // namespace

RepaintPacer::RepaintPacer()
{
    addWindowMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

RepaintPacer::~RepaintPacer()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeWindowMouseListener (this);
    stopTimer();
}

void RepaintPacer::install()
{
    if (installed != nullptr)
        return;

    // the windows' own frame timers read their rate from the display when they
    // start and when the window is moved or resized: one tick a second
    installed = new RepaintPacer();
    slowDisplays();
    installed->noteActivity();
}

void RepaintPacer::slowDisplays()
{
    if (installed == nullptr)
        return;
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    const auto before = std::exchange (installed->displayRates, {});
    for (int i = 0; i < displays.displays.size(); ++i)
    {
        // read again, a display has its own rate; one still slowed keeps the rate kept for it
        auto& display = displays.displays.getReference (i);
        const bool slowed = display.verticalFrequencyHz == std::optional<double> (idleFrameRateHz);
        installed->displayRates.push_back (slowed && (size_t) i < before.size() ? before[(size_t) i] : display.verticalFrequencyHz);
        display.verticalFrequencyHz = idleFrameRateHz;
    }
}

void RepaintPacer::uninstall()
{
    if (installed == nullptr)
        return;

    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (int i = 0; i < displays.displays.size() && i < (int) installed->displayRates.size(); ++i)
        displays.displays.getReference (i).verticalFrequencyHz = installed->displayRates[(size_t) i];

    delete std::exchange (installed, nullptr);
}

RepaintPacer* RepaintPacer::getInstance()
{
    return installed;
}

void RepaintPacer::noteActivity()
{
    lastActivity = juce::Time::getMillisecondCounter();
    if (! isTimerRunning())
        startTimer (framePeriodMs);
}

void RepaintPacer::hookDesktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr)
            continue;
        if (window->getCachedComponentImage() == nullptr)
            window->setCachedComponentImage (new RepaintHook (*window));
        hookMouseListeners (*window);
    }
}

void RepaintPacer::addWindowMouseListener (juce::MouseListener* listener)
{
    if (listener == nullptr || std::find (windowMouseListeners.begin(), windowMouseListeners.end(), listener) != windowMouseListeners.end())
        return;
    windowMouseListeners.push_back (listener);
    for (auto& window : mouseHookedWindows)
        if (window != nullptr)
            window->addMouseListener (listener, true);
}

void RepaintPacer::removeWindowMouseListener (juce::MouseListener* listener)
{
    windowMouseListeners.erase (std::remove (windowMouseListeners.begin(), windowMouseListeners.end(), listener),
                                windowMouseListeners.end());
    for (auto& window : mouseHookedWindows)
        if (window != nullptr)
            window->removeMouseListener (listener);
}

void RepaintPacer::repaintUncoveredArea (juce::Rectangle<int> screenArea, const juce::Component* leaving)
{
    // The windows under the area are marked here, whether or not the display
    // server tells them of it (the framework may read such a notice from the
    // server and leave it unhandled until the next input arrives), and the
    // next frame paints them, however long the program has been idle.
    auto& desktop = juce::Desktop::getInstance();
    bool marked = false;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == leaving || ! window->isShowing())
            continue;
        const auto area = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());
        if (area.isEmpty())
            continue;
        window->repaint (area);
        marked = true;
    }
    // nothing under the area: nothing to paint, no reason to wake
    if (marked && installed != nullptr)
        installed->noteActivity();
}

void RepaintPacer::paintPendingAreas()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            // what the window's own frame timer would have done first at full rate
            PendingDisplayEvents::takeFinishedPaints (*peer);
            peer->performAnyPendingRepaintsNow();
        }
}

void RepaintPacer::timerCallback()
{
    hookDesktopWindows();
    paintPendingAreas();

    // a modal box or menu may change without a repaint in a hooked window
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        lastActivity = juce::Time::getMillisecondCounter();

    if (juce::Time::getMillisecondCounter() - lastActivity >= (juce::uint32) quietPeriodMs)
        stopTimer();
}
