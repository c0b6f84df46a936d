#include "app/Application.h"
#include "app/MainComponent.h"
#include "app/MainLayout.h"
#include "look/RepaintPacer.h"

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
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, text, button);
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
    // The component connects to the pedal and sizes itself before any window exists.
    auto content = makeContent ? makeContent() : std::make_unique<MainComponent>();
    // The window gets its native peer once, after it is configured and centred:
    // each of these calls would otherwise recreate a peer already on the desktop.
    auto window = std::make_unique<MainWindow>(nameAndVersion, *this);
    window->setUsingNativeTitleBar(true);
    window->setContentOwned(content.release(), true);
    window->setResizable(true, true);
    // below this content size the window's rows would overlap
    const int frameWidth = window->getWidth() - window->getContentComponent()->getWidth();
    const int frameHeight = window->getHeight() - window->getContentComponent()->getHeight();
    window->setResizeLimits(MainLayout::minimumWidth + frameWidth, MainLayout::minimumHeight + frameHeight, 16384, 16384);
    window->centreWithSize(window->getWidth(), window->getHeight());
    window->addToDesktop();
    window->setVisible(true);
    mainWindow = std::move(window);
}

void Application::shutdown()
{
    mainWindow.reset();
    RepaintPacer::uninstall();
}

void Application::systemRequestedQuit()
{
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
    return dynamic_cast<MainComponent*>(getContentComponent());
}

void Application::MainWindow::closeButtonPressed()
{
    owner.systemRequestedQuit();
}
