#pragma once

// The real window on the screen it opens on, checked from inside the program
// while a script outside (tests/simapp/window-on-screens.sh) plays the user
// and the window manager: the window's frame inside the work area at its start
// size, every control on the screen or scrolled into reach, and, once the
// script has asked the window to shrink, the content kept at its legible size
// and scrolling. Before that it opens the dialogs and boxes in turn as a user
// would (About, Global Settings and its outcome's box, the MIDI map and its
// "Mapping swapped" notice, the export dialogs with the "i" bubble, the
// library's edit dialog and its result box, retrieve-data, the backup,
// restore and factory-reset prompts, the firmware windows and the box over
// them) and checks each wholly inside the work area with every button in
// reach, boxes above the dialog they belong to with the keyboard focus, and
// that Escape closes what it should; a screenshot of the screen with each goes
// to its folder ("dialog-NAME.png") when the script leaves a file named
// "screenshots" there. Once they have all ended it counts how often the idle
// program wakes ("window-check: idle: ..."). It tells the script where it is by lines on standard
// output ("window-check: ready", "window-check: shrunk") and ends when the
// script leaves a file named "stop" in its folder. Where the script changes
// the screen's size while the program runs (and leaves a file named
// "screen-changed"), the window must move into the new work area as it would
// open there ("window-check: followed the screen"). So it must where the
// script maps a panel after the start: it leaves a file named "panel-coming"
// before "shrunk", waits for "window-check: waiting for a panel", maps the
// panel and waits for "window-check: followed the screen".

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class IdleWakes;

class WindowCheck : private juce::Timer, private juce::ComponentListener
{
public:
    explicit WindowCheck (juce::File folder);
    ~WindowCheck() override;

    // Before the window exists: from then on every place the display gives
    // the window while it shows is kept (the start's check: it never moves).
    void watchPlaces();
    void start();

private:
    struct ShownPlaces;
    std::unique_ptr<ShownPlaces> shownPlaces;
    enum class Phase { settling, dialogs, idling, waitingForShrink, shrinking, waitingForStop, followingScreen };

    // One dialog or box: how it opens, which window it is once shown, what is
    // checked on it, how it is closed and how that shows.
    struct DialogStep
    {
        juce::String name;
        std::function<void()> open;
        std::function<juce::Component*()> shown;
        std::function<void (juce::Component&)> check;
        std::function<void (juce::Component&)> close;
        std::function<bool()> closed;
        // waited for (at most the step's limit) before the checks: a box above its dialog with the focus
        std::function<bool (juce::Component&)> settled = {};
    };
    std::vector<DialogStep> dialogSteps();
    // Real input through the display server (xdotool), as the user gives it:
    // "Menu" clicked (press-release) first after the start and right after a
    // dialog or chooser closed; the file chooser closed by the window
    // manager's close (Alt+F4), then another ended by Escape; a file name
    // typed into the library's Add chooser. The first goes before every
    // dialog, the others right after About.
    std::vector<DialogStep> inputSteps();
    void insertInputSteps (std::vector<DialogStep>& into);
    // The file choosers from the keyboard alone (real keys, no click): a
    // folder's path typed and Return, Tab into the list, Down and Return
    // choose its file; and a chooser ended by a close request sent to its
    // window as a window manager or a desktop tool sends it. Before the typed
    // Add, whose menu click follows.
    std::vector<DialogStep> chooserKeySteps();
    // Last of all on a screen wider than 1024 px: Global Settings open while
    // the screen shrinks (to 1024 x 768 under a window manager, to 1024 x 600
    // without one) and, where that leaves 768 px and a window manager
    // publishes the work area, a 168 px panel appears: the
    // dialog follows each change, wholly inside the work area with its buttons
    // whole. The screen stays at its new size; the panel goes with the step.
    DialogStep screenChangeStep();
    // a screenshot of the screen whatever the script asked for (the steps whose pictures are looked at)
    void screenshotAlways (const juce::String& name);
    // the chooser above the main window with the X focus, and the keyboard handed on inside it
    static bool chooserHasKeyboard (juce::Component& box);
    // the keyboard in the chooser's file field as it opens
    void checkChooserFocus (const juce::String& name, juce::Component& box);
    // a step at a time: true once every step is done
    bool stepDialogs();
    void checkDialog (const juce::String& name, juce::Component& dialog);
    // the topmost modal window, a box, when it was not modal as the step began
    juce::Component* newModalBox() const;
    // After a dialog or box ended: the keyboard focus back on the window it
    // belonged to (the topmost modal window left, else the main window), and on
    // the field that had it as the step began where that is still there;
    // else why not, when asked. Without a window manager the program gives it back itself.
    bool focusCameBack (juce::String* why = nullptr) const;
    // Once every dialog has ended: no hidden window holds a native window (its
    // frame timer wakes the idle program, out of step with the main window's
    // once a window manager has moved that one). Waited for, then failed.
    bool hiddenWindowsReleased();
    int releaseTicks = 0;
    // Then, this check's own timer stopped, how often the idle program wakes
    // (said; failed where more than its own timers account for).
    std::unique_ptr<IdleWakes> idleWakes;
    void countIdleWakes();
    void checkAboveWithFocus (const juce::String& name, juce::Component& box, juce::Component& below);
    // the box stacked above the window it belongs to and holding the keyboard focus (said when `why` is given)
    static bool aboveWithFocus (juce::Component& box, juce::Component& below, juce::String* why = nullptr);
    // the export form's "i" bubble whole inside the form and over none of its buttons
    void checkBubble (const juce::String& name, juce::Component& form);
    void screenshot (const juce::String& name);

