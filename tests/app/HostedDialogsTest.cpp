// The main window's dialogs on small work areas: Global Settings, the MIDI
// map and the choice of presets to export wholly inside the work area with every button in reach (the panel
// scrolls inside the dialog where the area is too low), the old-firmware
// dialog at the size its text and buttons take, and About closed by Escape as
// by its "OK"; dialogs and boxes already open follow a work area that shrinks
// under them. The work area is published on the display's root window as a
// window manager does; a manager of the test's own frames the main window.
#include "app/MainComponentFixture.h"
#include "app/ApplicationProbe.h"
#include "common/Pump.h"
#include "common/SnapshotFile.h"

#include "app/DialogKinds.h"
#include "app/QZ_promptBase.h"
#include "look/DialogWindows.h"
#include "look/RepaintPacer.h"
#include "platform/DesktopWorkArea.h"
#include "platform/WindowFrameExtents.h"
#include "presets/QZ_exportAllPreset.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"

#include "platform/FrameworkX11.h"
#include "common/X11Events.h"

#include <algorithm>
#include <map>

namespace
{
using R = juce::Rectangle<int>;

void drain()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// a window manager's work area on the root window, taken back at the end
struct PublishedWorkArea
{
    Display* display = XOpenDisplay (nullptr);

    explicit PublishedWorkArea (R area)
    {
        if (display == nullptr)
            return;
        const long v[4] = { area.getX(), area.getY(), area.getWidth(), area.getHeight() };
        XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (v), 4);
        XSync (display, False);
    }

    ~PublishedWorkArea()
    {
        if (display == nullptr)
            return;
        XDeleteProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False));
        XSync (display, False);
        XCloseDisplay (display);
        DesktopWorkArea::apply();
    }
};

juce::Viewport* viewOf (juce::Component& dialog)
{
    for (auto* c : dialog.getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (c))
            return v;
    return nullptr;
}

// Every button of the dialog in reach: inside the dialog, or inside the panel
// its view scrolls and shown once scrolled to. The dialog wholly in the area.
// Where the panel need not scroll, every button shows whole as it opens.
void expectWholeAndInReach (juce::AlertWindow& dialog, R work, const juce::String& what, bool scrolls = true)
{
    SCOPED_TRACE (what.toStdString());
    EXPECT_TRUE (work.contains (dialog.getScreenBounds())) << dialog.getScreenBounds().toString() << " in " << work.toString();
    auto* view = viewOf (dialog);
    ASSERT_NE (view, nullptr) << "the panel is not in a view";
    EXPECT_TRUE (dialog.getLocalBounds().contains (view->getBounds())) << view->getBounds().toString();
    auto& panel = *view->getViewedComponent();
    for (auto* child : panel.getChildren())
    {
        auto* b = dynamic_cast<juce::Button*> (child);
        if (b == nullptr || ! b->isVisible())
            continue;
        EXPECT_TRUE (panel.getLocalBounds().contains (b->getBounds())) << b->getButtonText();
        if (! scrolls)
            EXPECT_TRUE (view->getViewArea().contains (b->getBounds())) << b->getButtonText() << " cut as the dialog opens";
        // scrolled as far as it takes, it shows whole
        view->setViewPosition (std::max (0, b->getRight() - view->getViewWidth()), std::max (0, b->getBottom() - view->getViewHeight()));
        EXPECT_TRUE (view->getViewArea().contains (b->getBounds())) << b->getButtonText() << " out of reach";
    }
    view->setViewPosition (0, 0);
}

// the top-level window (a child of the root) holding the display's keyboard focus; 0 for none, the root or pointer root
::Window focusedTopLevel (Display* display)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow (display))
        return 0;
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return focus;
        focus = parent;
    }
}

::Window nativeOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// A window manager whose frame is a title bar alone (no side or bottom
// border), run by the test between turns of the message loop. It publishes a
// work area, answers a window's request for the frame it will get, maps a
// window with its frame's corner where the window asked to be (a window's
// gravity is its top-left corner: the window itself the title bar lower) and,
// once mapped, takes a place the window asks for as its frame's.
struct TitleBarManager
{
    Display* display = XOpenDisplay (nullptr);
    const int titleBar;
    ::Window check = 0;
    std::map<::Window, juce::Point<int>> mappedAt;   // each window's own corner as it was mapped
    juce::StringArray movesAfterMapping;

