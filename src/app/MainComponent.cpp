/*
 * Builds the main window and connects its panels, the pedal link, the edit record params and the
 * shared tree, whose presetId names the current preset. An edit in a panel goes to the link as a
 * live word. A change made on the pedal comes back through the live-read job, the event queue and
 * an async update, which applies it on the message thread. Program jobs run on their own thread,
 * exports and imports on the pool, and the status timer picks up what they leave in timerState and
 * exportDone. The constructor builds members in the order they need each other, and the destructor
 * stops the workers before those members go.
 */
#include "app/MainComponent.h"
#include "app/WindowContent.h"
#include "app/LiveEventHandlers.h"

#include "app/BankCommands.h"
#include "app/ConnectSequence.h"
#include "app/ConnectivityProbe.h"
#include "app/DownloadJobs.h"
#include "app/DialogKinds.h"
#include "app/FirmwareWorkflow.h"
#include "app/LiveReadJob.h"
#include "app/PresetCommands.h"
#include "platform/ProgramFolders.h"
#include "app/ProgramJobs.h"
#include "app/QZ_promptBase.h"
#include "app/ReferenceDocuments.h"
#include "app/StatusTimer.h"
#include "editor/FirmwareVersion.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_crossoverPlot.h"
#include "editor/QZ_expression.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "link/MessageThreadLock.h"
#include "link/QZ_updatePanel.h"
#include "link/QZ_usbController.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_button.h"
#include "look/ClosedLikeItsButton.h"
#include "look/FileChooserWindow.h"
#include "look/DialogWindows.h"
#include "look/QuietTextEditor.h"
#include "look/QZ_theme.h"
#include "presets/BatchExportJob.h"
#include "presets/DefaultAuthor.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace
{
// Valid slots are 0 to 95; readPresetIntoEditor() turns down any other number before the link is
// asked.
constexpr int numPresets = 96;
// The position of onLivePresetChanged in the table of fillLiveEventHandlers(), counted from 0. It
// has to follow any change to that table, because dispatchLiveEvent() uses it to leave a preset
// change unmarked.
constexpr int presetChangedEvent = 21;
constexpr FontWeight regularWeight = 1;

// Fills seams the caller left empty with the real dialog, browser, chooser or quit call, so that
// the rest of the class can call them without a test. A seam that is already set is kept, so a
// caller may replace just one. importMessageBox and chooseImportFiles get no default here and may
// stay empty.
MainComponent::Seams withDefaults (MainComponent::Seams s)
{
    if (! s.localTime)
        s.localTime = [] { return LogLine::localNow(); };

    if (! s.messageBox)
        s.messageBox = [] (const juce::String& title, const juce::String& text) {
            DialogWindows::messageBox (title, text);
        };

    if (! s.minimumFirmwareAlert)
        s.minimumFirmwareAlert = [] (MainComponent& owner, const juce::String& message) {
            // at the size its text and buttons take, wholly on the screen
            auto alert = DialogKinds::minimumFirmware (message);
            DialogWindows::centre (*alert, &owner);
            return DialogWindows::runModal (*alert);
        };

    if (! s.quitApplication)
        s.quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    // OK gives 1 and Cancel gives 0; savePresetFile() takes nothing but 1 as leave to overwrite.
    if (! s.overwriteQuestion)
        s.overwriteQuestion = [] (MainComponent& owner, const juce::String& message) {
            juce::AlertWindow alert ("DA Ridora", message, juce::MessageBoxIconType::NoIcon);
            alert.addButton ("OK", 1);
            alert.addButton ("Cancel", 0);
            DialogWindows::centre (alert, &owner);
            return DialogWindows::runModal (alert);
        };
    if (! s.runModalDialog)
        s.runModalDialog = [] (juce::AlertWindow& window) { return DialogWindows::runModal (window); };

    if (! s.internetAvailable)
        s.internetAvailable = [] { return ConnectivityProbe::check(); };

    if (! s.openDocument)
        s.openDocument = [] (const juce::File& file) { return ReferenceDocuments::openWithSystem (file); };

    // Unlike messageBox this one takes a follow-up, on which showAppMessageThenQuit() hangs the
    // quit.
    if (! s.messageBoxThen)
        s.messageBoxThen = [] (const juce::String& title, const juce::String& text, std::function<void()> afterOk) {
            DialogWindows::messageBox (title, text, afterOk);
        };

    // The juce::FileChooser passed in is not used: the default opens the program's own chooser
    // window for *.fdt files. When nothing was chosen the result is a default juce::File, which
    // the caller has to test for.
    if (! s.chooseFile)
        s.chooseFile = [] (juce::FileChooser&) {
            const auto chosen = FileChooserWindow::open (QZ_updatePanel::firmwareChooserTitle, "*.fdt", false);
            return chosen.isEmpty() ? juce::File() : chosen.getFirst();
        };

    if (! s.openWebPage)
        s.openWebPage = [] (const juce::URL& page) { return page.launchInDefaultBrowser(); };

    if (s.downloadHost.isEmpty())
        s.downloadHost = DownloadAddresses::host;
    // getInstance() is null when no JUCE application object exists, and the request then does
    // nothing.
    if (! s.requestQuit)
        s.requestQuit = [] {
            // the application's own quit request refuses while a dialog or a bank job runs
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        };

    return s;
}
} // namespace

MainComponent::MainComponent() : MainComponent (Seams {}) {}