    void timerCallback() override;
    // the content's size each time it changes while the window shows, up to the start's checks
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void noteShownSize();
    // the last place the display gave the window is where the program holds it
    bool placesHeard (juce::Component& window) const;
    void checkStart();
    void checkShrunk();
    // after the script changed the screen's size: true once the window stands
    // where it would open on the new screen (said, with a failure after the give-up)
    bool followedScreen();
    // a real press-release click at a component's centre, a real key (xdotool); false where it could not be sent
    static bool click (juce::Component& target);
    // The target takes a real click now: shown, enabled and not blocked by a
    // modal window; its window where the program holds it on the display, and
    // on top at the target's centre (no window closed a moment ago whose frame
    // the manager has not taken away yet); else why not, when asked.
    static bool canTakeClick (juce::Component& target, juce::String* why = nullptr);
    static bool key (const juce::String& keys);
    // every control of the main component shown on the screen, scrolled into view where needed
    void checkControlsReachable (const juce::String& when);
    void fail (const juce::String& text);
    void say (const juce::String& text);
    void finish();

    juce::File folder;
    Phase phase = Phase::settling;
    int ticks = 0;
    int stableTicks = 0;
    juce::Rectangle<int> lastBounds;
    juce::Rectangle<int> startContent;
    juce::Rectangle<int> workBefore;   // before a panel the script maps while the program runs
    bool awaitingPanel = false;
    Phase afterFollowing = Phase::waitingForStop;
    juce::Array<juce::Point<int>> shownSizes;   // the content as the window showed, and each size after
    int failures = 0;
    juce::uint32 startedMs = 0;
    juce::uint32 progressMs = 0;   // the last step or word: the give-up counts from there
    bool wantsScreenshots = false;
    bool managerRuns = false;

    std::vector<DialogStep> steps;
    size_t step = 0;
    enum class StepState { opening, closing, focusReturning } stepState = StepState::opening;
    int stepTicks = 0;
    // set once the step's opening has run on the message loop (posted from a tick)
    std::shared_ptr<bool> opened = std::make_shared<bool> (false);
    juce::Component::SafePointer<juce::Component> stepWindow;
    juce::Component::SafePointer<juce::Component> focusedAtOpen;   // the control with the keyboard as the step began
    juce::Array<juce::Component*> modalBefore;   // compared, never used
};
