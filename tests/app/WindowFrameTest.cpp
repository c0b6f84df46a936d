// The main window's frame: header and placement of the children, the minimum
// window size, the About window, the retrieve-data dialog, the reference
// documents and the folder openers.
#include "app/MainComponentFixture.h"
#include "common/SnapshotFile.h"
#include "common/LoopbackHttpServer.h"

#include "app/Application.h"
#include "app/DialogKinds.h"
#include "app/MainLayout.h"
#include "platform/ProgramFolders.h"
#include "app/QZ_promptBase.h"
#include "app/ReferenceDocuments.h"
#include "app/WindowPlacement.h"
#include "editor/EditorLayout.h"
#include "editor/QZ_parameters.h"
#include "look/FontRegistry.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
// Builds the main component with its outside effects replaced by recorders, then compares bounds,
// texts, boxes and opened files with fixed expectations. The fixture hands over the replacements
// as seams: a modal dialog answers at once with a preset result, the internet check returns a
// flag, and opened documents land in a list. Folder openers work through the component's pool, so
// their results are read only after the pool has run empty. Tests without a pedal remove the
// simulated one before they build the component, because connecting is part of its construction.
struct OpenProbe
{
    // Folder jobs call the opener from pool threads, so entries are added under this lock. The
    // tests read the list without it, once the pool is idle or after a direct call.
    std::mutex lock;
    juce::Array<juce::File> opened;
    std::atomic<int> calls { 0 };

    // The stored function keeps a pointer to this probe, so the probe must outlive each component
    // built from these seams.
    MainComponent::Seams& into (MainComponent::Seams& s)
    {
        s.openDocument = [this] (const juce::File& f) {
            const std::scoped_lock l (lock);
            opened.add (f);
            ++calls;
            // True reports the document as shown, so the component has no reason to put up a box.
            return true;
        };
        return s;
    }
};

// The seams capture this fixture, and the tests hold the component in a local variable, so it is
// gone before the members recorded into here.
class WindowFrame : public MainComponentFixture
{
protected:
    OpenProbe openProbe;
    // The answer given for each modal dialog: in the retrieve-data dialog 0 is OK and 1 is the
    // check for updates.
    int modalResult = 0;
    juce::Array<int> buttonsShown;
    juce::StringArray titlesShown;
    bool internet = true;
    int probes = 0;

    std::unique_ptr<MainComponent> makeFrame()
    {
        auto s = seams();
        openProbe.into (s);
        // Returns without running a modal loop, which would wait for a click that never comes. The
        // window is inspected here because the component lets go of it after the answer.
        s.runModalDialog = [this] (juce::AlertWindow& w) {
            // The list is still empty at the first dialog, so a run of several dialogs writes one
            // picture; clearing the list allows another.
            if (buttonsShown.isEmpty())
                writeSnapshot (w, "retrieve-data.png");
            buttonsShown.add (w.getNumButtons());
            titlesShown.add (w.getName());
            return modalResult;
        };
        s.internetAvailable = [this] {
            ++probes;
            return internet;
        };
        s.downloadHost = LoopbackHttpServer::refusedBase();   // "Check for updates" stays on this machine
        return std::make_unique<MainComponent> (s);
    }

    // waits for the pool's folder jobs (no live read runs without a pedal)
    static void waitForPool (MainComponent& main)
    {
        // Waits 200 times 5 ms, about one second at most; the check after the loop turns a stuck
        // job into a failure instead of a hang.
        for (int i = 0; i < 200 && main.pool.getNumJobs() > 0; ++i)
            juce::Thread::sleep (5);
        EXPECT_EQ (main.pool.getNumJobs(), 0);
    }
};
} // namespace

TEST_F (WindowFrame, HeaderShowsThePlaceholderUntilAPedalAnswers)
{
    // Has to come before makeFrame, which would otherwise connect to the simulated pedal while
    // constructing.
    sim->removeAllPedals();
    auto main = makeFrame();
    EXPECT_EQ (MainLayout::headerTexts (main->pedalInfo),
               std::make_pair (juce::String ("AMTN-xxxxxx"), juce::String ("Firmware v0.0.0")));
    writeSnapshot (*main, "window-no-pedal.png");

    // Setting the width moves nothing by itself; resized lays the children out for it.
    main->externalPanelWidth = 300;
    main->resized();
    writeSnapshot (*main, "window-no-pedal-library-open.png");
}