// The order of construction matters. The patch editor comes before the plot that takes its slider,
// presetCommands before buildPresetPanels() fills its list hooks, and the update panel before the
// live-read job copies its pointer. connect() runs once the panels and jobs exist, and setSize()
// comes last, because resized() uses the panels without null tests.
MainComponent::MainComponent (Seams seamsToUse)
    : juce::Thread ("prog_Thread"), seams (withDefaults (std::move (seamsToUse)))
{
    // One scheme number for each theme slot: slot 0 gets 5, and slot 2, which becomes the default
    // look below, gets 7. The table has seven entries, so themes may not grow beyond that without
    // a longer table.
    const int schemes[] = { 5, 5, 7, 2, 5, 5, 5 };
    for (size_t i = 0; i < themes.size(); ++i)
        themes[i] = std::make_unique<QZ_theme> (schemes[i]);

    setWantsKeyboardFocus (true);
    sharedParamsTree.addListener (this);

    // the preset folders, each only when missing; the program carries on without them
    ProgramFolders::createPresetFolders();

    // The link object is also the progress strip, so it is a child component from the start but
    // stays hidden here.
    usb = std::make_unique<QZ_usbController>();
    addAndMakeVisible (*usb);
    usb->setVisible (false);
    // The notice is passed as the argument of %s and not as part of the format, so a percent sign
    // in it is printed as it stands.
    usb->onNotice = [this] (const juce::String& text) { logTimestamped ("[%02d:%02d:%02d]:  %s\n", text.toRawUTF8()); };
    // held edits beyond a few dozen go as the editor's whole record
    usb->editBufferRecord = [this] (uint8_t* out96) { std::memcpy (out96, PresetRecord::bytes (params), sizeof (Parameters_t)); };
    // The hook only posts a message. The preset read and the sends of resumeAfterStall() therefore
    // run later on the message thread and not inside the link's own call, and the SafePointer
    // drops the message if the window has gone by then.
    usb->onWordsCanGo = [safe = juce::Component::SafePointer<MainComponent> (this)] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->resumeAfterStall();
        });
    };

    midiPanel = std::make_unique<QZ_midiPanel>();
    midiPanel->setSize (QZ_midiPanel::defaultWidth, QZ_midiPanel::defaultHeight);
    midiPanel->saveButton->addListener (this);
    midiPanel->cancelButton->addListener (this);

    juce::LookAndFeel::setDefaultLookAndFeel (themes[2].get());
    setLookAndFeel (themes[2].get());

    // the crossover bands, then the plot over them, which computes its first response
    crossoverBank.setStartupBandDefaults();
    crossoverPlot = std::make_unique<QZ_crossoverPlot> (crossoverBank, params);
    crossoverPlot->prepareFilters();
    crossoverPlot->computeResponse();
    crossoverBank.setCrossoverKinds();

    dashboardButton = std::make_unique<juce::TextButton> ("Dashboard");
    dashboardButton->setToggleState (true, juce::dontSendNotification);
    dashboardButton->setConnectedEdges (juce::Button::ConnectedOnRight);
    expressionButton = std::make_unique<juce::TextButton> ("Expression");
    expressionButton->setConnectedEdges (juce::Button::ConnectedOnLeft);
    localPresetButton = std::make_unique<juce::TextButton> ("Local Preset");
    localPresetButton->setConnectedEdges (juce::Button::ConnectedOnLeft);
    dashboardButton->onClick = [this] { showPatchEditor(); };
    expressionButton->onClick = [this] { showExpressionPanel(); };
    for (auto* tab : { dashboardButton.get(), expressionButton.get(), localPresetButton.get() })
    {
        tab->setLookAndFeel (themes[2].get());
        addAndMakeVisible (*tab);
    }

    // the patch editor fills the shared tree with its defaults and titles the record "Untitled"
    parametersPanel = std::make_unique<QZ_parameters> (sharedParamsTree, params, timeIndexX, timeValueX, timeIndexY, timeValueY);
    // The callback carries no value: the edit to send is taken from the panel's liveWord at the
    // moment of the call.
    parametersPanel->onChange = [this] { sendEditWord (parametersPanel->liveWord); };
    addAndMakeVisible (*parametersPanel);

    // The patch editor is added before the plot, which pops up over it; the
    // editor's crossover slider drives the plot.
    addAndMakeVisible (*crossoverPlot);
    crossoverPlot->setVisible (false);
    crossoverPlot->addSourceSlider (*parametersPanel->crossoverFrequencySlider);

    // the on-pedal list with the commands of its confirm button, and the library beside it
    presetCommands = std::make_unique<PresetCommands> (*this);
    buildPresetPanels();

    expressionPanel = std::make_unique<QZ_expression> (sharedParamsTree, params);
    addAndMakeVisible (*expressionPanel);
    expressionPanel->setVisible (false);

    buildPresetExports();

    // the preset list marks the current preset as changed after each sent edit, once it is built
    expressionPanel->onChange = [this] { sendEditWord (expressionPanel->liveWord); };
    // A callable that does nothing, so that a call from the plot is valid and sends no word from
    // here; calling an empty std::function would throw.
    crossoverPlot->onChange = [] {};
    crossoverPlot->prepareFilters();

    logEditor = std::make_unique<QuietTextEditor> ("");   // no desktop-wide mouse listener: an idle window sleeps
    logEditor->setReadOnly (true);
    logEditor->setMultiLine (true, true);
    logEditor->setColour (juce::TextEditor::textColourId,
                          themes[0]->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultFill));
    logEditor->setFont (makeFont (getFontForWeight (regularWeight), 16.0f));
    logEditor->setJustification (juce::Justification::topLeft);
    logEditor->addListener (this);
    addAndMakeVisible (*logEditor);

    logTime = seams.localTime();

    globalSettingsPanel = std::make_unique<QZ_globalSettings> (params);
    globalSettingsPanel->setSize (QZ_globalSettings::defaultWidth, QZ_globalSettings::defaultHeight);
    // Just the save command writes to the pedal; every other Send value closes the dialog and
    // leaves the pedal's settings as they are.
    globalSettingsPanel->onSend = [this] (QZ_globalSettings::Send send) {
        if (send == QZ_globalSettings::Send::save)
            saveGlobalSettings();
        else
            closeGlobalSettingsDialog();
    };
    juce::LookAndFeel::setDefaultLookAndFeel (themes[2].get());

    // the update panel with its two downloads
    DownloadJobs::Hooks downloadHooks;
    // These are pointers to members of this component, so the downloads must not outlive it; the
    // destructor resets them before the members go.
    downloadHooks.threadOp = &threadOp;
    downloadHooks.timerState = &timerState;
    downloadHooks.setProgress = [this] (double value, const juce::String* text) {
        // from the download thread: the lock gives way when that thread is told to end
        const MessageThreadLock mml;
        // A null text keeps the caption the bar shows now and moves the value alone. An update
        // that does not get the lock is dropped, which costs no more than one step of the bar.
        if (mml.lockWasGained())
            usb->setProgress (value, text != nullptr ? *text : usb->getProgressText(), juce::Colour (barColour));
    };
    downloads = std::make_unique<DownloadJobs> (std::move (downloadHooks), seams.downloadHost, seams.downloadTimeouts);
    // the update panel: built now, shown by the connect sequence in bootloader mode
    updatePanel = std::make_unique<QZ_updatePanel>();
    for (auto* b : { updatePanel->haveFileButton.get(), updatePanel->downloadButton.get(),
                     updatePanel->updateButton.get(), updatePanel->cancelButton.get() })
        b->addListener (this);
    programJobs = std::make_unique<ProgramJobs>();
    // The status timer works this component's juce::Timer through these two hooks, given in the
    // order stop, start.
    statusTimer = std::make_unique<StatusTimer> (timerState, StatusTimer::Hooks { [this] { stopTimer(); },
                                                                                  [this] (int ms) { startTimer (ms); } });
    firmware = std::make_unique<FirmwareWorkflow> (*this);
    updatePanel->onLoadFirmwarePackage = [this] { firmware->loadPackage(); };
    // The number given to startProgramJob() selects the entry that run() executes on the program
    // thread, so each number needs its job added here or by a workflow.
    programJobs->add (DownloadJobs::firmwareJob, [this] { runDownloadFirmwareJob(); });
    programJobs->add (DownloadJobs::versionJob, [this] { runDownloadVersionJob(); });
    // timerState is cleared before the check runs, so that a tick arriving while the check shows a
    // box does not enter this state a second time. The result of the check decides whether the
    // idle checks follow in the same tick.
    statusTimer->addState (DownloadJobs::versionDownloadedState, StatusTimer::Action ([this] {
                               timerState = -1;
                               return runVersionCheck() ? StatusTimer::After::runIdleChecks : StatusTimer::After::done;
                           }));
    statusTimer->addState (DownloadJobs::firmwareDownloadedState, [this] {
        timerState = -1;
        firmware->firmwareDownloaded();
    });
    // A finished batch export is noticed here, on a timer tick; batchExportPrompt_Callback()
    // starts the timer for this purpose.
    statusTimer->addIdleCheck ([this] { checkBatchExportEnd(); });

    logTime = seams.localTime();

    connectButton = std::make_unique<QZ_button> ("Connect");
    connectButton->setComponentID ("connectButton");
    connectButton->onClick = [this] { connectSequence (true); };

    menuButton = std::make_unique<juce::TextButton> ("Menu");
    menuButton->addListener (this);

    bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    bubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff121212));
    bubble->setLookAndFeel (&bubbleTheme);
    rebootBubbleText.setText ("Pedal rebooting...");
    rebootBubbleText.setColour (juce::Colours::white);
    rebootBubbleText.setFont (makeFont (getFontForWeight (regularWeight), 18.0f));

    const auto labelColour = themes[2]->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
    presetsTitleLabel = std::make_unique<juce::Label> ("", "Presets on Pedal");
    presetsTitleLabel->setFont (makeFont (getFontForWeight (3), 18.0f));
    presetsTitleLabel->setColour (juce::Label::textColourId, labelColour);
    noticeLabel = std::make_unique<juce::Label> ("", DialogKinds::legalNotice());
    noticeLabel->setFont (makeFont (getFontForWeight (regularWeight), 18.0f));
    noticeLabel->setColour (juce::Label::textColourId, labelColour);
    noticeLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*presetsTitleLabel);
    addAndMakeVisible (*noticeLabel);

    aboutPanel = std::make_unique<QZ_promptBase>();
    aboutPanel->setBounds (0, 0, 300, 65);
    aboutPanel->okButton->addListener (this);
    aboutWindow = DialogKinds::about (*aboutPanel);

    addAndMakeVisible (*connectButton);
    addAndMakeVisible (*menuButton);
    addAndMakeVisible (*bubble);

    // The hooks are given in the order read, linkTakenOver, eventQueued, pauseBetweenPolls. The
    // last stays null so that the job waits by itself and wake() can end the wait.
    // triggerAsyncUpdate() may be called from the pool's thread and merges repeated calls, so one
    // handleAsyncUpdate() can stand for several polls.
    liveReadJob = std::make_unique<LiveReadJob> (liveReadEnabled, liveEvents, LiveReadJob::Hooks {
        [this] (uint8_t* buffer, size_t length, int timeoutMs) {
            return usb != nullptr ? usb->readLiveReport (buffer, length, timeoutMs) : 0;
        },
        // the firmware update panel owns the link while it is shown
        [panel = updatePanel.get()] { return panel->isShownForLink(); },
        [this] { triggerAsyncUpdate(); },
        nullptr });

    bankCommands = std::make_unique<BankCommands> (*this);
    // Lets the bank commands see a running batch export, which reads presets over the same link.
    bankCommands->seams.exportRunning = [this] { return exportInProgress; };

    // The settings block and the handler table are filled before connect(), so nothing that the
    // connect sequence starts can find them unset.
    fillDefaultGlobalSettings();
    fillLiveEventHandlers();

    connect();

    setSize (initialWidth, initialHeight);
}

// Stops the workers before anything they use is destroyed: first the program thread, then the
// downloads, the bank job, the live read and the rest of the pool. Only after that are the pending
// update, the looks and the tree listener taken away. A new worker needs its place in this order.
MainComponent::~MainComponent()
{
    // The program thread's jobs watch threadShouldExit(); wait for the running
    // one to end instead of killing it halfway through a transfer.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    // a running download stops within about a second, before the bar it reports to goes
    downloads.reset();
    // a bank job half way through would leave the pedal's bank half written
    if (bankCommands != nullptr)
        bankCommands->waitForJobToEnd();

    // This call clears the enabled flag, wakes the live-read loop and waits a limited time for the
    // pool; the removal that follows waits without a limit.
    stopLiveRead();
    // every job of the pool ends when asked: wait for them all, however long a loaded
    // machine takes, so that none outlives what it works on (the pool would kill it)
    pool.removeAllJobs (true, -1);
    // With the pool empty, no live-read job is left that could trigger another update, so
    // cancelling here is final.
    cancelPendingUpdate();

    // The themes are members and are destroyed after this body. The default look, this component
    // and its direct children must drop their pointers to them first.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    sharedParamsTree.removeListener (this);
}

// The copy takes its length from the destination block, so the default image has to be at least
// that long.
void MainComponent::fillDefaultGlobalSettings()
{
    // the settings panel's default image; the pedal's first read replaces it before any write
    std::memcpy (globalSettingsBlock, GlobalSettings_t::defaults.bytes.data(), sizeof (globalSettingsBlock));
}

// The position in this table is the event index that dispatchLiveEvent() looks up, so entries must
// not be moved: onLiveAlgorithmX is 0, onLiveRouting 15, onLivePresetChanged 21 and
// onLiveCloseDialog 22. Note that A and C follow the X entries, while B and D follow the Y
// entries.
void MainComponent::fillLiveEventHandlers()
{
    liveEventHandlers = { &MainComponent::onLiveAlgorithmX,  &MainComponent::onLiveTimeX,
                          &MainComponent::onLiveLevelX,      &MainComponent::onLiveDynamicsX,
                          &MainComponent::onLiveModeBitsX,   &MainComponent::onLiveExpressionA,
                          &MainComponent::onLiveExpressionC, &MainComponent::onLiveAlgorithmY,
                          &MainComponent::onLiveTimeY,       &MainComponent::onLiveLevelY,
                          &MainComponent::onLiveDynamicsY,   &MainComponent::onLiveModeBitsY,
                          &MainComponent::onLiveExpressionB, &MainComponent::onLiveExpressionD,
                          &MainComponent::onLiveCrossover,   &MainComponent::onLiveRouting,
                          &MainComponent::onLiveEngageX,     &MainComponent::onLiveEngageY,
                          &MainComponent::onLiveRampAssignment, &MainComponent::onLiveGlobalTempo,
                          &MainComponent::onLiveSwapDsp,     &MainComponent::onLivePresetChanged,
                          &MainComponent::onLiveCloseDialog };
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    const auto scheme = themes[0]->getCurrentColourScheme();
    g.fillAll (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));

    // Computed with the same layout() that resized() uses, so the painted strip and insets line up
    // with the child components.
    const auto l = layout();
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (makeFont (getFontForWeight (3), 50.0f));
    g.drawText ("DA Ridora", l.titleStrip, juce::Justification::centred, true);

    const auto [nameText, firmwareText] = MainLayout::headerTexts (pedalInfo);
    g.setColour (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground));
    g.fillRoundedRectangle (l.pedalNameInset, 4.0f);
    g.fillRoundedRectangle (l.firmwareInset, 4.0f);

    g.setColour (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText));
    g.setFont (makeFont (getFontForWeight (regularWeight), 18.0f));
    g.drawText (nameText, l.pedalNameInset, juce::Justification::centred, true);
    g.drawText (firmwareText, l.firmwareInset, juce::Justification::centred, true);
}

