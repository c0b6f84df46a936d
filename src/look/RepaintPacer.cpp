#include "look/RepaintPacer.h"

#include <utility>

namespace
{
RepaintPacer* installed = nullptr;

// Sits on a window as its cached image only to learn of every repaint asked for
// in it; a window on the desktop never paints through its cached image.
class RepaintHook : public juce::CachedComponentImage
{
public:
    explicit RepaintHook (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return noted(); }
    bool invalidate (const juce::Rectangle<int>&) override { return noted(); }
    void releaseResources() override {}

private:
    juce::Component& component;

    static bool noted()
    {
        if (installed != nullptr)
            installed->noteActivity();
        return true;   // the window's own repaint goes ahead
    }
};
} // namespace

RepaintPacer::RepaintPacer()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

RepaintPacer::~RepaintPacer()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
}

void RepaintPacer::install()
{
    if (installed != nullptr)
        return;

    // the windows' own frame timers read their rate from the display when they
    // start and when the window is moved or resized: one tick a second
    installed = new RepaintPacer();
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
    {
        installed->displayRates.push_back (display.verticalFrequencyHz);
        display.verticalFrequencyHz = idleFrameRateHz;
    }
    installed->noteActivity();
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
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getCachedComponentImage() == nullptr)
            window->setCachedComponentImage (new RepaintHook (*window));
}

void RepaintPacer::paintPendingAreas()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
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