TEST_F (WindowFrame, HeaderShowsThePedalAndItsFirmware)
{
    auto main = makeFrame();
    ASSERT_EQ (main->isConnected, 1);
    const auto [name, firmware] = MainLayout::headerTexts (main->pedalInfo);
    EXPECT_EQ (name, "AMTN-AB1234");
    // the simulated pedal runs firmware 1.6.2
    EXPECT_EQ (firmware, "Firmware v1.6.2");
    writeSnapshot (*main, "window-pedal.png");
    main->toggleExternalPanel();   // as its button opens it
    ASSERT_EQ (main->externalPanelWidth, 300);
    writeSnapshot (*main, "window-pedal-library-open.png");
}

TEST_F (WindowFrame, ChildrenTakeTheirRectanglesAndFollowTheLibrary)
{
    sim->removeAllPedals();
    auto main = makeFrame();
    // The second 0 proves that closing the library brings the first layout back, and it leaves the
    // closed state that the checks after the loop rely on.
    for (int library : { 0, 300, 0 })
    {
        SCOPED_TRACE (library);
        main->externalPanelWidth = library;
        main->resized();
        // The same size as the component's start size, so both sides of the comparison work from
        // equal input.
        const MainLayout l (1230, 731, library);
        EXPECT_EQ (main->logEditor->getBounds(), l.logPane);
        // The controls on the right have fixed rectangles in both states; the library's width must
        // not move them.
        EXPECT_EQ (main->connectButton->getBounds(), juce::Rectangle<int> (1070, 612, 150, 28));
        EXPECT_EQ (main->menuButton->getBounds(), juce::Rectangle<int> (1070, 650, 150, 28));
        EXPECT_EQ (main->noticeLabel->getBounds(), juce::Rectangle<int> (1070, 688, 150, 28));
        EXPECT_EQ (main->dashboardButton->getBounds(), juce::Rectangle<int> (1020, 17, 100, 28));
        EXPECT_EQ (main->expressionButton->getBounds(), juce::Rectangle<int> (1120, 17, 100, 28));
        EXPECT_EQ (main->usb->getBounds(), juce::Rectangle<int> (0, 0, 350, 38));
        EXPECT_FALSE (main->usb->isVisible());
    }
    // The closed layout in plain numbers, independent of MainLayout: the pane ends at 250 + 810 =
    // 1060, 10 px before the buttons, and at 612 + 104 = 716, level with the bottom of the notice
    // label.
    EXPECT_EQ (main->logEditor->getBounds(), juce::Rectangle<int> (250, 612, 810, 104));
    EXPECT_TRUE (main->presetsTitleLabel->getBounds().isEmpty()) << "never given a place";
    EXPECT_TRUE (main->menuButton->isVisible());
    EXPECT_TRUE (main->noticeLabel->isVisible());
}

TEST_F (WindowFrame, StartUpMakesThePresetFolders)
{
    sim->removeAllPedals();
    // Without this, a folder left from earlier would satisfy the check even if start-up made none.
    ProgramFolders::presets().deleteRecursively();
    auto main = makeFrame();
    EXPECT_TRUE (ProgramFolders::presets().isDirectory());
}