    TitleBarManager (int bar, R workArea) : titleBar (bar)
    {
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        check = XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0);
        setWindows (root, "_NET_SUPPORTING_WM_CHECK", check);
        setWindows (check, "_NET_SUPPORTING_WM_CHECK", check);
        const Atom supported[] = { atom ("_NET_REQUEST_FRAME_EXTENTS"), atom ("_NET_FRAME_EXTENTS"), atom ("_NET_WORKAREA") };
        XChangeProperty (display, root, atom ("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (supported), 3);
        const long area[4] = { workArea.getX(), workArea.getY(), workArea.getWidth(), workArea.getHeight() };
        XChangeProperty (display, root, atom ("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (area), 4);
        XSelectInput (display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync (display, False);
    }

    ~TitleBarManager()
    {
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        for (auto* name : { "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA" })
            XDeleteProperty (display, root, atom (name));
        XDestroyWindow (display, check);
        XCloseDisplay (display);
        DesktopWorkArea::apply();
    }

    Atom atom (const char* name) { return XInternAtom (display, name, False); }

    void setWindows (::Window on, const char* name, ::Window value)
    {
        XChangeProperty (display, on, atom (name), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    }

    void tellFrame (::Window w)
    {
        const long extents[4] = { 0, 0, titleBar, 0 };   // left, right, top, bottom
        XChangeProperty (display, w, atom ("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (extents), 4);
    }

    // handles what the program has asked for so far
    void serve()
    {
        if (display == nullptr)
            return;
        // a window the program has destroyed since it asked: nothing to say of it
        const auto programsHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == ClientMessage && e.xclient.message_type == atom ("_NET_REQUEST_FRAME_EXTENTS"))
            {
                tellFrame (e.xclient.window);
            }
            else if (e.type == MapRequest && mappedAt.count (e.xmaprequest.window) != 0)
            {
                XMapWindow (display, e.xmaprequest.window);   // framed already
            }
            else if (e.type == MapRequest)
            {
                const auto w = e.xmaprequest.window;
                ::Window root = 0;
                int x = 0, y = 0;
                unsigned int width = 0, height = 0, border = 0, depth = 0;
                XGetGeometry (display, w, &root, &x, &y, &width, &height, &border, &depth);
                XMoveWindow (display, w, x, y + titleBar);
                tellFrame (w);
                XMapWindow (display, w);
                mappedAt[w] = { x, y + titleBar };
            }
            else if (e.type == ConfigureRequest)
            {
                const auto& r = e.xconfigurerequest;
                auto changes = requestedChanges (r);
                if (auto mapped = mappedAt.find (r.window); mapped != mappedAt.end() && (r.value_mask & (CWX | CWY)) != 0)
                {
                    changes.y += titleBar;
                    if (juce::Point<int> (changes.x, changes.y) != mapped->second)
                        movesAfterMapping.add (juce::Point<int> (changes.x, changes.y).toString());
                }
                XConfigureWindow (display, r.window, (unsigned int) (r.value_mask & (CWX | CWY | CWWidth | CWHeight)), &changes);
            }
        }
        XSync (display, False);
        XSetErrorHandler (programsHandler);
    }
};
} // namespace

class HostedDialogs : public MainComponentFixture
{
protected:
    // the program as it runs, its main window made with the fixture's content and shown (null if it never showed)
    std::unique_ptr<Application> startProgram (QuitProbe& quit)
    {
        auto app = makeApplication (quit);
        app->makeContent = [this] { return makeMain(); };
        app->initialise ({});
        if (! pumpUntil ([&] { return app->mainWindow->isShowing(); }))
            app.reset();
        return app;
    }
};

TEST_F (HostedDialogs, SettingsMidiMapAndExportAllWholeInsideEveryWorkAreaWithTheirButtonsInReach)
{
    auto s = seams();
    s.runModalDialog = [] (juce::AlertWindow&) { return 0; };
    auto main = std::make_unique<MainComponent> (s);
    main->setVisible (true);

    struct Case { const char* name; R work; bool scrolls; };
    const Case cases[] = {
        { "1024x768", { 0, 0, 1024, 768 }, false },
        { "1366x768-top30", { 0, 30, 1366, 738 }, false },
        // a 600 px work area (a 1024 x 600 screen, or a 168 px panel on 1024 x 768): the button rows whole
        { "1000x600", { 0, 0, 1000, 600 }, false },
        { "1024x540", { 0, 0, 1024, 540 }, true },
    };
    for (const auto& c : cases)
    {
        PublishedWorkArea published (c.work);
        main->openMidiMapping();
        drain();
        auto& map = *main->midiMapWindow;
        ASSERT_TRUE (map.isShowing());
        writeSnapshot (map, juce::String ("dialog-midi-map-") + c.name + ".png");
        expectWholeAndInReach (map, c.work, juce::String ("MIDI map, ") + c.name, c.scrolls);
        // the seventh tab and the Value Range column (to the panel's right edge) shown whole, unscrolled
        auto* view = viewOf (map);
        ASSERT_NE (view, nullptr);
        const auto& lastTab = *main->midiPanel->pageButtons.back();
        EXPECT_TRUE (view->getViewArea().contains (lastTab.getBounds())) << c.name;
        EXPECT_EQ (view->getViewWidth(), main->midiPanel->getWidth()) << c.name << ": the whole width shows";
        EXPECT_EQ (view->getVerticalScrollBar().isVisible(), c.scrolls) << c.name;
        main->midiPanel->cancelButton->triggerClick();
        drain();
        EXPECT_FALSE (map.isVisible());

        // opened, whole and in reach, closed by its Cancel
        const auto check = [&] (auto open, auto window, auto cancel, const char* snapshot, const char* title) {
            open();
            drain();
            auto& dialog = *window();
            ASSERT_TRUE (dialog.isShowing()) << title;
            writeSnapshot (dialog, juce::String ("dialog-") + snapshot + "-" + c.name + ".png");
            expectWholeAndInReach (dialog, c.work, juce::String (title) + ", " + c.name, c.scrolls);
            cancel().triggerClick();
            drain();
            EXPECT_FALSE (dialog.isVisible()) << title;
        };
        check ([&] { main->openGlobalSettings(); }, [&] { return main->globalSettingsWindow.get(); },
               [&]() -> juce::Button& { return *main->globalSettingsPanel->cancelButton; }, "global-settings", "Global Settings");
        check ([&] { main->batchExportPrompt(); }, [&] { return main->batchPrompt.get(); },
               [&]() -> juce::Button& { return *main->batchForm->cancelButton; }, "export-all", "Select presets to export");
    }
}

TEST_F (HostedDialogs, OpenDialogsAndTheirBoxesFollowTheWorkAreaAsItShrinks)
{
    // the program as it runs: the desktop's changes come from the display to the main window and its dialogs
    QuitProbe quit;
    auto app = startProgram (quit);
    ASSERT_NE (app, nullptr) << "the window never showed";
    auto& main = *app->mainWindow->getMainComponent();

    // the screen shrinks (a monitor of 1024 x 768, then 800 x 600), then a 168 px panel at its foot
    struct Step { const char* name; R work; bool scrolls; };
    const Step shrinking[] = {
        { "1024x768", { 0, 0, 1024, 768 }, false },
        { "800x600", { 0, 0, 800, 600 }, false },
        { "800x600 with a 168 px panel", { 0, 0, 800, 432 }, true },
    };
    struct Dialog { const char* name; std::function<void()> open; std::function<juce::AlertWindow*()> window; std::function<void()> close; };
    const Dialog dialogs[] = {
        { "Global Settings", [&] { main.openGlobalSettings(); }, [&] { return main.globalSettingsWindow.get(); },
          [&] { main.globalSettingsPanel->cancelButton->triggerClick(); } },
        { "MIDI map", [&] { main.openMidiMapping(); }, [&] { return main.midiMapWindow.get(); },
          [&] { main.midiPanel->cancelButton->triggerClick(); } },
    };
    for (const auto& d : dialogs)
    {
        d.open();
        ASSERT_TRUE (pumpUntil ([&] { return d.window() != nullptr && d.window()->isShowing(); })) << d.name;
        auto& dialog = *d.window();
        // a box over it, as a send's outcome shows one
        DialogWindows::messageBox ("DA Ridora", "The box over the dialog.");
        juce::Component* box = nullptr;
        ASSERT_TRUE (pumpUntil ([&] {
            box = juce::Component::getCurrentlyModalComponent();
            return box != nullptr && box != &dialog && box->isShowing();
        }));
        {
            std::vector<std::unique_ptr<PublishedWorkArea>> published;
            for (const auto& step : shrinking)
            {
                published.push_back (std::make_unique<PublishedWorkArea> (step.work));
                const auto where = juce::String (d.name) + ", " + step.name;
                // the hang guard only: the display's notice moves them at once
                EXPECT_TRUE (pumpUntil ([&] { return step.work.contains (dialog.getScreenBounds()) && step.work.contains (box->getScreenBounds()); }))
                    << where << ": the dialog " << dialog.getScreenBounds().toString() << " and its box " << box->getScreenBounds().toString()
                    << " stay outside the work area " << step.work.toString();
                expectWholeAndInReach (dialog, step.work, where, step.scrolls);
                // the box still over the dialog
                EXPECT_TRUE (dialog.getScreenBounds().contains (box->getScreenBounds().getCentre())) << where;
                writeSnapshot (dialog, juce::String ("dialog-followed-") + juce::String (d.name).replace (" ", "-") + "-" + juce::String (step.name).replace (" ", "-") + ".png");
            }
            published.clear();
        }
        box->exitModalState (0);
        d.close();
        drain();
    }
    app->shutdown();
}

// Without a window manager, as the panel's reservation is published: the
// window has no frame here, so this tells nothing of a frame left under the
// panel; the window check maps a panel over the title bar alone under openbox.
TEST_F (HostedDialogs, TheMainWindowLeavesAPanelComeOverItsTitleBarOrSide)
{
    QuitProbe quit;
    auto app = startProgram (quit);
    ASSERT_NE (app, nullptr) << "the window never showed";
    auto& window = *app->mainWindow;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    // each a panel of 60 px along one edge, room enough left for the window at its size
    const std::pair<const char*, R> panels[] = {
        { "along the top", screen.withTrimmedTop (60) },
        { "along the left", screen.withTrimmedLeft (60) },
    };
    for (const auto& [edge, work] : panels)
    {
        ASSERT_FALSE (work.contains (window.getScreenBounds())) << edge << ": the window is out of the panel's way already";
        PublishedWorkArea published (work);
        // the hang guard only: the display's notice moves it at once
        EXPECT_TRUE (pumpUntil ([&, work = work] { return work.contains (window.frameSize().addedTo (window.getContentComponent()->getScreenBounds())); }))
            << edge << ": the window " << window.getScreenBounds().toString() << " stays under the panel, the work area " << work.toString();
        // back to the whole screen: the window's start place
        window.placeAtStart();
    }
    app->shutdown();
}

TEST_F (HostedDialogs, AChangeOfTheDesktopReadsTheDisplaysAgainAndKeepsTheIdleFrameRate)
{
    QuitProbe quit;
    auto app = startProgram (quit);
    ASSERT_NE (app, nullptr) << "the window never showed";
    // the framework's displays as they were before a second monitor was unplugged
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    ASSERT_EQ (displays.displays.size(), 1);
    auto gone = displays.displays.getReference (0);
    gone.isMain = false;
    gone.totalArea = gone.userArea = gone.totalArea.translated (gone.totalArea.getWidth(), 0);
    displays.displays.add (gone);

    const auto screen = displays.displays.getReference (0).totalArea;
    PublishedWorkArea published (screen.withTrimmedTop (30));
    // the hang guard only: the display's notice reads them at once
    EXPECT_TRUE (pumpUntil ([&] { return displays.displays.size() == 1; })) << "the monitor gone is still among the displays";
    EXPECT_TRUE (pumpUntil ([&] { return displays.displays.getReference (0).userArea == screen.withTrimmedTop (30); }));
    // read again, the display has its own frame rate (100 Hz where it reports
    // none): a window moved from then on would tick at it while idle
    EXPECT_EQ (displays.displays.getReference (0).verticalFrequencyHz, std::optional<double> (RepaintPacer::idleFrameRateHz));
    app->shutdown();
}

TEST_F (HostedDialogs, EscapeClosesAboutAsItsOkDoes)
{
    sim->removeAllPedals();
    auto main = makeMain();
    auto& about = *main->aboutWindow;
    for (int round = 0; round < 2; ++round)
    {
        main->showAboutWindow();
        drain();
        ASSERT_TRUE (about.isShowing());
        ASSERT_TRUE (about.isCurrentlyModal());
        about.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        drain();
        EXPECT_FALSE (about.isCurrentlyModal());
        EXPECT_FALSE (about.isVisible()) << "Escape left About on the screen";
    }
    main->showAboutWindow();
    drain();
    static_cast<juce::Component&> (about).userTriedToCloseWindow();   // what a window manager's close does
    drain();
    EXPECT_FALSE (about.isVisible()) << "the close button left About on the screen";
}

TEST_F (HostedDialogs, OldFirmwareDialogTakesTheSizeOfItsTextAndButtons)
{
    const juce::String message = "Update Required: Please update your device firmware to v1.3.0 or higher to continue using this software.";
    auto alert = DialogKinds::minimumFirmware (message);
    PublishedWorkArea published ({ 0, 0, 1024, 768 });
    DialogWindows::centre (*alert);
    writeSnapshot (*alert, "dialog-update-required.png");
    EXPECT_TRUE (R (0, 0, 1024, 768).contains (alert->getScreenBounds()));
    juce::Array<juce::Button*> buttons;
    for (auto* c : alert->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c))
            buttons.add (b);
    ASSERT_EQ (buttons.size(), 2);
    for (auto* b : buttons)
        EXPECT_TRUE (alert->getLocalBounds().reduced (5).contains (b->getBounds())) << b->getButtonText() << " cut or at the edge";
    EXPECT_EQ (buttons[1]->getButtonText(), "Quit DA Ridora");
    // the text keeps its margins: laid out as wide as the window less them, it ends above the buttons
    juce::AttributedString text;
    text.append ("DA Ridora\n\n" + message, alert->getLookAndFeel().getAlertWindowMessageFont());
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, (float) alert->getWidth() - 40.0f);
    EXPECT_LE (layout.getWidth(), (float) alert->getWidth() - 40.0f);
    EXPECT_LT (10.0f + layout.getHeight(), (float) buttons[0]->getY());
}

// Without a window manager nobody hands the keyboard on when a window goes:
// each dialog kind, ended by Escape, gives it back to the main window (and the
// field that had it), where the display would leave it on the root window.
TEST_F (HostedDialogs, EachDialogGivesTheKeyboardBackToTheWindowAsItEnds)
{
    QuitProbe quit;
    auto app = startProgram (quit);
    ASSERT_NE (app, nullptr) << "the window never showed";
    auto& window = *app->mainWindow;
    auto* main = window.getMainComponent();
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto hasKeyboard = [&] (juce::Component& w) { return focusedTopLevel (display) == nativeOf (w); };
    window.toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return hasKeyboard (window); }));
    // a field of the window holds the keyboard as each dialog opens
    auto* field = [&] {
        std::function<juce::TextEditor* (juce::Component&)> find = [&] (juce::Component& c) -> juce::TextEditor* {
            for (auto* child : c.getChildren())
            {
                if (auto* t = dynamic_cast<juce::TextEditor*> (child); t != nullptr && t->isShowing() && t->getWantsKeyboardFocus())
                    return t;
                if (auto* found = find (*child))
                    return found;
            }
            return nullptr;
        };
        return find (*main);
    }();

    // Global Settings reads the pedal first, its controls off meanwhile: the window has the keyboard as it opens
    const struct { const char* name; std::function<void()> open; bool fieldKeepsIt; } kinds[] = {
        { "About", [main] { main->showAboutWindow(); }, true },
        { "Global Settings", [main] { main->openGlobalSettings(); }, false },
        { "the export of one preset", [main] { main->exportPresetPrompt(); }, true },
        { "a message box", [] { DialogWindows::messageBox ("DA Ridora", "A box with one button."); }, true },
    };
    for (const auto& [name, open, fieldKeepsIt] : kinds)
    {
        SCOPED_TRACE (name);
        if (field != nullptr)
        {
            field->grabKeyboardFocus();
            ASSERT_TRUE (field->hasKeyboardFocus (false)) << "the field did not take the keyboard";
        }
        open();
        juce::Component* dialog = nullptr;
        ASSERT_TRUE (pumpUntil ([&] {
            dialog = juce::Component::getCurrentlyModalComponent();
            return dialog != nullptr && dialog->isShowing() && hasKeyboard (*dialog);
        })) << "the dialog never took the keyboard";
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpUntil ([&] { return juce::Component::getCurrentlyModalComponent() == nullptr && hasKeyboard (window); }))
            << "the keyboard stays off the window once the dialog ended (the display's focus: 0x"
            << juce::String::toHexString ((juce::int64) focusedTopLevel (display)) << ")";
        if (field != nullptr && fieldKeepsIt)
            EXPECT_TRUE (pumpUntil ([&] { return field->hasKeyboardFocus (false); })) << "the field that had the keyboard lost it";
    }
    XCloseDisplay (display);
    app->shutdown();
}

