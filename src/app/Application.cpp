#include "app/Application.h"
#include "app/MainComponent.h"
#include "app/MainLayout.h"
#include "app/WindowContent.h"
#include "app/WindowPlacement.h"
#include "look/DialogWindows.h"
#include "look/PendingDisplayEvents.h"
#include "look/RepaintPacer.h"
#include "platform/DesktopWorkArea.h"
#include "platform/DisplayEventRepairs.h"
#include "platform/WindowFrameExtents.h"

const char* const Application::nameAndVersion = "DA Ridora 1.5.3";
const char* const Application::quitRefusedText = "Updating still on process. Please do not close the program just yet.";

juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}

Application::Application()
{
    quitAction = [] { juce::JUCEApplicationBase::quit(); };
    showRefusal = [](const juce::String& title, const juce::String& text, const juce::String& button) {
        DialogWindows::messageBox(title, text, {}, juce::MessageBoxIconType::NoIcon, button);
    };
}

Application::~Application() = default;

const juce::String Application::getApplicationName()
{
    return nameAndVersion;
}

const juce::String Application::getApplicationVersion()
{
    return nameAndVersion;
}

void Application::initialise(const juce::String&)
{
    // windows paint at full rate only while something changes: an idle program sleeps
    RepaintPacer::install();
    // a key or paint notice that a waiting call read from the display is handed on at once
    PendingDisplayEvents::install();
    // the window manager's notice of a place the window already has closes no open menu
    DisplayEventRepairs::install();
    // a close request (a desktop tool's, without a window manager) ends the program from the start
    DialogWindows::listCloseRequests();
    // The component connects to the pedal and sizes itself before any window exists.
    auto content = makeContent ? makeContent() : std::make_unique<MainComponent>();
    auto* main = content.get();
    // below its legible size the component keeps it and scrolls in the window
    auto holder = std::make_unique<WindowContent>(std::move(content), [main] {
        return MainLayout::legibleMinimum(main->externalPanelWidth);
    });
    // The window gets its native peer once, after it is configured and placed:
    // each of these calls would otherwise recreate a peer already on the desktop.
    auto window = std::make_unique<MainWindow>(nameAndVersion, *this);
    window->setUsingNativeTitleBar(true);
    window->setContentOwned(holder.release(), true);
    window->setResizable(true, true);
    window->placeAtStart();
    window->addToDesktop();
    window->showWhenFramed();
    mainWindow = std::move(window);
    // the dialogs the content made ahead wait without native windows
    DialogWindows::releaseHiddenWindows(mainWindow.get());
    // a monitor unplugged, a resolution or a panel changed: the window stays in reach
    PendingDisplayEvents::onDesktopChange([this] {
        if (mainWindow != nullptr)
            mainWindow->followDesktop();
        // then the dialogs and boxes open over it
        DialogWindows::followDesktop();
    });
}

void Application::shutdown()
{
    // However the program ends (a quit with a dialog or a box still open
    // included), no window holds a look and feel of the window's content
    // when the content deletes it.
    releaseLookAndFeels();
    PendingDisplayEvents::onDesktopChange({});
    mainWindow.reset();
    DisplayEventRepairs::uninstall();
    PendingDisplayEvents::uninstall();
    RepaintPacer::uninstall();
}

void Application::releaseLookAndFeels()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    std::function<void(juce::Component&)> release = [&release](juce::Component& c) {
        c.setLookAndFeel(nullptr);
        for (auto* child : c.getChildren())
            release(*child);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent(i); window != nullptr && window != mainWindow.get())
            release(*window);
}

void Application::systemRequestedQuit()
{
    // an open menu is no dialog: a close of the window closes it and goes on
    juce::PopupMenu::dismissAllActiveMenus();
    // a backup, restore or factory reset runs on after its prompt: quitting would cut the pedal's bank write
    auto* content = mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
    const bool bankJobRunning = content != nullptr && content->isBankJobRunning();

    if ((mainWindow != nullptr && mainWindow->isCurrentlyBlockedByAnotherModalComponent()) || bankJobRunning)
    {
        showRefusal("DA Ridora", quitRefusedText, "Go back");
        return;
    }
    quitAction();
}

Application::MainWindow::MainWindow(const juce::String& name, Application& ownerApp)
    : juce::DocumentWindow(name,
                           juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           false),
      owner(ownerApp)
{
}

Application::MainWindow::~MainWindow() = default;

MainComponent* Application::MainWindow::getMainComponent() const
{
    auto* holder = dynamic_cast<WindowContent*>(getContentComponent());
    return holder != nullptr ? dynamic_cast<MainComponent*>(&holder->content()) : nullptr;
}

juce::BorderSize<int> Application::MainWindow::drawnFrame() const
{
    auto* content = getContentComponent();
    if (content == nullptr)
        return {};
    return { content->getY(), content->getX(), getHeight() - content->getBottom(), getWidth() - content->getRight() };
}