// The window shrinks to its small minimum; the main component keeps its
// legible size (wider with the library open) and scrolls inside it.
TEST_F (WindowFrame, BelowItsLegibleSizeTheWindowScrollsItsContent)
{
    sim->removeAllPedals();
    Application app;
    // Replaced before initialise so that a quit request cannot end the test process.
    app.quitAction = [] {};
    app.initialise ({});
    ASSERT_NE (app.mainWindow, nullptr);
    auto& window = *app.mainWindow;
    auto* holder = dynamic_cast<juce::Viewport*> (window.getContentComponent());
    ASSERT_NE (holder, nullptr);
    auto* main = window.getMainComponent();
    ASSERT_NE (main, nullptr);

    // The constrained call applies the window's size limits, which a plain setSize would pass by;
    // 200 x 150 lies below them and must come out as the smallest size.
    window.setBoundsConstrained (window.getBounds().withSize (200, 150));
    EXPECT_EQ (holder->getWidth(), WindowPlacement::smallestWidth);
    EXPECT_EQ (holder->getHeight(), WindowPlacement::smallestHeight);
    for (int library : { 0, MainLayout::openLibraryWidth })
    {
        SCOPED_TRACE (library);
        // The toggle only flips the state, so it is called just when the state differs from the
        // one wanted.
        if (main->externalPanelWidth != library)
            main->toggleExternalPanel();
        EXPECT_EQ (main->getWidth(), MainLayout::legibleMinimum (library).x);
        EXPECT_EQ (main->getHeight(), MainLayout::compactHeight);
        EXPECT_GE (main->parametersPanel->getWidth(), EditorLayout::minimumWidth);
        EXPECT_GE (main->parametersPanel->getHeight(), EditorLayout::minimumHeight);
        EXPECT_TRUE (holder->getHorizontalScrollBar().isVisible() && holder->getVerticalScrollBar().isVisible());
        // the far corner scrolls into view
        holder->setViewPosition (main->getWidth(), main->getHeight());
        // The viewport limits a position past the end to the last one possible, so asking for the
        // full width and height shows the bottom right corner, where the notice label sits.
        EXPECT_TRUE (holder->getViewArea().contains (main->noticeLabel->getBounds()));
        holder->setViewPosition (0, 0);
    }

    // from the legible size up the component takes the whole room, nothing scrolls
    window.setBoundsConstrained (window.getBounds().withSize (1500, 900));
    // The library is still open from the last pass, so this covers the wider of the two legible
    // minimums.
    EXPECT_EQ (main->getWidth(), holder->getWidth());
    EXPECT_EQ (main->getHeight(), holder->getHeight());
    EXPECT_FALSE (holder->getHorizontalScrollBar().isVisible() || holder->getVerticalScrollBar().isVisible());
    // Takes the window down while the application object still exists; window, holder and main
    // must not be used after it.
    app.shutdown();
}

TEST_F (WindowFrame, AboutOkHidesTheWindowWhichIsShownAgainLater)
{
    sim->removeAllPedals();
    auto main = makeFrame();
    ASSERT_NE (main->aboutWindow, nullptr);
    // Kept to compare identity after each round: hiding must not replace the window.
    auto* window = main->aboutWindow.get();
    EXPECT_EQ (window->getName(), "About");
    EXPECT_EQ (window->getNumCustomComponents(), 1);
    EXPECT_EQ (window->getCustomComponent (0), main->aboutPanel.get());
    EXPECT_EQ (main->aboutPanel->getBounds().getWidth(), 300);   // the window places it
    EXPECT_EQ (main->aboutPanel->getBounds().getHeight(), 65);
    EXPECT_EQ (main->aboutPanel->okButton->getBounds(), juce::Rectangle<int> (100, 20, 85, 40));
    EXPECT_TRUE (DialogKinds::aboutText().startsWith ("Quenbridge - DA Ridora for Linux\nDA Ridora 1.5.3\n"));

    for (int round = 0; round < 2; ++round)
    {
        // The last argument says not to delete the window when it is dismissed; the component owns
        // it and the second round needs it again.
        window->enterModalState (true, nullptr, false);
        ASSERT_TRUE (window->isCurrentlyModal());
        if (round == 0)
            writeSnapshot (*window, "about.png");
        main->aboutPanel->okButton->triggerClick();
        // triggerClick only posts a message, so the button's action happens while this loop runs;
        // checking straight after the click would find the window still modal.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_FALSE (window->isCurrentlyModal());
        EXPECT_FALSE (window->isVisible());
        EXPECT_EQ (main->aboutWindow.get(), window) << "the same window every time";
    }
}