// A close request (as a desktop tool sends it without a window manager) to the
// main window ends the program before any dialog has shown, as on a display no
// window manager had used before the program opened it.
TEST_F (HostedDialogs, ACloseRequestToTheWindowQuitsBeforeAnyDialogShowed)
{
    auto& atoms = const_cast<juce::XWindowSystemUtilities::Atoms&> (juce::XWindowSystem::getInstance()->getAtoms());
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    atoms.protocols = None;
    atoms.protocolList[Atoms::DELETE_WINDOW] = None;

    QuitProbe quit;
    auto app = startProgram (quit);
    ASSERT_NE (app, nullptr) << "the window never showed";
    auto& window = *app->mainWindow;
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto native = nativeOf (window);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool listed = false;
    if (XGetWMProtocols (display, native, &protocols, &count) != 0 && protocols != nullptr)
    {
        listed = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
        XFree (protocols);
    }
    EXPECT_TRUE (listed) << "the window does not list WM_DELETE_WINDOW in its WM_PROTOCOLS";
    auto request = closeRequest (display, native, XInternAtom (display, "WM_PROTOCOLS", False), deleteWindow);
    XSendEvent (display, native, False, NoEventMask, &request);
    XFlush (display);
    EXPECT_TRUE (pumpUntil ([&] { return quit.quits > 0; })) << "the close request was ignored";
    XCloseDisplay (display);
    app->shutdown();
}