namespace
{
bool isFramed (const juce::ComponentPeer::OptionalBorderSize& frame)
{
    return frame && (frame->getTopAndBottom() > 0 || frame->getLeftAndRight() > 0);
}
} // namespace

juce::BorderSize<int> Application::MainWindow::frameSize() const
{
    auto frame = drawnFrame();
    auto native = WindowFrameExtents::held (*this);
    // the frame the manager told before the window showed, until the window itself has one
    if (toldFrame && ! isFramed (native))
        native = juce::ComponentPeer::OptionalBorderSize { *toldFrame };
    if (native)
        frame = { frame.getTop() + native->getTop(), frame.getLeft() + native->getLeft(),
                  frame.getBottom() + native->getBottom(), frame.getRight() + native->getRight() };
    return frame;
}

void Application::MainWindow::applyResizeLimits()
{
    // The framework's limits are for the window with its native frame: measured
    // before the window manager has told the frame, they would let the content
    // shrink by the frame's size.
    appliedFrame = frameSize();
    setResizeLimits(WindowPlacement::smallestWidth + appliedFrame.getLeftAndRight(),
                    WindowPlacement::smallestHeight + appliedFrame.getTopAndBottom(), 16384, 16384);
}

void Application::MainWindow::placeAtStart()
{
    if (auto* content = getContentComponent(); content != nullptr && startSize.isOrigin())
        startSize = { content->getWidth(), content->getHeight() };
    applyResizeLimits();

    // the desktop's panels: the framework would give the whole display
    DesktopWorkArea::apply();
    auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() ? displays.getDisplayForRect(getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    const auto contentArea = WindowPlacement::startBounds(display->userArea, frameSize(), startSize);
    // the window's own bounds hold the frame it draws; the framework puts the native one around them
    auto bounds = drawnFrame().addedTo(contentArea);
    // Not shown yet, a window the manager will frame asks for the place of its
    // frame's outer corner: the manager puts the frame there and the window
    // inside it (the window's gravity is its top-left corner). Asked for its
    // own place, it would show the frame's size lower and further right, and
    // jump once framed.
    if (toldFrame && ! isVisible())
        bounds.translate(-toldFrame->getLeft(), -toldFrame->getTop());
    setBounds(bounds);
}

void Application::MainWindow::followDesktop()
{
    DesktopWorkArea::refresh();
    // before any window moves for the change
    RepaintPacer::slowDisplays();
    auto* content = getContentComponent();
    // not shown yet: it is placed for the desktop as it is when it shows
    if (content == nullptr || ! isOnDesktop() || waitingForFrame || ! isVisible())
        return;
    const auto outer = frameSize().addedTo(content->getScreenBounds());
    if (!DesktopWorkArea::around(getScreenBounds()).contains(outer))
        placeAtStart();
}

void Application::MainWindow::watchFrame()
{
    frameChecks = 0;
    startTimer(50);
}

namespace
{
constexpr int frameAnswerCheckMs = 20;
// a manager that says it answers but never does: the window shows anyway (and is placed again once its frame comes)
constexpr int frameAnswerChecks = 250;
} // namespace

void Application::MainWindow::showWhenFramed()
{
    if (WindowFrameExtents::request(*this))
    {
        waitingForFrame = true;
        frameChecks = 0;
        startTimer(frameAnswerCheckMs);
        return;
    }
    setVisible(true);
    watchFrame();
}

void Application::MainWindow::showPlaced()
{
    waitingForFrame = false;
    stopTimer();
    const auto before = getBounds();
    placeAtStart();
    // A native window of its own at the new place: the display then never
    // held an older size for the framework to read back as the window shows.
    // So it is where the manager told the frame: the framework then knows no
    // frame to take off the place the window asks for (the frame's corner).
    if (getBounds() != before || toldFrame)
    {
        removeFromDesktop();
        addToDesktop();
    }
    setVisible(true);
    watchFrame();
}

void Application::MainWindow::timerCallback()
{
    if (waitingForFrame)
    {
        if (const auto told = WindowFrameExtents::read(*this))
        {
            toldFrame = *told;
            showPlaced();
        }
        else if (++frameChecks >= frameAnswerChecks)
        {
            showPlaced();
        }
        return;
    }

    if (isFramed (WindowFrameExtents::held (*this)))
    {
        stopTimer();
        // Sized for the frame already where the manager told it before the
        // window showed; placed again all the same: the window was asked for
        // its place before the framework knew the frame to place it by.
        if (frameSize() != appliedFrame || toldFrame)
            placeAtStart();
        return;
    }
    // no window manager (or one without a frame): the limits stand as they are
    if (++frameChecks >= 60)
        stopTimer();
}

void Application::MainWindow::closeButtonPressed()
{
    owner.systemRequestedQuit();
}