// The layout depends on the present size and on externalPanelWidth alone. A change to that width
// therefore shows only after resized() has been called.
MainLayout MainComponent::layout() const
{
    return { getWidth(), getHeight(), externalPanelWidth };
}

void MainComponent::resized()
{
    // the window's content gives this component at least its legible size,
    // which changes with the library (it may resize this component first)
    if (auto* holder = findParentComponentOfClass<WindowContent>())
        holder->fitContent();
    // Taken only now, since fitContent() may have changed the size that the layout is computed
    // from.
    const auto l = layout();

    // each panel of the editor area, the preset lists, the dialogs' panels and
    // the update panel takes its own rectangle of l where it is built
    dashboardButton->setBounds (l.dashboardTab);
    expressionButton->setBounds (l.expressionTab);
    usb->setBounds (l.usbStrip);

    logEditor->setBounds (l.logPane);
    connectButton->setBounds (l.connectButton);
    menuButton->setBounds (l.menuButton);
    noticeLabel->setBounds (l.noticeLabel);
    presetPanel->setBounds (l.presetList);
    localPresetPanel->setBounds (l.externalLibrary);

    placeEditorAreaPanels (l);
    updatePanel->setBounds (l.updatePanel);
}

// The expression panel takes the patch editor's bounds; the crossover plot
// covers the plot area of the editor's own layout.
void MainComponent::placeEditorAreaPanels (const MainLayout& l)
{
    parametersPanel->setBounds (l.editorPanel);
    expressionPanel->setBounds (l.editorPanel);
    // The plot's place comes from the editor's own rectangles. The editor gets its bounds first,
    // so that a layout it redoes on resizing is already the new one when it is read here.
    crossoverPlot->setBounds (l.crossoverPlot (parametersPanel->layoutRects[101]));
}

// Sets the three tabs and the panels by hand. The toggles change without a notification, because a
// notified change would count as a click and run the tab's onClick again. externalPanelWidth has
// to be 0 before resized(), which lays the window out from it and so closes the library's space.
void MainComponent::showPatchEditor()
{
    dashboardButton->setToggleState (true, juce::dontSendNotification);
    expressionButton->setToggleState (false, juce::dontSendNotification);
    localPresetButton->setToggleState (false, juce::dontSendNotification);

    expressionPanel->setVisible (false);
    parametersPanel->setVisible (true);
    localPresetPanel->setVisible (false);
    externalPanelWidth = 0;
    resized();
}

// The counterpart of showPatchEditor(). It also hides the crossover plot, which would otherwise
// stay over the expression panel.
void MainComponent::showExpressionPanel()
{
    expressionButton->setToggleState (true, juce::dontSendNotification);
    dashboardButton->setToggleState (false, juce::dontSendNotification);
    localPresetButton->setToggleState (false, juce::dontSendNotification);

    parametersPanel->setVisible (false);
    expressionPanel->setVisible (true);
    crossoverPlot->setVisible (false);
    localPresetPanel->setVisible (false);
    externalPanelWidth = 0;
    resized();

    // applyLiveEvent() skips this refresh while the panel is hidden, so assignments changed in the
    // meantime are caught up when it is shown.
    expressionPanel->updateAssignmentChoices();
}

//==============================================================================
// Dialogs, documents and folders

void MainComponent::closeAboutWindow()
{
    if (aboutWindow != nullptr)
        DialogKinds::close (*aboutWindow);
}

void MainComponent::showRetrieveDataDialog()
{
    if (retrieveDataWindow == nullptr)
        retrieveDataWindow = DialogKinds::retrieveData();

    // The window is made anew after each use, because it is reset below; otherwise each call would
    // add a second pair of buttons to it.
    retrieveDataWindow->addButton ("Check for updates", 1);
    retrieveDataWindow->addButton ("OK", 0);
    DialogKinds::prepareBlocking (*retrieveDataWindow);
    const int result = seams.runModalDialog (*retrieveDataWindow);

    // the dialog goes before the probe, which may take a few seconds
    DialogKinds::close (*retrieveDataWindow);
    retrieveDataWindow.reset();

    // "OK" gives 0 and ends here; only the button numbered 1 goes on to the update check.
    if (result != 1)
        return;

    // Tested before the connectivity probe, so that a refusal comes at once and not after the
    // probe's wait.
    if (DownloadJobs::refusedWhile (threadOp))
    {
        showInfo (DownloadJobs::firmwareJobRunningText);
        return;
    }
    if (internetAvailable())
        startProgramJob (DownloadJobs::versionJob);   // download the version-reference file, then compare
    else
    {
        showInfo (DialogKinds::noInternetText);
    }
}

bool MainComponent::internetAvailable()
{
    return seams.internetAvailable();
}

// Entered through the job table, so it runs on the program thread and must not touch components
// without the message thread lock.
void MainComponent::runDownloadFirmwareJob()
{
    downloads->runDownloadFirmwareJob();
}

void MainComponent::runDownloadVersionJob()
{
    downloads->runDownloadVersionJob();
}

// Called by the status timer's version state, on the message thread, after the version file has
// been downloaded. The return value tells that state whether to go on to the idle checks.
bool MainComponent::runVersionCheck()
{
    // Stays empty while no pedal is connected, so that the comparison can tell a missing pedal
    // from one with version 0.0.0.
    std::optional<FirmwareVersion> pedalFirmware;
    if (isConnected != 0)
        pedalFirmware = FirmwareVersion { pedalInfo.major, pedalInfo.minor, pedalInfo.patch };

    DownloadJobs::VersionCheckActions actions;
    // showInfo() copies the text into a string of its own before it returns, so a raw pointer into
    // the callback's string is enough.
    actions.showInformation = [this] (const juce::String& text) { showInfo (text.toRawUTF8()); };
    actions.openDownloadPage = [this] { seams.openWebPage (juce::URL (DownloadAddresses::productDownloadPage)); };
    return downloads->versionDownloaded (pedalFirmware, actions);
}

// The job gets copies of the folder and of the open seam and does not capture this component, so
// it can work without touching the window.
void MainComponent::openFolderInBackground (const juce::File& folder)
{
    // a folder that is not there is not made here: nothing is shown
    pool.addJob ([folder, open = seams.openDocument] { ReferenceDocuments::openFolder (folder, open); });
}

void MainComponent::openBackupFolder()
{
    openFolderInBackground (ProgramFolders::presets());
}

void MainComponent::openExternalPresetFolder()
{
    openFolderInBackground (ProgramFolders::external());
}

void MainComponent::openAlgorithmsReference()
{
    ReferenceDocuments::open (ReferenceDocuments::Document::algorithms, seams.openDocument,
                              [this] (const juce::String& text) { showAppMessage (text.toRawUTF8()); });
}

void MainComponent::openMidiImplementationChart()
{
    ReferenceDocuments::open (ReferenceDocuments::Document::midi, seams.openDocument,
                              [this] (const juce::String& text) { showAppMessage (text.toRawUTF8()); });
}

// Handles the buttons that registered this component as a listener; those with an onClick do not
// need a branch here. A newly registered button must get one, or its click does no more than
// repaint. Each branch falls through to the repaint at the end, except a preset confirm that
// returns true.
void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == menuButton.get())
        showCommandMenu();
    else if (aboutPanel != nullptr && button == aboutPanel->okButton.get())
        closeAboutWindow();
    else if (button == updatePanel->haveFileButton.get())
        firmware->haveFileClicked();
    else if (button == updatePanel->downloadButton.get())
        firmware->downloadClicked();
    else if (button == updatePanel->updateButton.get())
        firmware->updateNowClicked();
    else if (button == updatePanel->cancelButton.get())
        firmware->cancelClicked();
    else if (midiPanel != nullptr && button == midiPanel->saveButton.get())
        saveMidiMap();
    else if (midiPanel != nullptr && button == midiPanel->cancelButton.get())
        closeMidiMapDialog();
    else if (button != nullptr && button == presetCommands->list.confirmButton)
    {
        // write, copy and swap end without a repaint; no operation selected only repaints
        if (presetCommands->confirmFromList())
            return;
    }

    repaint();
}

//==============================================================================
// Command menu

void MainComponent::showCommandMenu()
{
    // Built again at each opening, so that its items match the connection and bootloader state of
    // that moment.
    mainMenu = CommandMenu::build (isConnected == 1, inBootloader != 0);
    mainMenu->setLookAndFeel (themes[2].get());
    const auto options = juce::PopupMenu::Options().withTargetComponent (menuButton.get());
    // on a low screen the menu splits into columns between its sections
    CommandMenu::keepHeadingsWithItems (*mainMenu, *themes[2], options);
    // The callback comes after this method has returned and perhaps after the window has gone,
    // hence the SafePointer.
    mainMenu->showMenuAsync (options,
                             [safe = juce::Component::SafePointer<MainComponent> (this)] (int item) {
                                 if (safe != nullptr)
                                     safe->menuItemChosen (item);
                             });
}

