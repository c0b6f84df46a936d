#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "app/CommandMenu.h"
#include "app/LiveEventQueue.h"
#include "app/LogLine.h"
#include "app/MainLayout.h"
#include "app/ProgramThreadGate.h"
#include "app/WorkerPool.h"
#include "app/WorkflowHost.h"
#include "editor/CrossoverFilterBank.h"
#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"
#include "link/LiveEvent_t.h"
#include "link/PedalInfo_t.h"
#include "link/UpdateDownloader.h"
#include "look/ModifiedBubbleTheme.h"
#include "presets/PresetExport.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QZ_usbController;
class QZ_parameters;
class QZ_theme;
class QZ_button;
class LiveReadJob;
class PresetLibrary;
class QZ_exportPreset;
class QZ_exportAllPreset;
class BankCommands;
class PresetCommands;
class QZ_promptBase;
class QZ_crossoverPlot;
class QZ_expression;
class QZ_updatePanel;
class FirmwareWorkflow;
class StatusTimer;
class ProgramJobs;
class QZ_globalSettings;
class QZ_midiPanel;
class DownloadJobs;
class QZ_preset;
class QZ_localPreset;

// The only content of the main window: owns every panel, the pedal link, the
// program thread and the worker pool, connects to the pedal, keeps the log and
// follows the pedal's live events.
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Thread,
                      public juce::Timer,
                      public juce::ValueTree::Listener,
                      public juce::AsyncUpdater,
                      public juce::DragAndDropContainer,
                      public WorkflowHost
{
public:
    // What the component asks of the world outside the pedal: the clock of the
    // log, the message boxes, the minimum-firmware question and the quit. An
    // empty function gets the program's own behaviour; tests answer them.
    struct Seams
    {
        std::function<std::tm()> localTime;
        // Shown on the message thread; returns at once.
        std::function<void (const juce::String& title, const juce::String& text)> messageBox;
        // Runs the "Update Required" alert modally: 1 "Proceed to update", 0 "Quit DA Ridora".
        std::function<int (MainComponent& owner, const juce::String& message)> minimumFirmwareAlert;
        std::function<void()> quitApplication;
        // Runs the single export's "Overwrite?" question modally: 1 "OK", 0 "Cancel".
        std::function<int (MainComponent& owner, const juce::String& message)> overwriteQuestion;
        // A "File Import" box of the copy of dropped and chosen files; any thread.
        std::function<void (bool warning, const juce::String& text)> importMessageBox;
        // Runs a dialog's blocking modal loop and returns the result of the pressed button.
        std::function<int (juce::AlertWindow& window)> runModalDialog;
        // Whether the internet can be reached (the connectivity probe); blocks for a few seconds at most.
        std::function<bool()> internetAvailable;
        // Opens a file or folder with the system's application for it (any thread).
        std::function<bool (const juce::File& file)> openDocument;
        // The preset files the library's import chooser returns; empty: the system's chooser.
        std::function<juce::StringArray (juce::FileChooser& chooser)> chooseImportFiles;
        // A box titled title with one "OK" button whose press runs afterOk (message thread).
        std::function<void (const juce::String& title, const juce::String& text, std::function<void()> afterOk)> messageBoxThen;
        // Runs a file chooser's open dialog; the chosen file, or an invalid File when cancelled.
        std::function<juce::File (juce::FileChooser& chooser)> chooseFile;
        // Opens a web page in the default browser.
        std::function<bool (const juce::URL& page)> openWebPage;
        // Scheme and host of the download addresses; empty: the program's own.
        juce::String downloadHost;
        // The downloads' connection and stall time-outs.
        UpdateDownloader::Timeouts downloadTimeouts;
        // A quit asked for inside the program: it passes the same guard as the window's close button.
        std::function<void()> requestQuit;
    };

    MainComponent();
    explicit MainComponent (Seams seams);
    ~MainComponent() override;

    void lookAndFeelChanged() override {}
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void run() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void handleAsyncUpdate() override;

    // ---- connect and identify --------------------------------------------
    // The connect sequence as the program runs it at start-up and after
    // updates; the Connect button runs the same with its own texts.
    void connect() override;

    // ---- log pane and message boxes (any thread) ------------------------------
    // On the message thread (or with its lock held) the text is appended at
    // once; from any other thread the append is handed to the message thread.
    void appendLog (const char* text);

    // logTimestamped (WorkflowHost) formats a line; here it is stamped and appended.
    std::tm localTime() override;
    void logLine (std::tm time, const char* line) override;

    // Any thread: a box titled "Information" / "DA Ridora" with one "OK" button.
    void showInfo (const char* text) override;
    void showAppMessage (const char* text) override;
    // "Pedal rebooting..." for 2.5 s; the status timer ticks again after it.
    void showRebootBubble();
    void showRebootBubble (int ms) override;

    // ---- preset transfer and edit sending -----------------------------------
    bool readAllPresets() override;
    void loadCurrentPreset();
    // The preset the pedal switched to by itself: read with flag 0.
    void reloadCurrentPreset();
    // A preset file chosen in the external library is in params: send it to the edit buffer.
    void sendLibraryPresetToPedal();
    // An edit of the patch editor or the expression panel.
    void sendEditWord (const LiveWord_t& word);
    // The edit copy now differs from the pedal's stored preset: the list marks "presetId".
    void markPresetEdited();

    // ---- editor area tabs ----------------------------------------------------
    // The Dashboard tab: the patch editor in the editor area.
    void showPatchEditor();
    // The Expression tab: the expression panel in the editor's place, its lists rebuilt.
    void showExpressionPanel();

    // ---- live read ------------------------------------------------------------
    void startLiveRead() override;
    void stopLiveRead() override;
    bool isLiveReadRunning() const;
    void dispatchLiveEvent (const LiveEvent_t& event);

    // ---- live events: the pedal's own changes (see LiveEventHandlers) ---------
    void onLiveAlgorithmX (const uint8_t* e);
    void onLiveTimeX (const uint8_t* e);
    void onLiveLevelX (const uint8_t* e);
    void onLiveDynamicsX (const uint8_t* e);
    void onLiveModeBitsX (const uint8_t* e);
    void onLiveExpressionA (const uint8_t* e);
    void onLiveExpressionC (const uint8_t* e);
    void onLiveAlgorithmY (const uint8_t* e);
    void onLiveTimeY (const uint8_t* e);
    void onLiveLevelY (const uint8_t* e);
    void onLiveDynamicsY (const uint8_t* e);
    void onLiveModeBitsY (const uint8_t* e);
    void onLiveExpressionB (const uint8_t* e);
    void onLiveExpressionD (const uint8_t* e);
    void onLiveCrossover (const uint8_t* e);
    void onLiveRouting (const uint8_t* e);
    void onLiveEngageX (const uint8_t* e);
    void onLiveEngageY (const uint8_t* e);
    void onLiveRampAssignment (const uint8_t* e);
    void onLiveGlobalTempo (const uint8_t* e);
    void onLiveSwapDsp (const uint8_t* e);
    void onLivePresetChanged (const uint8_t* e);
    void onLiveCloseDialog (const uint8_t* e);
    // Applies an event to the record and does the screen work it asks for.
    void applyLiveEvent (const uint8_t* e);

    // The pedal switched presets: the list reads its next selection with the reload flag.
    void setPresetReloadFlag();
    int presetEditedMarks = 0;   // how often the mark was asked for
    int presetReadWaiting = -1;  // the flag of a preset read held back by a late pedal (-1 none)

    // ---- global settings and MIDI map ----------------------------------------
    // Reads the 25 settings bytes into globalSettingsBlock; false leaves it as it was.
    bool readGlobalSettings();
    // "Save config" of the settings dialog: writes globalSettingsBlock with its messages, then closes the dialog.
    void saveGlobalSettings();
    // "Cancel" of the settings dialog (and the end of a save): leaves the dialog, enables every child.
    void closeGlobalSettingsDialog();
    // The 128-byte map into sharedBuffer: 0 read, 1 a chunk failed its check three times, -1 I/O failure.
    int readMidiMap();
    // 0 written, 1 a chunk refused three times, -1 I/O failure.
    int writeMidiMap (const uint8_t* map128);
    // Every child of the window enabled or disabled (a settings dialog disables them while it is open).
    void enableChildren (bool enabled);
    // A settings dialog's window, the window's children disabled behind it; Escape clicks its panel's "Cancel".
    std::unique_ptr<juce::AlertWindow> openSettingsWindow (const juce::String& title, juce::Button& cancel);
    // The menu's ">Global settings": reads the block and shows it in its dialog.
    void openGlobalSettings();
    // The menu's ">MIDI CC number mapping": reads the map and shows it in its dialog.
    void openMidiMapping();
    // The MIDI dialog's "Save config" (writes the panel's map) and "Cancel"; both close it.
    void saveMidiMap();
    void closeMidiMapDialog();

    // ---- preset library and exports -----------------------------------------
    void showExportPopup (juce::Component* attachedTo = nullptr);
    void exportPresetPrompt();
    // A row of the on-pedal list dropped on the library: the export prompt for
    // that preset (read from the pedal), or for the current patch when it is the current one.
    void exportDraggedPreset (int preset);
    void showExportPrompt();
    void batchExportPrompt();
    void exportSinglePreset();
    void batchExportPrompt_Callback();
    PresetExport::WriteResult savePresetFile (const Parameters_t& record, const juce::File& file,
                                              PresetExport::Mode mode, const juce::String& author);
    static nlohmann::ordered_json presetToJson (const Parameters_t& record, const juce::String& author);
    // The status timer's batch-export check: ends a finished batch, true when it did.
    bool checkBatchExportEnd();
    void syncPresetLibrary (int refreshRows);
    void toggleExternalPanel();
    // A drop of files on the library panel or (fromPedalList) on the on-pedal list.
    void processDroppedFiles (const juce::StringArray& paths, bool fromPedalList);
    // ---- the preset bank: backup, restore, factory reset ------------------------
    // The effects of the menu's "Backup now", ">Restore" and ">Factory reset".
    void backup_Callback();
    void restore_menuCallback();
    void factoryReset_menuCallback();
    juce::File makeBackupFilePath();
    // From a bank job's start until its outcome was shown: quit and Connect are refused.
    bool isBankJobRunning() const override;
    // Ends the live-read loop only; the pool's other jobs keep running.
    void pauseLiveRead() override;

    // ---- the rest of what the workflows use (WorkflowHost) ------------------------
    QZ_usbController& link() override;
    WorkerPool& workerPool() override;
    juce::Component* dialogParent() override;
    int runModalDialog (juce::AlertWindow& window) override;
    void setTimerState (int state) override;
    void redraw() override;
    Parameters_t& record() override;
    void showRecord() override;
    void setPresetId (int slot) override;
    void announcePresetId (int slot) override;
    void showConnectCaption (const char* caption, bool repaintNow) override;
    void clearLiveEvents() override;
    void setConnected (bool connected) override;
    void setInBootloader (bool bootloader) override;
    bool identifyApplicationFirst() const override;
    void takePedalInfo (const PedalInfo_t& info) override;
    LiveWord_t& editorWord() override;
    void showInstalledFirmware() override;
    void showBootloaderPage (bool fromButton) override;
    void showApplicationPage (bool fromButton) override;
    int askMinimumFirmwareUpdate (const juce::String& message) override;
    void rebootIntoBootloader() override;
    void quitApplication() override;
    ProgramJobs& threadJobs() override;
    StatusTimer& timerStates() override;
    void startProgramJob (int op) override;
    void endProgramJob() override;
    int programJob() const override;
    bool programThreadShouldExit() override;
    QZ_updatePanel& firmwarePanel() override;
    std::unique_ptr<juce::AlertWindow>& firmwareWindowHolder() override;
    void placeFirmwarePanel() override;
    void returnProgressStrip() override;
    DownloadJobs& downloadJobs() override;
    juce::File chooseFile (juce::FileChooser& chooser) override;
    void showAppMessageThenQuit (const char* text) override;
    void setIdentifyApplicationFirst (bool applicationFirst) override;

    // ---- firmware update (program thread jobs and their ends) --------------------
    void runEnterBootloaderJob();
    void runFirmwareUpdateJob();
    void runCancelUpdateJob();
    void onFirmwareUpdateFailed();

    // "AMTN-" and the six characters of the pedal id.
    juce::String pedalIdText() const;

    // ---- window frame -------------------------------------------------------------
    // The rectangles of the window at its present size and library width; panels
    // placed in resized take theirs from here.
    MainLayout layout() const;

    // The About window's "OK": leaves the modal state and hides the window.
    void closeAboutWindow();
    // After a failed read of the pedal's data: the retrieve-data dialog, whose
    // "Check for updates" starts the version check when the internet is there.
    void showRetrieveDataDialog();
    // The connectivity probe, as every command that needs the internet asks it.
    bool internetAvailable() override;

    // ---- downloads and the version check -----------------------------------------
    // Jobs 134 and 135 of the program thread: start the download and return.
    void runDownloadFirmwareJob();
    void runDownloadVersionJob();
    // The status timer's version check once the reference file came (or did
    // not); true when a reference file was read.
    bool runVersionCheck();

    // The menu's folder and document commands ("Open backup folder",
    // ">Open external preset folder", ">Algorithms references", ">MIDI implementation chart").
    void openBackupFolder();
    void openExternalPresetFolder();
    void openAlgorithmsReference();
    void openMidiImplementationChart();

    // ---- command menu and preset commands -------------------------------------
    // The "Menu" button: the menu built afresh and shown; the chosen item goes to menuItemChosen.
    void showCommandMenu();
    void menuItemChosen (int item);
    // Every item's action (the settings items 9 and 10 are their dialogs' own).
    CommandMenu::Actions menuActions();
    // ">About DA Ridora": centred on the display the window is on, modal without blocking.
    void showAboutWindow();
    void openWebPage (int item);
    void showFirmwareUpdateInfo();
    // ">Quit" / ">Quit updater": the desktop's windows listed on standard error, then the guarded quit.
    void quitFromMenu();

    using LiveEventHandler = void (MainComponent::*) (const uint8_t* event);

    static constexpr int initialWidth = 1230;
    static constexpr int initialHeight = 731;
    static constexpr size_t sharedBufferSize = 9227;
    static constexpr int globalSettingsSize = 25;
    static constexpr uint32_t barColour = 0xffcbcbcb;

    // ---- members ----------------------------------------------------------------
    Seams seams;
    std::array<std::unique_ptr<QZ_theme>, 7> themes;
    juce::ValueTree sharedParamsTree { "SharedParamsValueTree" };
    CrossoverFilterBank crossoverBank;
    Parameters_t params {};
    // per engine the coarse time position and the ms- or BPM-index, shared with the patch editor
    int timeIndexX = 0, timeValueX = 30, timeIndexY = 0, timeValueY = 30;

    std::unique_ptr<QZ_expression> expressionPanel;

    std::unique_ptr<juce::TextButton> dashboardButton;
    std::unique_ptr<juce::TextButton> expressionButton;
    std::unique_ptr<juce::TextButton> localPresetButton;
    std::unique_ptr<QZ_parameters> parametersPanel;
    std::unique_ptr<QZ_crossoverPlot> crossoverPlot;

    std::unique_ptr<QZ_usbController> usb;

    std::unique_ptr<QZ_button> connectButton;
    std::unique_ptr<juce::TextButton> menuButton;
    std::unique_ptr<juce::PopupMenu> mainMenu;
    std::unique_ptr<juce::TextEditor> logEditor;
    std::unique_ptr<juce::Label> presetsTitleLabel;
    std::unique_ptr<juce::Label> noticeLabel;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    juce::AttributedString rebootBubbleText;
    // the settings panels outlive the dialogs that show them
    std::unique_ptr<QZ_globalSettings> globalSettingsPanel;
    std::unique_ptr<QZ_midiPanel> midiPanel;
    std::unique_ptr<juce::AlertWindow> globalSettingsWindow;
    std::unique_ptr<juce::AlertWindow> midiMapWindow;
    std::unique_ptr<BankCommands> bankCommands;
    // write, copy and swap of the on-pedal list's confirm button
    std::unique_ptr<PresetCommands> presetCommands;
    // the About window's body outlives the window that shows it
    std::unique_ptr<QZ_promptBase> aboutPanel;
    std::unique_ptr<juce::AlertWindow> aboutWindow;
    std::unique_ptr<juce::AlertWindow> retrieveDataWindow;
    // the firmware update: the page shown in bootloader mode and its dialog
    std::unique_ptr<QZ_updatePanel> updatePanel;
    std::unique_ptr<juce::AlertWindow> firmwareWindow;

    std::tm logTime {};
    uint8_t sharedBuffer[sharedBufferSize] = {};
    uint8_t globalSettingsBlock[globalSettingsSize] = {};
    PedalInfo_t pedalInfo;
    ModifiedBubbleTheme bubbleTheme;

    std::atomic<int> threadOp { -1 };
    ProgramThreadGate programThread { *this, threadOp };
    std::atomic<int> timerState { -1 };
    // the program thread's jobs by op code and the status timer's states: others register theirs
    std::unique_ptr<ProgramJobs> programJobs;
    std::unique_ptr<StatusTimer> statusTimer;
    std::unique_ptr<FirmwareWorkflow> firmware;
    // the two downloads (after the codes and the link they report to)
    std::unique_ptr<DownloadJobs> downloads;
    std::atomic<int> liveReadEnabled { 0 };
    int inBootloader = 0;
    uint8_t isConnected = 0;
    int connectOrder = 110;   // 109: ask the application identify first
    int externalPanelWidth = 0;

    std::array<LiveEventHandler, LiveEvent_t::handlerCount> liveEventHandlers {};
    LiveEventQueue liveEvents;
    std::unique_ptr<LiveReadJob> liveReadJob;

    // the external library and the exports (before the pool: its jobs write here)
    std::unique_ptr<PresetLibrary> presetLibrary;
    // the on-pedal list and the external library beside it
    std::unique_ptr<QZ_preset> presetPanel;
    std::unique_ptr<QZ_localPreset> localPresetPanel;
    std::unique_ptr<QZ_exportPreset> exportForm;
    // what the single export writes: a dragged preset read from the pedal, or empty for the current patch
    std::optional<Parameters_t> exportedPreset;
    std::unique_ptr<QZ_exportAllPreset> batchForm;
    std::unique_ptr<QZ_button> exportButton;
    bool exportInProgress = false;
    std::atomic<bool> exportDone { false };
    double exportProgress = 0.0;
    PresetExport::BatchResult batchResult;
    juce::PopupMenu exportPopupMenu;
    std::unique_ptr<juce::AlertWindow> exportPrompt;
    std::unique_ptr<juce::AlertWindow> batchPrompt;
    std::unique_ptr<juce::AlertWindow> exportProgressAlert;

    WorkerPool pool { 4 };   // its threads come with the first job

private:
    void connectSequence (bool fromConnectButton);
    void readCurrentPreset (int flag);
    /** The read of readCurrentPreset: true when the editor shows the record read; one the link holds
        back for a late pedal goes once it answers. */
    bool readPresetIntoEditor (int flag);
    /** The link is back in step: the preset read held back, then the held edits. */
    void resumeAfterStall();
    void showBox (const char* title, const char* text);
    static bool messageThreadOwnsComponents();
    void appendLogText (const juce::String& text);
    void postLogLine (std::tm time, const juce::String& text);
    void fillDefaultGlobalSettings();
    void fillLiveEventHandlers();
    void buildPresetExports();
    void buildPresetPanels();
    void showExternalPanel();
    void openFolderInBackground (const juce::File& folder);
    void placeEditorAreaPanels (const MainLayout& l);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