TEST_F (WindowFrame, RetrieveDataDialogOutcomes)
{
    sim->removeAllPedals();
    auto main = makeFrame();
    const juce::String noInternet = "Internet connection unavailable. Please check your network and try again.";

    struct Case
    {
        const char* name;
        int answer;
        bool internet;
        // A threadOp of -1 means that no background work was asked for, since each case starts
        // from -1; the online check sets 135 and starts the timer.
        int probes, threadOp;
        bool box;
    };
    const Case cases[] = {
        { "OK", 0, true, 0, -1, false },
        { "check, offline", 1, false, 1, -1, true },
        { "check, online", 1, true, 1, 135, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        modalResult = c.answer;
        internet = c.internet;
        probes = 0;
        buttonsShown.clear();
        probe.boxes.clear();
        main->threadOp = -1;

        main->showRetrieveDataDialog();

        // One entry of 2: a single dialog came up, with two buttons.
        EXPECT_EQ (buttonsShown, juce::Array<int> ({ 2 }));
        EXPECT_EQ (titlesShown[titlesShown.size() - 1], "DA Ridora");
        EXPECT_EQ (main->retrieveDataWindow, nullptr) << "the dialog is gone";
        // The connection is probed only after the choice to check, never for a plain OK.
        EXPECT_EQ (probes, c.probes);
        EXPECT_EQ (main->threadOp.load(), c.threadOp);
        EXPECT_EQ (main->isTimerRunning(), c.threadOp == 135);
        if (c.box)
            EXPECT_EQ (probe.boxes, (std::vector<std::pair<juce::String, juce::String>> { { "Information", noInternet } }));
        else
            EXPECT_TRUE (probe.boxes.empty());
        // Stops the timer and gives the thread up to a second to end, so that work begun by this
        // case cannot change threadOp during the next one.
        main->stopTimer();
        main->waitForThreadToExit (1000);
    }

    // two failures in a row: a fresh window with exactly two buttons each time
    modalResult = 0;
    buttonsShown.clear();
    main->showRetrieveDataDialog();
    main->showRetrieveDataDialog();
    // A window kept from the first call would gather buttons and give 2 and then 4.
    EXPECT_EQ (buttonsShown, juce::Array<int> ({ 2, 2 }));
}

TEST_F (WindowFrame, ReferenceDocumentsAreWrittenAfreshAndOpened)
{
    juce::TemporaryFile scratch;
    const auto tmp = scratch.getFile();
    // The scratch name is used as a folder and becomes TMPDIR before the component exists, so the
    // program's temporary folder is made inside it and the real one is left alone.
    ASSERT_TRUE (tmp.createDirectory().wasOk());
    ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);

    sim->removeAllPedals();
    auto main = makeFrame();
    using Doc = ReferenceDocuments::Document;
    const std::pair<Doc, const char*> docs[] = { { Doc::algorithms, "algorithms-reference.pdf" },
                                                 { Doc::midi, "midi-implementation.pdf" } };

    for (const auto& [doc, name] : docs)
    {
        SCOPED_TRACE (name);
        const auto embedded = ReferenceDocuments::bytes (doc);
        // Guards the comparison of contents below: two empty blocks would be equal too.
        ASSERT_GT (embedded.getSize(), 1000u);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) embedded.getData(), 5), "%PDF-");

        // The second choice finds the file holding "stale", so only a fresh write can match the
        // embedded bytes again.
        for (int choice = 0; choice < 2; ++choice)
        {
            openProbe.opened.clear();
            if (doc == Doc::algorithms)
                main->openAlgorithmsReference();
            else
                main->openMidiImplementationChart();

            ASSERT_EQ (openProbe.opened.size(), 1);
            const auto file = openProbe.opened[0];
            EXPECT_EQ (file.getFileName(), name);
            EXPECT_EQ (file.getParentDirectory(), ProgramFolders::temporary());
            EXPECT_NE (file.getParentDirectory(), tmp) << "never the shared temporary folder itself";
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            EXPECT_EQ (written, embedded);

            // whatever lies there by the next choice is replaced
            file.replaceWithText ("stale");
        }
    }

    // a file planted where the program's folder goes: nothing is written or opened
    tmp.deleteRecursively();
    ASSERT_TRUE (tmp.createDirectory().wasOk());
    // The program's folder is named after the user id; a plain file under that name makes it
    // impossible to create the folder.
    ASSERT_TRUE (tmp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid())).replaceWithText ("someone else's"));
    openProbe.opened.clear();
    main->openAlgorithmsReference();
    EXPECT_TRUE (openProbe.opened.isEmpty());

    ::unsetenv ("TMPDIR");
    // The folder has contents, which a simple delete of the scratch file would not remove.
    tmp.deleteRecursively();
}