// JUCE reports 0 for a menu closed without a choice, and that value goes to dispatch() like any
// other.
void MainComponent::menuItemChosen (int item)
{
    CommandMenu::dispatch (item, menuActions());
}

// Pairs each command id with its method. The lambdas hold a plain this pointer, so the table is
// built for one dispatch and must not be stored beyond the life of this component. A new menu
// command needs an entry here.
CommandMenu::Actions MainComponent::menuActions()
{
    return {
        { CommandMenu::about, [this] { showAboutWindow(); } },
        { CommandMenu::checkForUpdates, [this] { openWebPage (CommandMenu::checkForUpdates); } },
        { CommandMenu::reportProblem, [this] { openWebPage (CommandMenu::reportProblem); } },
        { CommandMenu::registerPedal, [this] { openWebPage (CommandMenu::registerPedal); } },
        { CommandMenu::firmwareUpdate, [this] { showFirmwareUpdateInfo(); } },
        { CommandMenu::factoryReset, [this] { factoryReset_menuCallback(); } },
        { CommandMenu::backupNow, [this] { backup_Callback(); } },
        { CommandMenu::openBackupFolder, [this] { openBackupFolder(); } },
        { CommandMenu::globalSettings, [this] { openGlobalSettings(); } },
        { CommandMenu::midiMapping, [this] { openMidiMapping(); } },
        { CommandMenu::restore, [this] { restore_menuCallback(); } },
        { CommandMenu::import, [this] { toggleExternalPanel(); } },
        { CommandMenu::singleExport, [this] { exportPresetPrompt(); } },
        { CommandMenu::batchExport, [this] { batchExportPrompt(); } },
        { CommandMenu::openExternalFolder, [this] { openExternalPresetFolder(); } },
        { CommandMenu::algorithmsReference, [this] { openAlgorithmsReference(); } },
        { CommandMenu::midiChart, [this] { openMidiImplementationChart(); } },
        { CommandMenu::quit, [this] { quitFromMenu(); } },
    };
}

void MainComponent::showAboutWindow()
{
    if (aboutWindow == nullptr)
        return;

    // When no centre is given, the window opens where it was last.
    if (const auto centre = CommandMenu::aboutWindowCentre (CommandMenu::desktopDisplays(), getScreenBounds()))
        aboutWindow->setCentrePosition (*centre);
    DialogWindows::enterModal (*aboutWindow);
}

void MainComponent::openWebPage (int item)
{
    // nothing is shown when no browser opens
    seams.openWebPage (CommandMenu::webPage (item));
}

void MainComponent::showFirmwareUpdateInfo()
{
    seams.messageBox (CommandMenu::firmwareUpdateTitle, CommandMenu::firmwareUpdateText);
}

// Goes through requestQuit and not through quitApplication: by default the first is the
// application's own request, which can refuse while a dialog or a bank job runs, while the second
// calls JUCE's quit() directly. The list of desktop components is printed before the request, so
// it shows what was open at that time.
void MainComponent::quitFromMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    std::cerr << "Number of desktop components: " << desktop.getNumComponents() << "\n";
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        std::cerr << "Component #" << i << ": " << desktop.getComponent (i)->getName() << "\n";

    seams.requestQuit();
}

// One timer serves the job states, the end of a batch export and the reboot bubble. Each
// startTimer() call replaces the period set by the one before, so the time between ticks depends
// on the latest caller.
void MainComponent::timerCallback() { statusTimer->tick(); }

// The body of this component's juce::Thread. programThread supplies the job numbers and the job
// table does the work.
void MainComponent::run()
{
    programThread.run ([this] (int op) { programJobs->run (op); });
}

void MainComponent::runEnterBootloaderJob() { firmware->enterBootloaderJob(); }
void MainComponent::runFirmwareUpdateJob() { firmware->firmwareUpdateJob(); }
void MainComponent::runCancelUpdateJob() { firmware->cancelUpdateJob(); }
void MainComponent::onFirmwareUpdateFailed() { firmware->updateFailed(); }

juce::String MainComponent::pedalIdText() const
{
    return "AMTN-" + juce::String (pedalInfo.pedalId);
}

//==============================================================================
// Connect and identify

void MainComponent::connect()
{
    connectSequence (false);
}

// The firmware workflow can refuse a connect that the user asked for with the button; connect()
// passes false and skips that test.
void MainComponent::connectSequence (bool fromButton)
{
    if (fromButton && firmware->refuseConnect())
        return;
    ConnectSequence (*this).run (fromButton);
}

//==============================================================================
// Log pane and message boxes

bool MainComponent::messageThreadOwnsComponents()
{
    // True on the message thread and also on a worker that holds the message manager lock, since
    // both may touch components. Asking without creating keeps this test from making a message
    // manager where none exists.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

void MainComponent::appendLog (const char* text)
{
    // A null text counts as empty. The text is copied here, before anything is posted, so the
    // caller may reuse its buffer as soon as this method returns.
    const auto line = juce::String::fromUTF8 (text != nullptr ? text : "");
    if (messageThreadOwnsComponents())
        appendLogText (line);
    else
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), line] {
            if (safe != nullptr)
                safe->appendLogText (line);
        });
}

std::tm MainComponent::localTime()
{
    return seams.localTime();
}

void MainComponent::logLine (std::tm time, const char* line)
{
    // Off the message thread the time and the text travel in one message, so that logTime and the
    // appended line still belong together and logTime is not written from a worker here.
    if (! messageThreadOwnsComponents())
    {
        postLogLine (time, juce::String::fromUTF8 (line));
        return;
    }
    logTime = time;
    appendLog (line);
}

// Posts in every case, so a worker's line can appear after lines that the message thread has
// logged in the meantime. The time is the one the caller took, not the time of display.
void MainComponent::postLogLine (std::tm time, const juce::String& line)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), time, line] {
        if (safe != nullptr)
        {
            safe->logTime = time;
            safe->appendLogText (line);
        }
    });
}

// Must run where components may be touched. The whole text is set again for each line, so the cost
// grows with the length of the log; moving the caret to the end brings the newest line into view.
void MainComponent::appendLogText (const juce::String& text)
{
    logEditor->setText (logEditor->getText() + text, true);
    logEditor->moveCaretToEnd();
}

void MainComponent::showBox (const char* title, const char* text)
{
    // The title is read as plain ASCII and the message as UTF-8, so a title with other characters
    // would need the same conversion as the message. A null text gives an empty message.
    const juce::String boxTitle (title);
    const juce::String message = text != nullptr ? juce::String::fromUTF8 (text) : juce::String();

    if (messageThreadOwnsComponents())
    {
        // Called directly where components may be touched; whether it returns before the box is
        // closed is up to the seam.
        seams.messageBox (boxTitle, message);
        return;
    }

    // from a worker: the box is shown by the message thread, without touching this component
    juce::MessageManager::callAsync ([box = seams.messageBox, boxTitle, message] { box (boxTitle, message); });
}

void MainComponent::showInfo (const char* text)
{
    showBox ("Information", text);
}

void MainComponent::showAppMessage (const char* text)
{
    showBox ("DA Ridora", text);
}

void MainComponent::showRebootBubble() { showRebootBubble (2500); }

// Called off the message thread, it posts itself with the same duration and returns at once; the
// second call then takes the direct path.
void MainComponent::showRebootBubble (int ms)
{
    if (! messageThreadOwnsComponents())
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), ms] {
            if (safe != nullptr)
                safe->showRebootBubble (ms);
        });
        return;
    }

    // A rectangle of no size in the middle of the window is the point at which the bubble is
    // aimed.
    if (bubble != nullptr && rebootBubbleText.getText().isNotEmpty())
        bubble->showAt (juce::Rectangle<int> (getWidth() / 2, getHeight() / 2, 0, 0), rebootBubbleText, ms);
    // This also resets the period of the status timer: with the default of 2500 the next tick
    // comes after 2.5 seconds, even if a job had set 500.
    startTimer (ms);
}

//==============================================================================
// Preset transfer and edit sending

bool MainComponent::readAllPresets()
{
    // Any result but 0 counts as a lost connection. isConnected follows the outcome of this read
    // in both directions, which also decides what the command menu offers.
    if (usb->readAllPresetChunks (sharedBuffer) != 0)
    {
        isConnected = 0;
        showInfo ("Preset read failed. Check USB connection");
        logTimestamped ("[%02d:%02d:%02d] :  Reading presets failed, check the USB connection.\n");
        return false;
    }

    isConnected = 1;
    // The titles come from the bank just read; the current preset is then read again by itself
    // into the editor. The method returns true even when that second read fails, because the bank
    // image is complete by then.
    presetPanel->setTitlesFromBank (sharedBuffer);
    loadCurrentPreset();
    repaint();
    return true;
}

// Uses the selecting flag where reloadCurrentPreset() uses the plain one; from there on both take
// the same path.
void MainComponent::loadCurrentPreset()
{
    readCurrentPreset (PresetCommands::selectingRead);
}

void MainComponent::reloadCurrentPreset()
{
    readCurrentPreset (PresetCommands::plainRead);
}

// The unsaved mark goes only when the record has arrived, so a failed read keeps the mark on edits
// that are still in the editor. The switch away from the expression panel happens in either case.
void MainComponent::readCurrentPreset (int flag)
{
    // the editor shows the preset as the pedal stores it: its row has nothing unsaved
    if (readPresetIntoEditor (flag))
        presetPanel->clearUnsavedMark ((int) sharedParamsTree.getProperty (SharedParamsTree::presetId, 0));

    expressionButton->setToggleState (false, juce::dontSendNotification);
    // With the library open, the editor's visibility and the dashboard tab are left as they are.
    if (! localPresetPanel->isVisible())
    {
        parametersPanel->setVisible (true);
        dashboardButton->setToggleState (true, juce::dontSendNotification);
    }
    expressionPanel->setVisible (false);
}