// Under a manager that tells the frame before the window shows, the window
// maps with its frame's corner where the program placed it and never moves
// after: also where the place it asks for comes out the same with the frame
// as without (a work area lower than the window's smallest height, the frame
// a title bar alone), and the framework, told the frame meanwhile, would take
// the frame off that place once more.
TEST_F (HostedDialogs, TheWindowMapsWhereTheManagersFrameLeavesItAndStays)
{
    constexpr int titleBar = 24;
    const struct { const char* what; R work; } cases[] = {
        { "the whole screen", { 0, 0, 1280, 800 } },
        { "a work area lower than the window's smallest height", { 0, 380, 1280, 420 } },
    };
    for (const auto& [what, work] : cases)
    {
        SCOPED_TRACE (what);
        TitleBarManager manager (titleBar, work);
        ASSERT_NE (manager.display, nullptr);
        QuitProbe quit;
        auto app = makeApplication (quit);
        app->makeContent = [this] { return makeMain(); };
        app->initialise ({});
        auto& window = *app->mainWindow;
        // the window shown and framed, and the watch of its frame ended (it
        // places the window again once): the window's own timer is that watch
        const auto& frameWatch = (const juce::Timer&) window;
        ASSERT_TRUE (pumpUntil ([&] {
            manager.serve();
            return window.isShowing() && WindowFrameExtents::held (window) && ! frameWatch.isTimerRunning();
        })) << "the window never showed framed";
        ASSERT_TRUE (runPostedMessages());
        manager.serve();
        const auto native = nativeOf (window);
        ASSERT_EQ (manager.mappedAt.count (native), 1u);
        const auto mapped = manager.mappedAt[native];
        EXPECT_GE (mapped.y - titleBar, work.getY()) << "the frame mapped above the work area: the window at " << mapped.toString();
        EXPECT_EQ (window.getScreenPosition(), mapped) << "the program holds the window at " << window.getScreenPosition().toString();
        EXPECT_TRUE (manager.movesAfterMapping.isEmpty()) << "mapped at " << mapped.toString() << ", then moved to "
                                                          << manager.movesAfterMapping.joinIntoString (", ");
        app->shutdown();
    }
}