// Where no opener for documents is installed, choosing a reference document
// says so in a box and names the file it wrote; with one, the opener gets the
// file and nothing is said. A document that cannot be written says that.
TEST_F (WindowFrame, AReferenceDocumentThatCannotBeShownSaysSoAndWhereItIs)
{
    juce::TemporaryFile scratch;
    const auto tmp = scratch.getFile();
    ASSERT_TRUE (tmp.createDirectory().wasOk());
    // PATH will name this empty folder alone, so no xdg-open of the machine can be found until the
    // test puts its own here.
    const auto bin = tmp.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    // Kept so that the search path can be put back at the end; later tests share this process.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
    ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);

    sim->removeAllPedals();
    auto main = makeFrame();
    // makeFrame installed the recording opener, so the real one is set afterwards, on the
    // component's own copy of the seams.
    main->seams.openDocument = [] (const juce::File& f) { return ReferenceDocuments::openWithSystem (f); };
    probe.boxes.clear();

    main->openAlgorithmsReference();
    const auto written = ProgramFolders::temporary().getChildFile ("algorithms-reference.pdf");
    // The write comes before the attempt to open, so the whole document is there although nothing
    // could show it.
    EXPECT_EQ (written.getSize(), (juce::int64) ReferenceDocuments::bytes (ReferenceDocuments::Document::algorithms).getSize());
    EXPECT_EQ (probe.boxes, (std::vector<std::pair<juce::String, juce::String>> {
                                { "DA Ridora", "The document \"algorithms-reference.pdf\" could not be opened: no program to show "
                                               "it was found (xdg-open is not installed). It was written to \""
                                                   + written.getFullPathName() + "\"." } }));

    // An opener on the path gets the file, and nothing is said. It is not
    // this program's child (ended, it would wait as one to be reaped until
    // the program ends) and holds none of its descriptors but the standard three.
    const auto seen = tmp.getChildFile ("seen");
    // The script notes its argument, its process id and the targets of its descriptors above 2. It
    // writes to a .part file and renames it, so the test never reads half a list, and it calls its
    // tools by full path because PATH holds only this folder.
    const auto opener = bin.getChildFile ("xdg-open");
    // (the descriptors listed before the script redirects any: the shell keeps a copy of one it redirects)
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nfile=$1; set -- /proc/$$/fd/*\n{ echo \"$file\"; echo $$; for f; do case ${f##*/} in "
                                         "0|1|2) ;; *) /bin/readlink \"$f\";; esac; done; } > '"
                                             + seen.getFullPathName() + ".part'; /bin/mv '" + seen.getFullPathName() + ".part' '"
                                             + seen.getFullPathName() + "'\n",
                                         false, false, "\n"));
    // A freshly written text file is not executable, and the opener has to be found as a program.
    ASSERT_TRUE (opener.setExecutePermission (true));
    probe.boxes.clear();
    main->openMidiImplementationChart();
    // Up to 6000 times 10 ms, one minute, but the loop ends as soon as the renamed file appears.
    for (int i = 0; i < 6000 && ! seen.existsAsFile(); ++i)   // the opener's own start, however slow
        juce::Thread::sleep (10);
    const auto lines = juce::StringArray::fromLines (seen.loadFileAsString().trim());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], ProgramFolders::temporary().getChildFile ("midi-implementation.pdf").getFullPathName());
    EXPECT_TRUE (probe.boxes.empty());
    // its parent as it wrote (it may be gone since, or be waiting as this program's child)
    const auto stat = juce::File ("/proc/" + lines[1] + "/stat").loadFileAsString();
    // after the name: the state, then the parent's pid
    const auto parent = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {})[1];
    // A stat line looks like "123 (sh) S 1 ...". The name may itself hold blanks or brackets, so
    // the cut is made after the last bracket, and token 1 of the rest is the parent. If the
    // process has ended, the text is empty and differs from this pid as well.
    EXPECT_NE (parent, juce::String ((int) ::getpid())) << "the opener is the program's own child: " << stat;
    for (int i = 2; i < lines.size(); ++i)
        if (lines[i].isNotEmpty() && ! lines[i].endsWith ("xdg-open"))   // the shell's own script (and the listing's, gone)
            ADD_FAILURE() << "the opener holds the program's " << lines[i];

    // a document that cannot be written says so too
    tmp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid())).deleteRecursively();
    // The folder from the earlier openings was deleted first, as a file cannot take its name while
    // it exists.
    ASSERT_TRUE (tmp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid())).replaceWithText ("someone else's"));
    main->openAlgorithmsReference();
    // The list was cleared before the successful opening, which added nothing, so this one box
    // comes from the failed write.
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_TRUE (probe.boxes[0].second.startsWith ("The document \"algorithms-reference.pdf\" could not be opened: it could "
                                                   "not be written into the program's temporary folder.")) << probe.boxes[0].second;

    ::setenv ("PATH", path.toRawUTF8(), 1);
    ::unsetenv ("TMPDIR");
    tmp.deleteRecursively();
}