// Returns true only when params has been replaced by the pedal's record and the editor shows it.
// On false the record is unchanged, and the read may have been held back for resumeAfterStall().
bool MainComponent::readPresetIntoEditor (int flag)
{
    const int preset = (int) sharedParamsTree.getProperty (SharedParamsTree::presetId, 0);

    // a preset number outside the pedal's 96 slots is never asked for; the record
    // is read into a buffer of its own, so a bank image that a worker job keeps
    // in sharedBuffer meanwhile stays whole
    uint8_t record[sizeof (Parameters_t)];
    // With preset 96 or -1 this is false: the link is not called, nothing is held back and the
    // method returns false.
    const bool inBank = preset >= 0 && preset < numPresets;
    if (inBank && usb->readPreset (preset, record, flag) == 0)
    {
        // Copied only after the read has succeeded, so that a broken transfer cannot leave half a
        // record in the editor.
        std::memcpy (PresetRecord::bytes (params), record, sizeof (Parameters_t));
        parametersPanel->updateFromParameters();
        presetPanel->refreshCurrentTitle();
        presetReadWaiting = -1;   // the editor shows the current preset: a read held back is spent
        return true;
    }
    // One read at most is held back, and only its flag is kept. A later one overwrites it, and the
    // resumed read takes whichever preset is selected by then. If preset 3 was held back and the
    // user then picks 7, preset 7 is read.
    if (inBank && usb->waitsForStep())
    {
        // not sent: the pedal is late with an earlier answer; read once it answers again
        presetReadWaiting = flag;
        usb->callWhenInStep();
    }
    return false;
}

// presetReadWaiting holds the flag of the read held back, or -1 for none, so the read flags must
// not be negative.
void MainComponent::resumeAfterStall()
{
    // a preset read the stall held back goes first: the edits held meanwhile were made on the record it replaces
    if (presetReadWaiting >= 0)
    {
        // Cleared before the read, because readPresetIntoEditor() sets it again when the link
        // stalls once more; clearing it afterwards would lose that second wait.
        const int flag = std::exchange (presetReadWaiting, -1);
        readPresetIntoEditor (flag);
    }
    // Runs whether or not a preset read was held back, and whatever came of it.
    usb->sendKeptLiveWords();
}

// Expects the chosen library record to be in params already. The editor and the title are
// refreshed from it, and the pedal then gets the record whole instead of as single live words.
void MainComponent::sendLibraryPresetToPedal()
{
    parametersPanel->updateFromParameters();
    presetPanel->refreshCurrentTitle();
    if (usb->device.load() != nullptr)
        usb->writeEditBuffer (PresetRecord::bytes (params));
    markPresetEdited();   // also without a pedal: the list item no longer matches
}

// The mark is set without looking at how the send went, so the list shows the edit also when the
// word has not reached the pedal.
void MainComponent::sendEditWord (const LiveWord_t& word)
{
    usb->sendLiveWord (word.toUInt32());
    markPresetEdited();
}

// The flag is good for one selection: the list's onReloadPreset hook clears it before it reads.
void MainComponent::setPresetReloadFlag()
{
    // the list reads the newly selected preset from the pedal with the reload flag
    if (presetPanel != nullptr)
        presetPanel->reloadOnSelect = true;
}

// The counter rises on each call, even before the list exists. The mark goes to the row of the
// current presetId, so it must be set before that property moves on to another preset.
void MainComponent::markPresetEdited()
{
    ++presetEditedMarks;
    if (presetPanel != nullptr)
        presetPanel->markUnsaved ((int) sharedParamsTree.getProperty (SharedParamsTree::presetId, 0));
}

//==============================================================================
// Live read and dispatch

void MainComponent::startLiveRead()
{
    // Set before the pool is looked at, since a job added with the flag at 0 would leave its loop
    // without a single poll.
    liveReadEnabled = 1;

    auto* job = liveReadJob.get();
    if (pool.contains (job))
    {
        if (! job->loopHasEnded())
            return;   // already polling: never a second loop
        // The loop has ended, but the pool can hold the job a little longer, and the same job
        // object must not be added twice. If the pool has not let go of it within a second, this
        // start is given up.
        pool.waitForJobToFinish (job, 1000);
        if (pool.contains (job))
            return;
    }

    // Clears the ended flag before the job is added, so that isLiveReadRunning() is true while the
    // job still waits for a thread.
    job->prepareToRun();
    // False leaves the job with this component, which adds the same object again at the next
    // start; the pool must not delete it.
    pool.addJob (job, false);
}

// Asks every job of the pool to end, exports and imports included. Use pauseLiveRead() to stop
// just the polling.
void MainComponent::stopLiveRead()
{
    // The flag drops before the wake. In the other order the loop could wake, find itself still
    // enabled, poll again and begin a new pause of 60 ms.
    liveReadEnabled = 0;
    if (liveReadJob != nullptr)
        liveReadJob->wake();
    pool.removeAllJobs (true, 1000);
}

void MainComponent::pauseLiveRead()
{
    liveReadEnabled = 0;
    if (liveReadJob == nullptr)
        return;
    liveReadJob->wake();
    // Takes the live-read job alone out of the pool and waits up to a second for it; other jobs go
    // on running.
    pool.removeJob (liveReadJob.get(), true, 1000);
}

// Being in the pool is not enough, because a job stays there for a moment after its loop has
// ended.
bool MainComponent::isLiveReadRunning() const
{
    return liveReadJob != nullptr && pool.contains (liveReadJob.get()) && ! liveReadJob->loopHasEnded();
}

// Takes events until the queue is empty, since one update can stand for many pushes: after five
// events and a single callback, all five must be applied here. This also makes room again for a
// loop that stopped reading at a full queue.
void MainComponent::handleAsyncUpdate()
{
    LiveEvent_t event;
    while (liveEvents.pop (event))
        dispatchLiveEvent (event);
}

void MainComponent::dispatchLiveEvent (const LiveEvent_t& event)
{
    const int index = event.index();
    // An index at or beyond the handler count is dropped without marking the preset. The count is
    // also the bound of the table read below, so the test has to come first.
    if (index >= LiveEvent_t::handlerCount)
        return;

    const auto handler = liveEventHandlers[(size_t) index];
    if (handler == nullptr)
        return;

    uint8_t bytes[4];
    std::memcpy (bytes, event.bytes, sizeof (bytes));
    (this->*handler) (bytes);

    // every change but a preset change: the pedal's preset now differs from the stored one
    if (index != presetChangedEvent)
        markPresetEdited();
}

// These handlers share one body. applyLiveEvent() tells the events apart by their bytes, so the
// table decides which indices are accepted, not what is done with them.
void MainComponent::onLiveAlgorithmX (const uint8_t* e)     { applyLiveEvent (e); }
void MainComponent::onLiveTimeX (const uint8_t* e)          { applyLiveEvent (e); }
void MainComponent::onLiveLevelX (const uint8_t* e)         { applyLiveEvent (e); }
void MainComponent::onLiveDynamicsX (const uint8_t* e)      { applyLiveEvent (e); }
void MainComponent::onLiveModeBitsX (const uint8_t* e)      { applyLiveEvent (e); }
void MainComponent::onLiveExpressionA (const uint8_t* e)    { applyLiveEvent (e); }
void MainComponent::onLiveExpressionC (const uint8_t* e)    { applyLiveEvent (e); }
void MainComponent::onLiveAlgorithmY (const uint8_t* e)     { applyLiveEvent (e); }
void MainComponent::onLiveTimeY (const uint8_t* e)          { applyLiveEvent (e); }
void MainComponent::onLiveLevelY (const uint8_t* e)         { applyLiveEvent (e); }
void MainComponent::onLiveDynamicsY (const uint8_t* e)      { applyLiveEvent (e); }
void MainComponent::onLiveModeBitsY (const uint8_t* e)      { applyLiveEvent (e); }
void MainComponent::onLiveExpressionB (const uint8_t* e)    { applyLiveEvent (e); }
void MainComponent::onLiveExpressionD (const uint8_t* e)    { applyLiveEvent (e); }
void MainComponent::onLiveCrossover (const uint8_t* e)      { applyLiveEvent (e); }
void MainComponent::onLiveRouting (const uint8_t* e)        { applyLiveEvent (e); }
void MainComponent::onLiveEngageX (const uint8_t* e)        { applyLiveEvent (e); }
void MainComponent::onLiveEngageY (const uint8_t* e)        { applyLiveEvent (e); }
void MainComponent::onLiveRampAssignment (const uint8_t* e) { applyLiveEvent (e); }
void MainComponent::onLiveGlobalTempo (const uint8_t* e)    { applyLiveEvent (e); }
void MainComponent::onLiveSwapDsp (const uint8_t* e)        { applyLiveEvent (e); }
void MainComponent::onLivePresetChanged (const uint8_t* e)  { applyLiveEvent (e); }
void MainComponent::onLiveCloseDialog (const uint8_t* e)    { applyLiveEvent (e); }

// LE::apply() changes the record, the time values and the tree through the references in the
// target. It returns a bit mask of what has to be brought up to date on the screen, and several
// bits can be set for one event.
void MainComponent::applyLiveEvent (const uint8_t* e)
{
    namespace LE = LiveEventHandlers;
    auto& editor = *parametersPanel;
    LE::Target target { params, { &timeIndexX, &timeIndexY }, { &timeValueX, &timeValueY }, sharedParamsTree,
                        editor.showDspX, editor.showDspY, editor.selectedParam, editor.engineCoarsePosition };
    const auto outcome = LE::apply (e, target);
    const auto a = outcome.actions;

    // The values are refreshed before the layout, the displays and the repaint, so that the later
    // steps work with an editor that already holds the new record.
    if (a & LE::refresh)           editor.updateFromParameters();
    if (a & LE::layout)            editor.resized();
    if (a & LE::coarseSlider)      editor.updateCoarseTimeSlider();
    if (a & LE::tempoDisplay)      editor.updateTempoDisplay();
    if (a & LE::repaintEditor)     editor.repaint();
    if (a & LE::swapTip)           editor.showTip (*editor.algorithmYButton, "DSP-X and DSP-Y swapped.");
    if ((a & LE::expressionRefresh) && expressionPanel->isVisible())
        expressionPanel->updateAssignmentChoices();
    if (a & LE::closeDialog)       closeGlobalSettingsDialog();

    if (a & LE::selectPreset)
    {
        // the same preset again: no reload follows, so no flag may wait for the user's next pick
        if (outcome.preset != (int) sharedParamsTree.getProperty (SharedParamsTree::presetId, 0))
        {
            // The flag has to be set before the property: a value tree calls its listeners inside
            // setProperty(), and the list looks at the flag then. With preset 5 selected, an event
            // for 6 sets both, while an event for 5 sets neither.
            setPresetReloadFlag();
            sharedParamsTree.setProperty (SharedParamsTree::presetId, outcome.preset, nullptr);
        }
    }
}



