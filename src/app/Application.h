#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <optional>

class MainComponent;

// The program's application object: names the program, builds the one main
// window and decides whether a quit request may be honoured.
class Application : public juce::JUCEApplication
{
public:
    class MainWindow : public juce::DocumentWindow, private juce::Timer
    {
    public:
        MainWindow(const juce::String& name, Application& owner);
        ~MainWindow() override;
        void closeButtonPressed() override;

        // The program's own component, inside the content that scrolls it.
        MainComponent* getMainComponent() const;

        // Everything around the content: the frame this window draws itself
        // and the native frame of a window manager, once it has told it.
        juce::BorderSize<int> frameSize() const;
        // The smallest window size, frame included, and where the window opens:
        // centred in the work area of its display at the content's start size,
        // or the largest size that fits.
        void applyResizeLimits();
        void placeAtStart();
        // After it is shown: once a window manager has told its frame, the
        // limits and the start place are set again with it (for a few seconds).
        void watchFrame();
        // Shows the window on the desktop at its start place. Where a window
        // manager answers, it is first asked for the frame it will give the
        // window, and the window shows once it has told it, sized and placed
        // for it: it maps at its final size.
        void showWhenFramed();
        // After the screen or the desktop's work area changed: a window no
        // longer wholly inside the work area of its display is placed in it
        // as at the start.
        void followDesktop();

    private:
        void timerCallback() override;
        juce::BorderSize<int> drawnFrame() const;
        // placed for the frame known by now, then shown and watched
        void showPlaced();

        Application& owner;
        juce::Point<int> startSize;
        juce::BorderSize<int> appliedFrame;
        std::optional<juce::BorderSize<int>> toldFrame;   // by the manager, before the window showed
        bool waitingForFrame = false;
        int frameChecks = 0;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

    Application();
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    static const char* const nameAndVersion;
    static const char* const quitRefusedText;

    // Seams: what a quit does, and how the refusal box is shown. The program
    // uses the framework's quit and an asynchronous message box.
    std::function<void()> quitAction;
    std::function<void(const juce::String& title, const juce::String& text, const juce::String& button)> showRefusal;
    // Builds the window's content; the program's own component when empty.
    std::function<std::unique_ptr<MainComponent>()> makeContent;

    std::unique_ptr<MainWindow> mainWindow;

private:
    // Every window but the main one (a dialog, a box, a menu, a bubble) lets go
    // of its look and feel, and the modal ones are dismissed.
    void releaseLookAndFeels();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Application)
};

juce::JUCEApplicationBase* createApplication();