TEST_F (WindowFrame, FolderOpenersOpenOnlyFoldersThatExist)
{
    sim->removeAllPedals();
    auto main = makeFrame();
    ASSERT_TRUE (ProgramFolders::presets().isDirectory());
    // Start-up may have left this folder in place; with it gone, the external opener has nothing
    // to open.
    ProgramFolders::external().deleteRecursively();

    main->openBackupFolder();
    main->openExternalPresetFolder();
    waitForPool (*main);
    // Both openers ran, but only the presets folder existed, so it is the single entry.
    EXPECT_EQ (openProbe.opened, juce::Array<juce::File> ({ ProgramFolders::presets() }));

    ASSERT_TRUE (ProgramFolders::external().createDirectory().wasOk());
    openProbe.opened.clear();
    main->openExternalPresetFolder();
    waitForPool (*main);
    EXPECT_EQ (openProbe.opened, juce::Array<juce::File> ({ ProgramFolders::external() }));

    // removed presets folder: nothing opened, and it is not made again
    ProgramFolders::presets().deleteRecursively();
    openProbe.opened.clear();
    main->openBackupFolder();
    waitForPool (*main);
    EXPECT_TRUE (openProbe.opened.isEmpty());
    // Start-up makes this folder, the opener must not: a removed folder stays removed.
    EXPECT_FALSE (ProgramFolders::presets().exists());
}

TEST (PromptBase, HighlightsSetTheirFirstOccurrenceInBold)
{
    QZ_promptBase panel;
    EXPECT_EQ (panel.getWidth(), 100);
    EXPECT_EQ (panel.okButton->getButtonText(), "OK");

    panel.message = "Save the bank: save it now, then save it again.";
    // Matching respects case, so "save" passes over "Save" at 0 and marks 15 to 18, and the one at
    // 33 stays plain. "bank" marks 9 to 12, though it is listed after a later word. The empty
    // entry must mark nothing.
    panel.highlights = { "save", "", "bank" };
    const auto text = panel.buildText();
    ASSERT_GE (text.getNumAttributes(), 1);

    // Takes the first attribute covering the index and compares typeface pointers, which relies on
    // equal fonts sharing one typeface; an index that no attribute covers counts as not bold.
    auto boldAt = [&text] (int index) {
        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const auto& a = text.getAttribute (i);
            if (a.range.contains (index))
                return a.font.getTypefacePtr() == getFontForWeight (3).getTypefacePtr();
        }
        return false;
    };
    const juce::String& m = panel.message;
    EXPECT_FALSE (boldAt (m.indexOf ("Save")));
    EXPECT_TRUE (boldAt (m.indexOf ("save")));
    EXPECT_TRUE (boldAt (m.indexOf ("save") + 3));
    EXPECT_FALSE (boldAt (m.lastIndexOf ("save")));
    EXPECT_TRUE (boldAt (m.indexOf ("bank")));
    EXPECT_FALSE (boldAt (m.indexOf ("then")));

    // hidden until the display flag is set: painting draws nothing
    juce::Image blank (juce::Image::ARGB, 400, 100, true);
    {
        // The inner scope ends the drawing context before the pixel is read, so any pending
        // drawing would have reached the image.
        juce::Graphics g (blank);
        panel.paint (g);
    }
    // The image started out fully transparent, so an alpha of 0 here means that no background was
    // painted over this point.
    EXPECT_EQ (blank.getPixelAt (20, 10).getAlpha(), 0);
}