//==============================================================================
// Global settings and MIDI map

bool MainComponent::readGlobalSettings()
{
    // Read into a local block first, so that a failed read leaves the last complete settings in
    // globalSettingsBlock.
    uint8_t block[globalSettingsSize];
    if (usb->readGlobalSettings (block) != 0)
        return false;
    std::memcpy (globalSettingsBlock, block, sizeof (block));
    return true;
}

void MainComponent::saveGlobalSettings()
{
    usb->progress = 0.1;
    usb->progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (barColour));

    // The panel's present values replace the stored block before it is written, so the block
    // already holds the new settings even if the write then fails.
    if (globalSettingsPanel != nullptr)
        globalSettingsPanel->getSettingsData (globalSettingsBlock);
    const int result = usb->writeSettingsBlock (globalSettingsBlock);
    // 0 means success, a positive result an error while sending that may be tried again, and a
    // negative one a failed transfer, for which the text suggests a power cycle. saveMidiMap()
    // uses the same three cases.
    if (result == 0)
    {
        showInfo ("Global settings setup complete.");
        usb->setProgress (1.0, "Write complete", juce::Colour (barColour));
        logTimestamped ("[%02d:%02d:%02d]:  Global settings setup successful.\n");
    }
    else
    {
        showInfo (result > 0 ? "Error occured while sending data, please try again."
                             : "Saving global settings data failed.\n\n  You may need to power cycle the pedal and try again.");
        // The bar runs to its end after an error too, so that it does not stay at the 0.1 set
        // above.
        usb->setProgress (1.0, "Error.", juce::Colour (barColour));
    }

    // The dialog closes after success and after failure; opening it again reads the settings from
    // the pedal anew.
    closeGlobalSettingsDialog();
}

// Can also be reached through an event from the pedal when no dialog was ever opened, hence the
// null test. The window is hidden and kept; the next openGlobalSettings() replaces it.
void MainComponent::closeGlobalSettingsDialog()
{
    if (globalSettingsWindow == nullptr)
        return;

    globalSettingsWindow->exitModalState (0);
    globalSettingsWindow->setVisible (false);
    enableChildren (true);
}

// Fills the start of sharedBuffer, which readAllPresets() uses as well. The caller has to copy the
// map out before the next transfer overwrites it.
int MainComponent::readMidiMap()
{
    return usb->readMidiMap (sharedBuffer);
}

int MainComponent::writeMidiMap (const uint8_t* map128)
{
    return usb->writeMidiMap (map128);
}

void MainComponent::enableChildren (bool enabled)
{
    for (auto* child : getChildren())
        child->setEnabled (enabled);
}

// Disables the children of the main window before the dialog is shown. Every way out of the
// caller, a failed read included, has to call enableChildren (true), or the window stays dead to
// the user. The cancel button is handed over so that closing the window can act through it.
std::unique_ptr<juce::AlertWindow> MainComponent::openSettingsWindow (const juce::String& title, juce::Button& cancel)
{
    juce::LookAndFeel::setDefaultLookAndFeel (themes[2].get());
    enableChildren (false);
    return DialogKinds::cancelledBy (title, cancel);
}

void MainComponent::openGlobalSettings()
{
    globalSettingsWindow = openSettingsWindow ("Global Settings", *globalSettingsPanel->cancelButton);

    // The window has been made by now but is shown only after a successful read, so the panel
    // never offers settings that did not come from the pedal.
    if (! readGlobalSettings())
    {
        showRetrieveDataDialog();
        // Enabled again only after the retrieve dialog has been answered, since that dialog blocks
        // here.
        enableChildren (true);
        return;
    }

    // the boxes' notifications come later, so that the Theme rule runs on them
    globalSettingsPanel->setSettingsData (globalSettingsBlock, juce::sendNotificationAsync);
    globalSettingsWindow->setLookAndFeel (themes[2].get());
    DialogKinds::showHosting (*globalSettingsWindow, *globalSettingsPanel);
}

void MainComponent::openMidiMapping()
{
    midiMapWindow = openSettingsWindow ("MIDI CC Number Mapping", *midiPanel->cancelButton);

    const int result = readMidiMap();
    if (result != 0)
    {
        // no dialog over a map that was never read: its "Save config" would overwrite the pedal's
        showInfo (result < 0 ? "Failed retrieving MIDI map data from pedal. You may need to power cycle the pedal and try again."
                             : "Error occured while retrieving MIDI map data, please try again.");
        enableChildren (true);
        return;
    }

    std::printf ("updateCCMap()\n");
    // all 128 bytes as read: the ones past the functions go back to the pedal unchanged
    MidiCCMap_t mapRead;
    std::memcpy (mapRead.bytes.data(), sharedBuffer, MidiCCMap_t::size);
    midiPanel->setMap (mapRead);
    // Printed after setMap(), so the console lists what the boxes show and not the raw bytes.
    for (int i = 0; i < MidiCCMap_t::numFunctions; ++i)
        std::printf ("%d: %s\n", i, midiPanel->box (i).getText().toRawUTF8());

    midiMapWindow->setLookAndFeel (themes[2].get());
    DialogKinds::showHosting (*midiMapWindow, *midiPanel);
}

void MainComponent::saveMidiMap()
{
    // The panel's map began as a full copy of what openMidiMapping() read, and it is sent back
    // whole.
    const int result = writeMidiMap (midiPanel->map.bytes.data());
    if (result == 0)
    {
        showInfo ("MIDI CC mapping setup complete.");
        usb->setProgress (1.0, "Write complete", juce::Colour (barColour));
        logTimestamped ("[%02d:%02d:%02d]:  MIDI CC mapping setup successful.\n");
    }
    else
    {
        showInfo (result > 0 ? "Error occured while sending data, please try again."
                             : "Saving MIDI CC mapping data failed.\n\n  You may need to power cycle the pedal and try again.");
        usb->setProgress (1.0, "Error.", juce::Colour (barColour));
        logTimestamped ("[%02d:%02d:%02d]:  > MIDI CC mapping setup failed. Please try again.\n");
    }

    closeMidiMapDialog();
}

// Goes back to the first page, so that the next opening starts there. The button's toggle is set
// without a notification, because showPage() has already switched the page.
void MainComponent::closeMidiMapDialog()
{
    midiPanel->showPage (0);
    midiPanel->pageButtons[0]->setToggleState (true, juce::dontSendNotification);
    if (midiMapWindow != nullptr)
        DialogKinds::close (*midiMapWindow);
    enableChildren (true);
}

//==============================================================================
// Preset library and exports

void MainComponent::buildPresetExports()
{
    exportForm = std::make_unique<QZ_exportPreset> (true, false);
    exportForm->onAction = [this] { exportSinglePreset(); };
    // The prompt is hidden and kept, not destroyed; showExportPrompt() replaces it the next time.
    exportForm->onCancel = [this] {
        if (exportPrompt != nullptr)
        {
            exportPrompt->exitModalState (0);
            exportPrompt->setVisible (false);
        }
    };
    exportForm->setBounds (MainLayout::exportDialog());

    batchForm = std::make_unique<QZ_exportAllPreset>();
    batchForm->onExport = [this] { batchExportPrompt_Callback(); };
    batchForm->onCancel = [this] {
        if (batchPrompt != nullptr)
        {
            batchPrompt->exitModalState (0);
            batchPrompt->setVisible (false);
        }
    };
    batchForm->setBounds (MainLayout::exportAllDialog());

    // The numbers 1 and 2 are the results that showExportPopup() tests, so both places must change
    // together.
    exportPopupMenu.addItem (1, "Single export");
    exportPopupMenu.addItem (2, "Batch export");
    exportPopupMenu.setLookAndFeel (themes[2].get());

    exportButton = std::make_unique<QZ_button> ("Export");
    exportButton->setComponentID ("export_Button");
    exportButton->setTooltip ("Export preset(s)");
    exportButton->onClick = [this] { showExportPopup (exportButton.get()); };
    // like the window's "Import" button it stays out of the window: the on-pedal
    // list's own Export button is the one the user sees
}

// Without a component to attach to, the menu opens at this window. A menu closed without a choice
// gives 0 and starts nothing.
void MainComponent::showExportPopup (juce::Component* attachedTo)
{
    exportPopupMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (attachedTo != nullptr ? attachedTo : this),
                                   [safe = juce::Component::SafePointer<MainComponent> (this)] (int result) {
                                       if (safe == nullptr)
                                           return;
                                       if (result == 1)
                                           safe->exportPresetPrompt();
                                       else if (result == 2)
                                           safe->batchExportPrompt();
                                   });
}

void MainComponent::exportDraggedPreset (int preset)
{
    auto* link = usb.get();
    // An unset presetId is passed as -1, which matches no slot of the pedal, so the dragged preset
    // cannot be taken for the current one by mistake. The lambdas hold a plain pointer to the link
    // and are meant for this call alone.
    const auto dragged = PresetExport::draggedPreset (
        preset, (int) sharedParamsTree.getProperty (SharedParamsTree::presetId, -1),
        [link] (int k, uint8_t* out96) { return link->readPreset (k, out96, PresetCommands::plainRead); },
        [link] { return link->device.load() != nullptr; });
    if (! dragged.failure.empty())
        return showAppMessage (dragged.failure.c_str());
    // While exportedPreset holds a record, the prompt and exportSinglePreset() use it; while it is
    // empty, they use params.
    exportedPreset = dragged.record;
    showExportPrompt();
}

void MainComponent::exportPresetPrompt()
{
    // Drops a record left from a drag whose prompt was cancelled; otherwise that preset would be
    // exported in place of the one in the editor.
    exportedPreset.reset();
    showExportPrompt();
}

void MainComponent::showExportPrompt()
{
    const auto& record = exportedPreset ? *exportedPreset : params;
    // Escape and the window's close end it as its "Cancel" does
    exportPrompt = ClosedLikeItsButton::clicking ("Enter preset title and author", *exportForm->cancelButton);

    juce::String title;
    // Stops at the first zero or at titleLength, because a title of full length has no terminating
    // zero. The characters are added one by one, and the result is trimmed below, so a title
    // "Lead" padded with blanks is offered as "Lead".
    for (int i = 0; i < PresetRecord::titleLength && record.title_char[i] != 0; ++i)
        title += juce::String::charToString ((juce::juce_wchar) record.title_char[i]);
    exportForm->validateExportTitle (title.trim().substring (0, PresetRecord::titleLength));
    exportForm->authorField->setText (exportForm->defaultAuthor, juce::dontSendNotification);
    exportForm->exportMode = true;
    exportForm->modifyMode = false;

    exportPrompt->addCustomComponent (exportForm.get());
    DialogWindows::centre (*exportPrompt, this);
    // The answer does not come back here: the form's onAction calls exportSinglePreset(), and its
    // onCancel hides the prompt.
    DialogWindows::enterModal (*exportPrompt);
}

void MainComponent::exportSinglePreset()
{
    if (exportPrompt != nullptr)
    {
        exportPrompt->exitModalState (0);
        exportPrompt->setVisible (false);
    }

    const auto library = presetLibrary->folder();
    // The folder is made when it is missing, before the author file and the preset are written
    // into it.
    library.createDirectory();

    const auto title = exportForm->titleField->getText().toStdString();
    const auto author = exportForm->authorField->getText().toStdString();
    // A reference and not a copy: the typed title is written into the record itself, so exporting
    // the editor's preset also changes the title in params.
    auto& record = exportedPreset ? *exportedPreset : params;
    PresetExport::setTitleBytes (record, title);

    exportForm->defaultAuthor = exportForm->authorField->getText();
    DefaultAuthor::write (library.getFullPathName().toStdString(), author);

    const auto name = PresetExport::singleFileName (title, author);
    const auto file = library.getChildFile (juce::String::fromUTF8 (name.c_str()));
    const auto written = savePresetFile (record, file, PresetExport::Mode::single, exportForm->authorField->getText());
    // Kept at once, because any of the calls below may change errno before the failure text and
    // the log line use it.
    const int writeError = errno;
    // The record reference above may point into exportedPreset, so it must not be used after this
    // line.
    exportedPreset.reset();
    if (written == PresetExport::WriteResult::failed)
        showAppMessage (PresetExport::singleFailureText (file.getFullPathName().toStdString(), writeError).c_str());
    logTimestamped ("[%02d:%02d:%02d]:  %s\n",
                    PresetExport::singleLogText (written, file.getFullPathName().toStdString(), writeError).c_str());

    // Done after the write, so that the rows include the new file. showExternalPanel() only sets
    // the width, and resized() then makes room for the library.
    syncPresetLibrary (1);
    showExternalPanel();
    resized();
    repaint();
}

// Adds what the export code needs from the window: the overwrite question, where any answer but 1
// means no, and the library's lock. The caller reads errno right after this call, so no further
// work belongs behind the return.
PresetExport::WriteResult MainComponent::savePresetFile (const Parameters_t& record, const juce::File& file,
                                                         PresetExport::Mode mode, const juce::String& author)
{
    return PresetExport::savePresetFile (record, file.getFullPathName().toStdString(), author.toStdString(), mode, [this] {
        return seams.overwriteQuestion (*this, "The title by this author already exists. Overwrite?") == 1;
    }, &presetLibrary->lock());
}

nlohmann::ordered_json MainComponent::presetToJson (const Parameters_t& record, const juce::String& author)
{
    return PresetFile::toJson (record, author.toStdString());
}

void MainComponent::batchExportPrompt()
{
    batchPrompt = DialogKinds::cancelledBy ("Select presets to export", *batchForm->cancelButton);
    DialogKinds::showHosting (*batchPrompt, *batchForm);
}

void MainComponent::batchExportPrompt_Callback()
{
    if (batchPrompt != nullptr)
    {
        batchPrompt->exitModalState (0);
        batchPrompt->setVisible (false);
    }
    // One batch export at a time, because exportProgress, exportDone and batchResult are shared
    // with the running job.
    if (exportInProgress)
    {
        showAppMessage ("A batch export is still running. Please wait until it has finished.");
        return;
    }

    exportProgress = 0.0;
    exportProgressAlert = std::make_unique<juce::AlertWindow> ("Exporting all presets...", "", juce::MessageBoxIconType::NoIcon);
    exportProgressAlert->addButton ("Hide", 1);
    // The bar keeps a reference to exportProgress and follows it, so progress messages have only
    // to store a value. The member has to outlive the alert for the same reason.
    exportProgressAlert->addProgressBarComponent (exportProgress);
    // "Hide" only hides the alert: the export goes on
    DialogWindows::enterModal (*exportProgressAlert, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<MainComponent> (this)] (int) {
        if (safe != nullptr && safe->exportProgressAlert != nullptr)
            safe->exportProgressAlert->setVisible (false);
    }));

    // The flags and the timer are set before the job is added. A job that finishes at once then
    // still has its exportDone seen by the next tick; clearing the flag later could wipe out the
    // job's signal.
    exportDone = false;
    exportInProgress = true;
    startTimer (500);

    if (externalPanelWidth == 0)
    {
        showExternalPanel();
        syncPresetLibrary (1);
        resized();
    }

    // Mask, author and folder are copied here on the message thread, so the job does not depend on
    // form fields that the user may change while it runs.
    PresetExport::BatchInput input;
    std::copy (std::begin (batchForm->selectionMask), std::end (batchForm->selectionMask), input.mask);
    input.author = batchForm->authorField->getText().toStdString();
    input.library = presetLibrary->folder().getFullPathName().toStdString();

    // A plain pointer is enough, because the destructor waits for the pool to empty before the
    // link is destroyed.
    auto* link = usb.get();
    input.pedalConnected = [link] { return link->device.load() != nullptr; };
    // The pool owns this job and deletes it when it ends, unlike the live-read job. Progress
    // values are posted to the message thread, because the bar reads exportProgress there.
    pool.addJob (new BatchExportJob (std::move (input),
                                     [link] (int preset, uint8_t* out96) { return link->readPreset (preset, out96, PresetCommands::plainRead); },
                                     [safe = juce::Component::SafePointer<MainComponent> (this)] (double value) {
                                         juce::MessageManager::callAsync ([safe, value] {
                                             if (safe != nullptr)
                                                 safe->exportProgress = value;
                                         });
                                     },
                                     batchResult, exportDone, presetLibrary.get()),
                 true);
}

bool MainComponent::checkBatchExportEnd()
{
    // batchResult belongs to the job until exportDone is seen. The acquire load keeps the reads of
    // the result below from moving ahead of the flag.
    if (! exportInProgress || ! exportDone.load (std::memory_order_acquire))
        return false;

    exportInProgress = false;
    exportDone = false;
    exportProgress = 1.0;   // the job's last progress message may still be queued
    stopTimer();
    if (exportProgressAlert != nullptr)
    {
        exportProgressAlert->exitModalState (0);
        exportProgressAlert->setVisible (false);
        // The alert's modal callback can still run after this, which is why it tests the pointer
        // before it hides the alert.
        exportProgressAlert.reset();
    }
    // the rows and the index show the files the job wrote
    syncPresetLibrary (1);
    showAppMessage (PresetExport::endMessage (batchResult).c_str());
    logTimestamped ("[%02d:%02d:%02d]:  %s\n",
                    PresetExport::batchLogText (batchResult, presetLibrary->folder().getFullPathName().toStdString()).c_str());
    return true;
}

void MainComponent::syncPresetLibrary (int refreshRows)
{
    presetLibrary->syncPresetList (refreshRows);
}

// Changes the state only; the caller has to call resized() for the library to get its space.
void MainComponent::showExternalPanel()
{
    if (externalPanelWidth == 0)
        externalPanelWidth = MainLayout::openLibraryWidth;
    localPresetPanel->setVisible (true);
}

void MainComponent::toggleExternalPanel()
{
    // Switches between 0 and openLibraryWidth; any other width would also lead to an open library.
    externalPanelWidth = externalPanelWidth == MainLayout::openLibraryWidth ? 0 : MainLayout::openLibraryWidth;
    localPresetPanel->setVisible (externalPanelWidth != 0);
    syncPresetLibrary (1);
    resized();
    // JUCE does not call resized() on a child whose size stays the same, so the panel is told to
    // lay itself out in any case.
    localPresetPanel->resized();
}

// Needs presetCommands to exist, since its list hooks are filled here. The library is made first,
// because the local preset panel takes a reference to it.
void MainComponent::buildPresetPanels()
{
    presetLibrary = std::make_unique<PresetLibrary>();
    if (seams.importMessageBox)
        presetLibrary->onImportMessage = [box = seams.importMessageBox] (bool warning, const juce::String& text) {
            // Posted with copies of the seam and the text, so that it can come from an import job
            // and does not need this component.
            juce::MessageManager::callAsync ([box, warning, text] { box (warning, text); });
        };

    presetLibrary->onLog = [this] (const juce::String& line) { logTimestamped ("[%02d:%02d:%02d]:  %s\n", line.toRawUTF8()); };

    presetPanel = std::make_unique<QZ_preset> (sharedParamsTree, params);
    presetPanel->onLoadCurrentPreset = [this] { loadCurrentPreset(); };
    presetPanel->onReloadPreset = [this] {
        // Cleared before the read, so that the flag covers just this one selection and the next
        // pick by the user is an ordinary one.
        presetPanel->reloadOnSelect = false;
        reloadCurrentPreset();
    };
    presetPanel->confirmButton->addListener (this);
    addAndMakeVisible (*presetPanel);

    // write, copy and swap read their slots from the list and report back to it
    auto& list = presetCommands->list;
    // buttonClicked() compares against this pointer to recognise the confirm button. The hooks
    // below read the list's values at the time of each call, so a command sees the slots as they
    // are when it runs.
    list.confirmButton = presetPanel->confirmButton.get();
    list.operationIndex = [this] { return presetPanel->operationBox->getSelectedItemIndex(); };
    list.writeLocation = [this] { return presetPanel->writeIndex; };
    list.sourceIndex = [this] { return presetPanel->sourceIndex; };
    list.destinationIndex = [this] { return presetPanel->destinationIndex; };
    list.markSelectionByCommand = [this] { presetPanel->reloadOnSelect = true; };
    list.refreshCurrentTitle = [this] { presetPanel->refreshCurrentTitle(); };
    list.scrollToPreset = [this] (int slot) { presetPanel->scrollToPreset (slot); };
    list.markUnsaved = [this] (int slot) { presetPanel->markUnsaved (slot); };
    presetPanel->onToggleExternalPanel = [this] { toggleExternalPanel(); };
    presetPanel->onExport = [this] { showExportPopup (presetPanel->exportButton.get()); };

    // The library uses the same seams as the window, so a replaced dialog works in both.
    // chooseFiles has no default in withDefaults() and can be passed on empty.
    QZ_localPreset::Seams librarySeams;
    librarySeams.messageBox = seams.messageBox;
    librarySeams.runDeleteQuestion = seams.runModalDialog;
    librarySeams.runOverwriteQuestion = seams.runModalDialog;
    librarySeams.openFolder = seams.openDocument;
    librarySeams.chooseFiles = seams.chooseImportFiles;
    localPresetPanel = std::make_unique<QZ_localPreset> (sharedParamsTree, params, *presetLibrary, librarySeams);
    localPresetPanel->onPresetSelected = [this] { sendLibraryPresetToPedal(); };
    localPresetPanel->onToggleExternalPanel = [this] { toggleExternalPanel(); };
    addAndMakeVisible (*localPresetPanel);
    localPresetPanel->setVisible (false);

    presetPanel->onFilesDropped = [this] {
        // Copied and cleared before the files are processed, so that the panel's list is ready for
        // the next drop.
        const auto files = presetPanel->droppedFiles;
        presetPanel->droppedFiles.clear();
        processDroppedFiles (files, true);
    };
    localPresetPanel->onItemDropped = [this] { exportDraggedPreset (localPresetPanel->droppedPreset); };
    localPresetPanel->onFilesDropped = [this] {
        // every item of the drop: those not taken are named to the user
        const auto files = localPresetPanel->lastDroppedFiles;
        localPresetPanel->droppedFiles.clear();
        processDroppedFiles (files, false);
    };
}

// The library gets a way to run its jobs on the pool and a way to ask before a file is replaced. A
// drop on the pedal's list also opens the library, so that the user sees where the files go.
void MainComponent::processDroppedFiles (const juce::StringArray& paths, bool fromPedalList)
{
    presetLibrary->dropFiles (paths, [this] (std::function<void()> job) { pool.addJob (std::move (job)); },
                              [this] (const juce::String& question) { return localPresetPanel->mayReplace (question); });
    if (fromPedalList)
        showExternalPanel();
    resized();
}

//==============================================================================
// The preset bank

void MainComponent::backup_Callback()
{
    bankCommands->backupPrompt();
}

void MainComponent::restore_menuCallback()
{
    bankCommands->restoreCommand();
}

void MainComponent::factoryReset_menuCallback()
{
    bankCommands->factoryResetCommand();
}

juce::File MainComponent::makeBackupFilePath()
{
    return bankCommands->makeBackupFilePath();
}

// False until bankCommands has been built, so it can be asked at any time, even during
// construction.
bool MainComponent::isBankJobRunning() const
{
    return bankCommands != nullptr && bankCommands->isJobRunning();
}

//==============================================================================
// What the workflows use

QZ_usbController& MainComponent::link() { return *usb; }
WorkerPool& MainComponent::workerPool() { return pool; }
juce::Component* MainComponent::dialogParent() { return this; }
int MainComponent::runModalDialog (juce::AlertWindow& window) { return seams.runModalDialog (window); }
// Just stores the number; the next tick of the status timer acts on it, so the timer has to be
// running.
void MainComponent::setTimerState (int state) { timerState = state; }
void MainComponent::redraw() { repaint(); }
Parameters_t& MainComponent::record() { return params; }
void MainComponent::showRecord() { parametersPanel->updateFromParameters(); }

// A value tree tells its listeners only about a changed value, so setting the slot that is already
// current does nothing. announcePresetId() is for that case.
void MainComponent::setPresetId (int slot)
{
    sharedParamsTree.setProperty (SharedParamsTree::presetId, slot, nullptr);
}

// Sends the change message by hand when the slot is already the current one. For any other slot it
// stays silent. An unset property reads as -1 and therefore does not match slot 0.
void MainComponent::announcePresetId (int slot)
{
    if ((int) sharedParamsTree.getProperty (SharedParamsTree::presetId, -1) == slot)
        sharedParamsTree.sendPropertyChangeMessage (SharedParamsTree::presetId);
}

void MainComponent::showConnectCaption (const char* caption, bool repaintNow)
{
    connectButton->setButtonText (caption);
    if (repaintNow)
        connectButton->repaint();
}

// Drops events that were queued but not yet applied, so that they cannot change a record loaded
// afterwards.
void MainComponent::clearLiveEvents() { liveEvents.clear(); }
void MainComponent::setConnected (bool connected) { isConnected = connected ? 1 : 0; }
void MainComponent::setInBootloader (bool bootloader) { inBootloader = bootloader ? 1 : 0; }
// connectOrder is set to 109 for the application first and to 110 otherwise, here through
// setIdentifyApplicationFirst() and rebootIntoBootloader(); anything but 109 counts as not first.
bool MainComponent::identifyApplicationFirst() const { return connectOrder == 109; }

// The editor gets its own copy of the version numbers. Nothing is repainted here, so the header
// shows the new name and version at the next paint.
void MainComponent::takePedalInfo (const PedalInfo_t& info)
{
    pedalInfo = info;
    parametersPanel->firmwareMajor = pedalInfo.major;
    parametersPanel->firmwareMinor = pedalInfo.minor;
    parametersPanel->firmwarePatch = pedalInfo.patch;
}

LiveWord_t& MainComponent::editorWord() { return parametersPanel->liveWord; }
void MainComponent::showInstalledFirmware() { firmware->showInBootloader (pedalInfo); }

// Hides the controls that need a running pedal application. When it comes from the button, the
// window is already laid out, so the library is closed and the layout done again; during
// construction the setSize() after connect() does that.
void MainComponent::showBootloaderPage (bool fromButton)
{
    if (fromButton)
        updatePanel->showChoiceButtons (true);
    addAndMakeVisible (*bubble);   // over the update panel
    presetPanel->setVisible (false);
    dashboardButton->setVisible (false);
    expressionButton->setVisible (false);
    if (! fromButton)
        localPresetButton->setVisible (false);
    else
    {
        externalPanelWidth = 0;
        resized();
    }
}

// Undoes the hiding of showBootloaderPage(). The width is set to 0 without a call of resized(), so
// it takes effect at the next layout, which during construction is the setSize() after connect().
void MainComponent::showApplicationPage (bool fromButton)
{
    presetPanel->setVisible (true);
    dashboardButton->setVisible (true);
    expressionButton->setVisible (true);
    if (fromButton)
        localPresetButton->setVisible (true);
    else
        externalPanelWidth = 0;
}

int MainComponent::askMinimumFirmwareUpdate (const juce::String& message)
{
    return seams.minimumFirmwareAlert (*this, message);
}

void MainComponent::rebootIntoBootloader()
{
    // The job runs on the program thread and this method returns at once. Setting the order makes
    // identifyApplicationFirst() false for the connect that follows the reboot.
    startProgramJob (131);   // reboot into the bootloader
    connectOrder = 110;
}

void MainComponent::quitApplication() { seams.quitApplication(); }

ProgramJobs& MainComponent::threadJobs() { return *programJobs; }
StatusTimer& MainComponent::timerStates() { return *statusTimer; }

// The job reports its end by a number in timerState, and the timer started here, with a tick every
// 500 ms, is what picks it up.
void MainComponent::startProgramJob (int op)
{
    programThread.start (op);
    startTimer (500);
}

void MainComponent::endProgramJob() { programThread.jobEnded(); }

int MainComponent::programJob() const { return threadOp.load(); }
bool MainComponent::programThreadShouldExit() { return threadShouldExit(); }
QZ_updatePanel& MainComponent::firmwarePanel() { return *updatePanel; }
// Returned by reference, so that the workflow can make and reset the window while this component
// remains its owner.
std::unique_ptr<juce::AlertWindow>& MainComponent::firmwareWindowHolder() { return firmwareWindow; }

// Adding the panel here also takes it out of any other parent it was shown in. Its bounds come
// from the present layout, as in resized().
void MainComponent::placeFirmwarePanel()
{
    updatePanel->setBounds (layout().updatePanel);
    addAndMakeVisible (*updatePanel);
}

// Takes the strip back as a child of this component, for example from another parent, and hides
// it. The bounds are relative to the parent and belong to the main window's layout.
void MainComponent::returnProgressStrip()
{
    addChildComponent (*usb);
    usb->setVisible (false);
    usb->setBounds (layout().usbStrip);
}

DownloadJobs& MainComponent::downloadJobs() { return *downloads; }
juce::File MainComponent::chooseFile (juce::FileChooser& chooser) { return seams.chooseFile (chooser); }

void MainComponent::showAppMessageThenQuit (const char* text)
{
    // the quit is copied: the box may outlive the window
    auto quit = seams.quitApplication;
    seams.messageBoxThen ("DA Ridora", juce::String::fromUTF8 (text), [quit] { quit(); });
}

// Counterpart of identifyApplicationFirst(); both have to use the same number for the application.
void MainComponent::setIdentifyApplicationFirst (bool applicationFirst) { connectOrder = applicationFirst ? 109 : 110; }
