/*
 * Drives the running program through a list of scripted steps, against a simulated pedal and a
 * loopback HTTP server, and counts what fails. addSteps fills the list and start begins a short
 * timer; on its ticks the current step has its action posted, its dialogs answered, its outcome
 * awaited and its result checked, and then the next one begins. Steps run in list order and lean
 * on what earlier ones left: exported library files, the import source, the backup, the pedal's
 * mode. A failed step is recorded and the run goes on. The run passes when the final quit step has
 * started and no failure was counted.
 */
#include "simapp/EndToEndScript.h"
#include "simapp/IdleWakes.h"

#include "app/Application.h"
#include "app/BankCommands.h"
#include "app/CommandMenu.h"
#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"
#include "app/FirmwareWorkflow.h"
#include "app/MainLayout.h"
#include "app/WindowPlacement.h"
#include "editor/EditorLayout.h"
#include "platform/ProgramFolders.h"
#include "common/LoopbackHttpServer.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "link/DownloadAddresses.h"
#include "link/FirmwarePackageBuilder.h"
#include "link/QZ_updatePanel.h"
#include "link/QZ_usbController.h"
#include "look/QZ_button.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>

#if JUCE_LINUX || JUCE_BSD
 #include "platform/FrameworkX11.h"
 #include "common/X11Events.h"
#endif

namespace
{
// The interval of the script's timer. A step takes at least two ticks, because its first tick does
// no more than post the action.
constexpr int tickMs = 50;

// Walks the component tree depth first, the root before its children, and returns the first
// showing button whose text or component ID equals the given string. Both are compared so that
// "OK" can be found by its text and "ID_IMPORT" by its ID. isShowing also demands visible parents,
// so a button on a hidden page does not match. Gives null when nothing fits.
juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    if (auto* b = dynamic_cast<juce::Button*> (&root); b != nullptr && b->isShowing()
        && (b->getButtonText() == text || b->getComponentID() == text))
        return b;
    for (auto* child : root.getChildren())
        if (auto* found = findButton (*child, text))
            return found;
    return nullptr;
}

// The same depth-first walk for a component type instead of a button text. The optional filter
// sees a component only after the type and visibility tests have passed; an empty filter accepts
// the first showing T. The result is null when the whole tree holds no match.
template <typename T>
T* findShowing (juce::Component& root, std::function<bool (T&)> accept = {})
{
    if (auto* t = dynamic_cast<T*> (&root); t != nullptr && root.isShowing() && (! accept || accept (*t)))
        return t;
    for (auto* child : root.getChildren())
        if (auto* found = findShowing<T> (*child, accept))
            return found;
    return nullptr;
}

// The topmost dialog the user sees, if any.
juce::AlertWindow* topDialog()
{
    // The modal manager lists the front-most component at index 0, so the first visible alert
    // window found is the upper one. Menus and other modal components that are no AlertWindow are
    // passed over rather than ending the search.
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)); alert != nullptr && alert->isVisible())
            return alert;
    return nullptr;
}

// Not recursive: a file moved into a subfolder such as "archived" no longer counts as a file of
// the folder itself.
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}

// Counts on the disk at the moment of the call, not in the library's own table. Steps store the
// count before they act and then wait for it to grow by one.
int jsonCount (MainComponent& m) { return filesIn (m.presetLibrary->folder(), "*.json").size(); }

// Picks the backup by modification time, not by name. With no backup at hand it returns a default
// File, whose existsAsFile is false, so a caller can wait on the result without a separate test.
juce::File newestBackup()
{
    juce::File newest;
    for (const auto& f : filesIn (ProgramFolders::presets(), "*.bkp"))
        if (newest == juce::File() || f.getLastModificationTime() > newest.getLastModificationTime())
            newest = f;
    return newest;
}

// Whether the pedal received the word whose first three bytes are given.
bool pedalGotWord (SimPedal& pedal, uint8_t b0, uint8_t b1, uint8_t b2, size_t from = 0)
{
    // Held until the return, so the list of words cannot change under the loop.
    auto l = pedal.lock();
    // The fourth byte of a word is masked off. For the bytes 2A 01 07 the value compared is
    // 0x07012A, since the first byte sits lowest. With "from" left at 0 the whole history is
    // searched, so a word received in an earlier step matches as well.
    for (size_t i = from; i < pedal.liveWords.size(); ++i)
        if ((pedal.liveWords[i] & 0xFFFFFFu) == (uint32_t) (b0 | (b1 << 8) | (b2 << 16)))
            return true;
    return false;
}

// Two counts, one before and one after an action, show whether that action sent anything, whatever
// the words were.
size_t wordCount (SimPedal& pedal)
{
    auto l = pedal.lock();
    return pedal.liveWords.size();
}

// The screen's pixels of an area (screen coordinates), as the display server
// holds them, written to a PNG file; false where no screen grabber is at hand.
bool grabScreen (juce::Rectangle<int> area, const juce::File& file)
{
    juce::ChildProcess grab;
    // The crop argument has the form WIDTHxHEIGHT+X+Y, for instance "200x300+10+40". "+repage"
    // drops the offset the crop leaves behind, so the PNG is exactly the size of the area and can
    // be compared with a picture drawn by the program.
    const juce::StringArray command { "import", "-window", "root", "-crop",
                                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                          + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                      "+repage", file.getFullPathName() };
    // The conditions run left to right: an empty area never starts the grabber, and a grabber that
    // cannot be started, takes longer than 20 seconds or exits with an error gives false. The file
    // itself is looked for last, so a caller that wants to be sure of a new picture deletes the
    // old file first.
    return ! area.isEmpty() && grab.start (command, 0) && grab.waitForProcessToFinish (20000) && grab.getExitCode() == 0
        && file.existsAsFile();
}

// The share of pixels (0..1) that differ clearly between two pictures of one size.
double differingShare (const juce::Image& a, const juce::Image& b)
{
    // Pictures of unequal size count as wholly different. The same test catches empty pictures,
    // which would otherwise lead to a division by zero at the end.
    if (a.getBounds() != b.getBounds() || a.getWidth() * a.getHeight() == 0)
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The largest difference among the three colour channels decides, so small deviations
            // in rendering do not count. From (200, 100, 50) to (240, 100, 50) the difference is
            // 40 and the pixel counts as equal; to (250, 100, 50) it is 50, above the limit of 48,
            // and it counts as differing.
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            differing += d > 48 ? 1 : 0;
        }
    return differing / (double) (a.getWidth() * a.getHeight());
}

// A key pressed in a window, through the display server (so the program reads
// it from its display connection, as a user's key), or posted to the focused
// component where no key sender is at hand. The key is sent to the window
// itself: without a window manager nobody gives the window the focus back
// once another has taken it.
void pressKey (juce::Component& window, const char* xName, int juceCode)
{
    juce::ChildProcess key;
    // The native handle is the X11 window's number, passed to the key sender in decimal. The
    // window must have a peer, that is, be on the desktop, when this is called.
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    if (key.start (juce::StringArray { "xdotool", "key", "--window", id, xName }))
    {
        // The output is read to its end before the exit is awaited, so a talkative key sender
        // cannot block on a full pipe while this side waits for it.
        const auto said = key.readAllProcessOutput().trim();
        if (key.waitForProcessToFinish (20000) && key.getExitCode() == 0)
            return;
        std::cout << "  the key sender failed (" << said << "): the key goes to the focused component" << std::endl;
    }
    // The fallback calls the focused component directly, so the key does not climb to its parents
    // as one from the display would. With nothing focused the key is dropped, and the step that
    // pressed it notices by its missing outcome.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->keyPressed (juce::KeyPress (juce::juce_wchar (juceCode)));
}

// Everything the display server has reported of what the program did so far
// (a window's new size, for instance) is handled now: its answer to a question
// about the mouse comes after all of it, and the program hands on at once what
// such an answer brought along.
void settleDisplay()
{
    juce::ignoreUnused (juce::Desktop::getMousePosition());
    // The short loop delivers the messages that the answer brought in. Timers can fire meanwhile,
    // the script's own tick included, so a caller sets its shared state before it calls this.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The menu was open when its step ended (the step waits for it). On a loaded
// machine the window's own notice of a move or resize, when the display server
// sends it late, can close the menu while its screenshot is taken: the menu's
// items are checked either way, and a menu still open is closed here.
void closeMenuAfterScreenshot()
{
    // Has no effect when no menu is open, so it can be called whether or not the menu survived its
    // screenshot.
    juce::PopupMenu::dismissAllActiveMenus();
}

// The convention for results throughout the script: an empty string is success, anything else is
// the failure's text. The text is built before the call even when the condition holds, so an
// expression in it must be valid in the good case too.
std::string expect (bool ok, const std::string& what) { return ok ? std::string() : what; }

// Joins the failures with "; " so that one report names every check that failed and not just the
// first. The results in the braces are evaluated in their written order before the call, and one
// failing does not keep the later ones from running.
std::string all (std::initializer_list<std::string> results)
{
    std::string joined;
    for (const auto& r : results)
        if (! r.empty())
            joined += (joined.empty() ? "" : "; ") + r;
    return joined;
}

// The menu as the window shows it: the quit item's text and whether the items
// that need an application-mode connection follow "isConnected".
std::string menuMatches (MainComponent& m, const char* quitText)
{
    if (m.mainMenu == nullptr)
        return "no menu was built";
    // Connected means exactly 1; another value of isConnected counts as not connected, and the
    // items listed below must then be disabled.
    const bool connected = m.isConnected == 1;
    std::string failure;
    // The second argument makes the iterator enter submenus, so an item is checked wherever it
    // sits in the menu.
    for (juce::PopupMenu::MenuItemIterator it (*m.mainMenu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == CommandMenu::quit && item.text != quitText)
            failure += "quit item reads " + item.text.toStdString() + " ";
        // An item fails in both directions: disabled while connected, or enabled while not. An ID
        // that the menu does not contain is not reported, since the loop looks only at items that
        // are there.
        for (int needsPedal : { CommandMenu::checkForUpdates, CommandMenu::registerPedal, CommandMenu::factoryReset,
                                CommandMenu::backupNow, CommandMenu::restore })
            if (item.itemID == needsPedal && item.isEnabled != connected)
                failure += "item " + std::to_string (needsPedal) + (item.isEnabled ? " enabled " : " disabled ");
    }
    return failure;
}

// Searches the whole text of the log, so a line written in an earlier step is found as well.
bool logHas (MainComponent& m, const char* text) { return m.logEditor->getText().contains (text); }

// The mouse as the display server reports it to the window that holds a
// component: pressed at one point of it, moved while held, released at
// another point of a second component (the same point for a click).
void mouseThroughWindow (juce::Component& from, juce::Point<int> start, juce::Component& to, juce::Point<int> end)
{
    auto& window = *from.getTopLevelComponent();
    // Both points are converted to the window's coordinates, because the window's peer expects
    // them that way. They are converted once, at the start, so a view has to be scrolled into
    // place before the call.
    const auto a = window.getLocalPoint (&from, start), b = window.getLocalPoint (&to, end);
    auto time = juce::Time::currentTimeMillis();
    // Each event is stamped 40 ms after the one before it, starting from the current time, so the
    // framework sees them in order and apart although they are sent without a pause. A click is
    // three events and a drag across two points eleven, which puts the last stamp 440 ms after the
    // start.
    auto send = [&] (juce::Point<int> at, bool down) {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                            down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time += 40);
    };
    // A move without a button comes first, so that the framework has the component under the
    // pointer before the press arrives.
    send (a, false);
    send (a, true);
    // A drag travels in eight even steps, since a drag is recognised by movement while the button
    // is held. From (0, 0) to (80, 40) the points are (10, 5), (20, 10) and so on up to (80, 40),
    // so the last one is the target itself. A click has equal points and skips the loop.
    for (int step = 1; step <= 8 && a != b; ++step)
        send (a + (b - a) * step / 8, true);
    send (b, false);
}

// The index of the current preset counts from 0. A property that was never set also reads as 0.
int presetIdOf (MainComponent& m) { return (int) m.sharedParamsTree.getProperty (SharedParamsTree::presetId); }

// Every file directly in a folder, byte for byte, by name.
std::map<juce::String, std::string> contentsOf (const juce::File& folder)
{
    // Two of these maps compare equal when the names and the bytes of the files agree, which is
    // how steps prove that a folder was left alone. Subfolders are not entered.
    std::map<juce::String, std::string> contents;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        juce::MemoryBlock data;
        // The return value is not looked at: a file that cannot be read appears under its name
        // with empty content.
        f.loadFileAsData (data);
        auto& bytes = contents[f.getFileName()];
        bytes.resize (data.getSize());
        // An empty file keeps its entry with an empty string; the test avoids a copy from a block
        // that may have no memory behind it.
        if (data.getSize() > 0)
            std::memcpy (bytes.data(), data.getData(), data.getSize());
    }
    return contents;
}

// The modal boxes open now, by their texts.
juce::StringArray openBoxes()
{
    juce::StringArray texts;
    auto* modal = juce::ModalComponentManager::getInstance();
    // Unlike topDialog this collects every alert window in the modal list, front-most first, and
    // does not ask whether it is visible. A step uses the length of the list to tell one box from
    // several.
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            texts.add (alert->getDescription());
    return texts;
}

// A row of the library table clicked as the display reports a click, the row scrolled into view first.
void clickLibraryRow (QZ_localPreset& library, const juce::String& title)
{
    // Titles are compared without surrounding spaces and must then match exactly; the first such
    // row is clicked.
    for (int row = 0; row < library.getNumRows(); ++row)
        if (juce::String::fromUTF8 (library.rows[(size_t) row].title.c_str()).trim() == title)
        {
            const auto cell = library.table.getCellPosition (2, row, true);
            // Puts the row's top edge just below the table's header. With the cell at 240 and a
            // header of 28 the view moves to 212. The first rows would give a negative position,
            // which is raised to 0.
            library.viewport->setViewPosition (0, std::max (0, cell.getY() - library.table.getHeaderHeight()));
            mouseThroughWindow (library.table, cell.getCentre(), library.table, cell.getCentre());
            return;
        }
    // No click is sent in this case, so a step that waits for a box after the click runs into its
    // time limit, and this line tells why.
    std::cout << "  no library row titled " << title << std::endl;
}

#if JUCE_LINUX || JUCE_BSD
// Files dragged from another program and dropped on a point of the screen, as
// a file manager drops them (the display's drag-and-drop protocol, version 3):
// from a window of a display connection of its own to the program's window.
// The program's loop runs meanwhile; false when the exchange did not end
// (a limit far above its time on a loaded machine).
bool dropFilesThroughDisplay (juce::Component& window, juce::Point<int> screenPoint, const juce::StringArray& files)
{
    auto* x = juce::X11Symbols::getInstance();
    // A second connection makes the source a separate client in the eyes of the display server, so
    // the program receives the drop by the same path as one from another program.
    auto* display = x->xOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    auto atom = [&] (const char* name) { return x->xInternAtom (display, name, False); };
    const Atom enter = atom ("XdndEnter"), position = atom ("XdndPosition"), status = atom ("XdndStatus"),
               drop = atom ("XdndDrop"), finished = atom ("XdndFinished"), selection = atom ("XdndSelection"),
               copy = atom ("XdndActionCopy"), uriList = atom ("text/uri-list");
    XSetWindowAttributes attributes {};
    // The source window is never mapped. It exists to own the selection and to be the address to
    // which the program sends its replies. An InputOnly window must be created with depth 0.
    const auto source = x->xCreateWindow (display, x->xDefaultRootWindow (display), 0, 0, 1, 1, 0, 0, InputOnly,
                                          CopyFromParent, 0, &attributes);
    // The ownership is taken before the first message is sent, because the program fetches the
    // file list by asking the selection's owner, and without an owner that request would go
    // nowhere.
    x->xSetSelectionOwner (display, selection, source, CurrentTime);
    const auto target = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    // The protocol puts the source window in the first data field of the messages sent here; the
    // other four fields depend on the type. The flush is needed because Xlib otherwise keeps the
    // message in its buffer while the loop below waits for an answer.
    auto send = [&] (Atom type, long l1, long l2, long l3, long l4) {
        auto e = clientMessage (display, target, type, { (long) source, l1, l2, l3, l4 });
        x->xSendEvent (display, target, False, NoEventMask, &e);
        x->xFlush (display);
    };
    // The list has the text/uri-list form: one URI for each file, with each line ended by CR LF.
    // Special characters are escaped, so a space in a file name becomes %20 and does not break the
    // line's form.
    std::string uris;
    for (const auto& f : files)
        uris += ("file://" + juce::URL::addEscapeChars (f, false)).toStdString() + "\r\n";

    // The stages follow the order of the exchange: enter, position, drop, finished. The conditions
    // in the loop accept an answer only in the stage it belongs to, so a second XdndStatus after
    // the drop is ignored instead of sending a second drop.
    enum { entered, positioned, dropped, done } stage = entered;
    // The protocol version stands in the top byte, so 3 is sent as 0x03000000. The lowest bit is
    // left clear, which says that the offered types fit in the three fields that follow; just one
    // of them is used.
    send (enter, 3L << 24, (long) uriList, None, None);
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (stage != done && juce::Time::getMillisecondCounter() < giveUp)
    {
        // The window under test runs on this same thread, so it can answer only while its message
        // loop is turned here. Short turns alternate with reading the replies that arrive on the
        // second connection.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // XNextEvent blocks when nothing has arrived, so it is called only while events are
        // pending.
        while (stage != done && x->xPending (display) > 0)
        {
            XEvent e {};
            x->xNextEvent (display, &e);
            if (e.type == SelectionRequest && stage == entered)
            {
                // the program asks for the dragged files: given, then the pointer over the point
                const auto& request = e.xselectionrequest;
                // The data goes into the property the program named, on its own window, in 8-bit
                // units. It has to be in place before the notice below is sent, because the
                // program reads the property as soon as it is told.
                x->xChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*> (uris.data()), (int) uris.size());
                // The answer to a selection request repeats the request's own selection, target,
                // property and time, by which the program recognises it as the reply to its
                // question.
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = display;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.property = request.property;
                reply.xselection.time = request.time;
                x->xSendEvent (display, request.requestor, False, NoEventMask, &reply);
                // The protocol packs the screen position into one value, x in the upper 16 bits
                // and y in the lower. The point (300, 40) is sent as 0x012C0028. The action
                // offered is a copy.
                send (position, 0, ((long) screenPoint.x << 16) | (long) screenPoint.y, CurrentTime, (long) copy);
                stage = positioned;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == status && stage == positioned)
            {
                // The first status after the position answers it, and the drop follows at once.
                // The stage moves on with it, so later status messages have no effect.
                send (drop, 0, CurrentTime, 0, 0);
                stage = dropped;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == finished && stage == dropped)
            {
                stage = done;
            }
        }
    }
    // Reached after success and after the time limit alike, so the window and the connection are
    // given back in both cases. The stage then tells the two apart.
    x->xDestroyWindow (display, source);
    x->xCloseDisplay (display);
    return stage == done;
}
#endif

// The six numbers are read in order as 1, 6, 2 and 1, 5, 3; the lines that begin with a slash
// carry no value. The check step later expects exactly these six, so a change here must be made
// there too.
const char* const versionReference = "/ newest firmware\n1\n6\n2\n/ newest DA Ridora\n1\n5\n3\n";
} // namespace

EndToEndScript::EndToEndScript (std::shared_ptr<SimPedal> p, juce::File screenshots)
    : pedal (std::move (p)), screenshotFolder (std::move (screenshots)), server (std::make_unique<LoopbackHttpServer>())
{
    // The version file is on offer from the construction on, so a check for updates finds an
    // answer whenever it comes. A later step replaces the content under the same path.
    server->serve (DownloadAddresses::versionPath, { 200, versionReference });
    // A default File stands for no screenshots: shoot and keepPictures return early in that case,
    // and no folder is created.
    if (screenshotFolder != juce::File())
        screenshotFolder.createDirectory();
}

EndToEndScript::~EndToEndScript()
{
    // The timer goes first, so that no tick runs on an object being taken apart. The button then
    // has to forget pressWatch, which is a member of this object and would be called after its
    // end.
    stopTimer();
    if (pressedButton != nullptr)
        pressedButton->removeListener (&pressWatch);
}

// Tells whether the last press is settled; with no press pending it is true at once. Two signals
// decide: the listener notes a click, and a message posted behind the click notes that its turn
// has passed. A turn that passed without a click means that the button did not take it.
bool EndToEndScript::pressTaken()
{
    if (pressedButton == nullptr)
        return true;
    // Neither signal has come, so the click is still in the message queue. The caller waits for
    // another tick.
    if (! pressWatch.clicked && ! *pressWatch.goneBy)
        return false;
    if (! pressWatch.clicked)
    {
        std::cout << "  the press of \"" << pressedButton->getButtonText() << "\" went by untaken: pressed again" << std::endl;
        // The press is taken back so that answerDialog gives the same answer again. With the
        // answers "OK", "OK" and the first press untaken, the count returns from 1 to 0 and the
        // first "OK" is repeated. A press beyond the listed answers was never counted and changes
        // nothing here.
        if (pressWatch.countedAnswer && answered > 0)
            --answered;
    }
    pressedButton->removeListener (&pressWatch);
    pressedButton = nullptr;
    return true;
}

// Replaces the window's contacts with the outside, such as file choosers, the browser and the
// download host, with answers from this script. The functions keep a pointer to the script, so it
// has to outlive the window that uses them.
MainComponent::Seams EndToEndScript::windowSeams()
{
    MainComponent::Seams s;
    s.downloadHost = server->base();
    // the server is this script's own: a held answer waits for a step's event, and a loaded
    // machine may leave a download thread unscheduled for many seconds; no step is about time-outs
    s.downloadTimeouts.connectionMs = s.downloadTimeouts.stallMs = 30 * 60 * 1000;
    s.internetAvailable = [] { return true; };
    // Pages are recorded instead of opened, and a later step inspects the list. The address is
    // stored without its query parameters.
    s.openWebPage = [this] (const juce::URL& page) {
        openedPages.add (page.toString (false));
        return true;
    };
    s.openDocument = [this] (const juce::File& file) {
        openedDocuments.add (file.getFullPathName());
        return true;
    };
    // The path is read when the chooser would open, not when this function is set, so a step can
    // choose the file just before it clicks. The same holds for the firmware package on the next
    // line.
    s.chooseImportFiles = [this] (juce::FileChooser&) { return juce::StringArray (importSource.getFullPathName()); };
    s.chooseFile = [this] (juce::FileChooser&) { return firmwarePackage; };
    return s;
}

// Null before the main window exists and after it has gone. The timer waits while it is null,
// which is why the steps' own functions use the result without testing it. They ask anew on each
// use instead of keeping the pointer.
MainComponent* EndToEndScript::main() const
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    return app != nullptr && app->mainWindow != nullptr ? app->mainWindow->getMainComponent()
                                                        : nullptr;
}

// Gives the pedal's whole history of violations as one text, not just those of the current step;
// timerCallback compares it with the text last reported.
std::string EndToEndScript::violations() const
{
    std::string text;
    for (const auto& v : pedal->violations())
        text += (text.empty() ? "" : " | ") + v;
    return text;
}

// The list has to be filled before the first tick. It is meant to be called once, since a second
// call would append the steps again.
void EndToEndScript::start()
{
    addSteps();
    startTimer (tickMs);
}

// The screen around every window of the program, as the user sees it: taken
// from the screen itself (a popup that runs off the window shows as it is),
// cropped to the windows with their frames. Where no screen grabber is at hand
// the windows are drawn into one picture instead.
void EndToEndScript::runLoopWithTicksHeld (int ms)
{
    // The timer rests while the loop turns, because a tick in here would work on the same step a
    // second time, from inside its own check or screenshot. Other timers and messages of the
    // program run as usual.
    stopTimer();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    startTimer (tickMs);
}

void EndToEndScript::keepPictures (const std::string& name, const juce::Image& screen, const juce::Image& drawn)
{
    if (screenshotFolder == juce::File())
        return;
    // Writes up to two files, NAME-screen.png and NAME-window.png, so that what the display showed
    // can be laid beside what the window draws. An invalid picture is skipped without affecting
    // the other.
    for (const auto& [suffix, picture] : { std::pair<std::string, juce::Image> { "-screen", screen }, { "-window", drawn } })
    {
        if (! picture.isValid())
            continue;
        const auto file = screenshotFolder.getChildFile (juce::String (name + suffix) + ".png");
        // A file stream opened on an existing file continues at its end, so an old picture has to
        // be removed before a new one is written.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (picture, out))
            std::cout << "  kept " << file.getFullPathName() << std::endl;
    }
}

void EndToEndScript::shoot (const std::string& name)
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    if (screenshotFolder == juce::File() || app == nullptr || app->mainWindow == nullptr)
        return;
    auto& window = *app->mainWindow;
    const auto file = screenshotFolder.getChildFile (juce::String (name) + ".png");
    // Removes the picture of an earlier run, because grabScreen takes the file's existence as part
    // of its proof of success.
    file.deleteFile();

    auto& desktop = juce::Desktop::getInstance();
    // Starts from the window with its frame and grows by the bounds of each visible desktop
    // component, so a dialog or menu that reaches beyond the main window is in the picture whole.
    auto area = window.frameSize().addedTo (window.getScreenBounds());
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (c == nullptr || ! c->isVisible() || c->getWidth() <= 0)
            continue;
        area = area.getUnion (c->getScreenBounds());
        // Paints what is still waiting, since otherwise the screen could be grabbed with an older
        // state on it.
        if (auto* peer = c->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
    // The union can reach past the edge of the screen, where there are no pixels to grab, so it is
    // cut to the display it lies on.
    if (const auto* display = desktop.getDisplays().getDisplayForRect (area))
        area = area.getIntersection (display->totalArea);
    // the screen shows a paint only once the message loop has taken the server's
    // answer to it: let the loop run a moment
    runLoopWithTicksHeld (150);

    if (grabScreen (area, file))
    {
        std::cout << "  screenshot " << file.getFullPathName() << " (the screen at " << area.toString() << ")" << std::endl;
        return;
    }

    const auto origin = window.getScreenPosition();
    juce::Image picture (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
    {
        // The inner block ends the drawing context before the picture is written to the file. The
        // main window is drawn first and the others over it, shifted by their distance from it;
        // what lies outside the main window's area is cut off in this fallback.
        juce::Graphics g (picture);
        g.drawImageAt (window.createComponentSnapshot (window.getLocalBounds()), 0, 0);
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);
            if (c == &window || c == nullptr || ! c->isVisible() || c->getWidth() <= 0)
                continue;
            const auto at = c->getScreenPosition() - origin;
            g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds()), at.x, at.y);
        }
    }
    // A grabber that failed may still have left something under this name, and the stream would
    // append to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    std::cout << "  screenshot " << file.getFullPathName() << " (drawn: no screen grabber)" << std::endl;
}

// Handles at most one press per call. True means that a dialog needs this tick and the step's
// outcome must not be judged yet. False means that no dialog is up, or that the one showing has no
// answer in this step and stays open, so the outcome can be judged beside it.
bool EndToEndScript::answerDialog (Step& step)
{
    auto* dialog = topDialog();
    if (dialog == nullptr)
        return false;

    if (! shotTaken && ! step.screenshot.empty())
    {
        // Set before the picture is taken, so the step gets just one. onDialog runs first, which
        // lets the picture show the dialog with its fields already filled in.
        shotTaken = true;
        if (step.onDialog)
            step.onDialog (*dialog);
        shoot (step.screenshot);
    }
    else if (step.onDialog && answered == 0 && ! dialogPrepared)
    {
        // The case without a screenshot, or with one already taken: the preparation runs for the
        // step's first dialog, before an answer has been given, and dialogPrepared keeps later
        // ticks from repeating it.
        step.onDialog (*dialog);
    }
    dialogPrepared = true;

    juce::String pressed;
    // The listed answers are used in order, one for each dialog press. When they are used up,
    // further dialogs get "OK" unless the step has switched that off.
    if (answered < step.answers.size())
        pressed = step.answers[answered];
    else if (step.pressOkOnOthers)
        pressed = "OK";
    else
        return false;   // a dialog this step leaves open

    auto* button = findButton (*dialog, pressed);
    if (button == nullptr || ! button->isEnabled())
        return true;   // a dialog still being filled in, one this step leaves open, or a button not taking clicks yet

    std::cout << "  dialog \"" << dialog->getName() << "\"  -> " << pressed << std::endl;
    // Remembers whether this press used up a listed answer, so that pressTaken can give it back if
    // the button does not take the click.
    pressWatch.countedAnswer = answered < step.answers.size();
    if (pressWatch.countedAnswer)
        ++answered;
    // The next dialog starts unprepared, and the flag of the click before must not pass for this
    // one.
    dialogPrepared = false;
    pressWatch.clicked = false;
    // The listener has to be in place before the click is triggered, as it is the proof that the
    // button took it.
    button->addListener (&pressWatch);
    pressedButton = button;
    button->triggerClick();
    // posted after the click: once it runs, the click has come (taken or not)
    pressWatch.goneBy = std::make_shared<bool> (false);
    // The message shares ownership of the flag, so it can still run when this object has moved on
    // to another press. Each press gets a flag of its own, and a late message from an earlier one
    // therefore cannot settle it.
    juce::MessageManager::callAsync ([goneBy = pressWatch.goneBy] { *goneBy = true; });
    // Starts a pause of 150 ms in which timerCallback does nothing further, which gives the dialog
    // time to close and the next one time to open.
    lastPress = juce::Time::getMillisecondCounter();
    return true;
}

// Records the result and moves to the next step whether or not this one failed. Clearing "started"
// makes the next tick post the next action. The list's end is reached only when the quit step
// itself finishes, which it does by running out of time.
void EndToEndScript::finishStep (Step& step, const std::string& failure)
{
    if (failure.empty())
        std::cout << "ok   " << step.name << std::endl;
    else
    {
        ++failureCount;
        failureLines.push_back (step.name + ": " + failure);
        std::cout << "FAIL " << step.name << ": " << failure << std::endl;
    }
    ++current;
    started = false;
    if (current == steps.size())
    {
        // the quit did not end the program
        stopTimer();
        juce::JUCEApplicationBase::quit();
    }
}

bool EndToEndScript::passed() const
{
    // the last step, the quit, never finishes: the program ends in it
    const bool quitReached = ! steps.empty() && current == steps.size() - 1 && started;
    // A quit that ran out of time has moved "current" past the last step, so it does not pass. The
    // test for an empty list comes first because size() - 1 would wrap round to a huge number.
    return quitReached && failureCount == 0;
}

bool EndToEndScript::reportVerdict() const
{
    if (passed())
    {
        std::cout << "scripted run passed" << std::endl;
        return true;
    }
    std::cout << "scripted run FAILED: " << failureCount << " failed step(s)";
    // The position is added when the run broke off before its last step or between two steps.
    // Steps are counted from 1 here: with "current" at 11 of 40 the line says step 12 of 40. The
    // name is left out when the list has been run to its end.
    if (current + 1 < steps.size() || ! started)
        std::cout << "; it ended at step " << current + 1 << " of " << steps.size()
                  << (current < steps.size() ? " (" + steps[current].name + ")" : std::string());
    std::cout << std::endl;
    for (const auto& line : failureLines)
        std::cout << "  failed: " << line << std::endl;
    return false;
}

// Advances the current step by one phase per tick: post the action, wait for a press to settle,
// answer a dialog, then judge the outcome. The time limit is tested in each waiting phase and
// counts from the step's start, not from the last progress.
void EndToEndScript::timerCallback()
{
    auto* m = main();
    // No window yet, no window any more, or no step left: the tick passes and the timer keeps
    // running.
    if (m == nullptr || current >= steps.size())
        return;
    auto& step = steps[current];
    const auto now = (juce::int64) juce::Time::getMillisecondCounter();

    if (! started)
    {
        started = true;
        stepStart = now;
        answered = 0;
        shotTaken = false;
        dialogPrepared = false;
        // The action is posted rather than called, so that one that turns the message loop or
        // opens a box does not do so inside the timer's callback. The message holds its own copy
        // of the function. The state above is reset before it can run.
        if (step.act)
            juce::MessageManager::callAsync ([act = step.act] { act(); });
        return;
    }

    // a pressed button acts asynchronously: until it has taken the click, its dialog is still
    // open and must not be answered again; a dialog it opens comes on a later round
    if (! pressTaken() || now - (juce::int64) lastPress < 150)
    {
        if (now - stepStart > step.timeoutMs)
            finishStep (step, "timed out: a pressed button never took its click");
        return;
    }
    // While a dialog is being answered the outcome is not asked for, even if it has already come.
    // This keeps a step from ending with its box still open.
    if (answerDialog (step))
    {
        if (now - stepStart > step.timeoutMs)
            finishStep (step, "timed out with the dialog \"" + topDialog()->getName().toStdString() + "\" open");
        return;
    }

    // Both are needed: the listed answers used up and the outcome reached. A step without an
    // outcome function is done as soon as its answers are given, or at once when it has none.
    const bool answersGiven = answered >= step.answers.size();
    if (answersGiven && (! step.done || step.done()))
    {
        // A step whose picture was not taken with a dialog gets it here, before the check, because
        // some checks close the menu that the picture should show.
        if (! shotTaken && ! step.screenshot.empty())
        {
            shotTaken = true;
            shoot (step.screenshot);
        }
        auto failure = step.check ? step.check() : std::string();
        const auto v = violations();
        // The violations' text covers the whole run, so it is compared with the last one reported.
        // A violation is thus charged to the step in which it first appears and does not fail all
        // the steps after it.
        if (! v.empty() && reportedViolations != v)
        {
            reportedViolations = v;
            failure += (failure.empty() ? "" : "; ") + std::string ("protocol violations: ") + v;
        }
        finishStep (step, failure);
        return;
    }

    // Comes after the outcome test, so a step whose outcome has arrived passes even when this tick
    // is later than its limit.
    if (now - stepStart > step.timeoutMs)
        finishStep (step, answersGiven ? "timed out waiting for the outcome" : "timed out waiting for a dialog");
}

// Builds the list without running anything. The fields of a step come in the order name, action,
// answers, outcome, check, screenshot; the others are set on steps.back() right after the step was
// added. State that passes between a step's functions lives in shared pointers, since the
// functions outlive this call.
void EndToEndScript::addSteps()
{
    auto& sim = *pedal;
    auto m = [this] { return main(); };
    // Milliseconds since the current step began. An outcome can use it to insist on a minimum wait
    // where the wanted state may already hold at the start.
    auto elapsed = [this] { return (juce::int64) juce::Time::getMillisecondCounter() - stepStart; };

    // ---- connect -----------------------------------------------------------------
    steps.push_back ({ "connect at start: identified, presets read, live read running", nullptr, {},
                       [m] { return m()->isConnected == 1 && m()->isLiveReadRunning(); },
                       [m] { return expect (m()->pedalIdText() == "AMTN-AB1234", "pedal id " + m()->pedalIdText().toStdString()); },
                       "connected" });

    // The window is already connected when the button is clicked, so the outcome would be true at
    // once. The wait of 1500 ms gives the new connection time to begin before the state is
    // believed.
    steps.push_back ({ "Connect button: connects again", [m] { m()->connectButton->triggerClick(); }, {},
                       [m, elapsed] { return elapsed() > 1500 && m()->isConnected == 1 && m()->isLiveReadRunning(); },
                       [m, &sim] {
                           // The lock is held for the comparison, so the pedal's buffer cannot
                           // change halfway through the 96 bytes of the record.
                           auto l = sim.lock();
                           return expect (std::memcmp (sim.editBuffer.data(), &m()->params, 96) == 0,
                                          "the editor's record differs from the pedal's edit buffer");
                       } });

    // ---- the window at its smallest ----------------------------------------------
    // Asked to be 1 x 1, the window stops at its smallest size; the main component
    // keeps its legible size (the editor its own smallest size beside the open
    // library) and scrolls, shown at its far corner; then back to the start size.
    auto window = [] { return dynamic_cast<Application*> (juce::JUCEApplication::getInstance())->mainWindow.get(); };
    auto holder = [window] { return dynamic_cast<juce::Viewport*> (window()->getContentComponent()); };
    auto atSmallest = [m, holder] {
        const auto legible = MainLayout::legibleMinimum (m()->externalPanelWidth);
        return holder()->getWidth() == WindowPlacement::smallestWidth && holder()->getHeight() == WindowPlacement::smallestHeight
            && m()->getWidth() == legible.x && m()->getHeight() == legible.y;
    };
    // The two results are simply added, so a failure of the size and one of the scroll bars are
    // both reported.
    auto editorAtLeastItsMinimum = [m, holder] {
        const auto editor = m()->parametersPanel->getBounds();
        return expect (editor.getWidth() >= EditorLayout::minimumWidth && editor.getHeight() >= EditorLayout::minimumHeight,
                       "editor " + editor.toString().toStdString())
             + expect (holder()->getHorizontalScrollBar().isVisible() && holder()->getVerticalScrollBar().isVisible(),
                       "the content below its legible size does not scroll");
    };
    auto startBounds = std::make_shared<juce::Rectangle<int>>();
    for (bool library : { true, false })
        steps.push_back ({ std::string ("the window at its smallest with the library ") + (library ? "open" : "closed"),
                           [m, window, holder, library, startBounds] {
                               // The bounds are stored on the first pass only, before the window
                               // shrinks. On the second pass the window is already small, and
                               // storing them again would lose the size to return to.
                               if (startBounds->isEmpty())
                                   *startBounds = window()->getBounds();
                               // Toggles only when the library is not yet in the wanted state. The
                               // loop ends with the library closed.
                               if ((m()->externalPanelWidth != 0) != library)
                                   m()->toggleExternalPanel();
                               // The constrained form applies the window's size limits to the
                               // request; a plain setBounds would take 1 x 1 literally, and the
                               // smallest size would not be tested.
                               window()->setBoundsConstrained (window()->getBounds().withSize (1, 1));
                               // The position asked for lies beyond the end of the content, and
                               // the viewport limits it to the furthest possible one, which is the
                               // lower right corner.
                               holder()->setViewPosition (m()->getWidth(), m()->getHeight());
                           },
                           {}, atSmallest, editorAtLeastItsMinimum,
                           std::string ("window-minimum-library-") + (library ? "open" : "closed") });
    steps.push_back ({ "the window back at its start size",
                       [window, holder, startBounds] {
                           holder()->setViewPosition (0, 0);
                           window()->setBounds (*startBounds);
                       },
                       {}, [window, startBounds] { return window()->getBounds() == *startBounds; }, nullptr });

    // ---- the command menu --------------------------------------------------------
    // The menu's window is modal while it is open. A menu that closed again at
    // once (the window rearranged itself under it) is opened with another click.
    auto lastMenuClick = std::make_shared<juce::int64> (0);
    // An outcome function that also acts: while no menu is up it clicks the button again, at most
    // once a second, so a menu that closed itself does not cost the step. The times are relative
    // to the step's start, which is why clickMenuButton resets the last one to 0.
    auto menuOpen = [m, elapsed, lastMenuClick] {
        // the menu itself (a box or panel still on its way out is not)
        auto* modal = juce::ModalComponentManager::getInstance();
        // Index 0 is the front-most modal component. It must be showing and be named "menu", so a
        // dialog that is still closing is not taken for it.
        if (modal->getNumModalComponents() > 0 && modal->getModalComponent (0)->isShowing()
            && modal->getModalComponent (0)->getName() == "menu")
            return true;
        if (elapsed() - *lastMenuClick > 1000)
        {
            *lastMenuClick = elapsed();
            m()->menuButton->triggerClick();
        }
        return false;
    };
    // A move or resize of the window that the display server reports while a
    // menu is open closes the menu (the framework takes it for a drag of the
    // title bar): what the server has to say of the steps before is heard first.
    auto clickMenuButton = [m, lastMenuClick] {
        *lastMenuClick = 0;
        settleDisplay();
        m()->menuButton->triggerClick();
    };
    steps.push_back ({ "menu opens from its button",
                       clickMenuButton,
                       {},
                       menuOpen,
                       [m] {
                           closeMenuAfterScreenshot();
                           return menuMatches (*m(), ">Quit");
                       },
                       "menu-open" });

    // Escape closes the menu, and a few frames later, with no input, the screen
    // shows the window's own pixels where the menu was (three times: a closed
    // menu's picture used to stay only now and then).
    auto menuArea = std::make_shared<juce::Rectangle<int>>();
    // Each round is a pair of steps: the first opens the menu and leaves it open after its check,
    // the second closes it. They must stay next to each other, as the second uses the area stored
    // by the first.
    for (int round = 1; round <= 3; ++round)
    {
        steps.push_back ({ "menu opens again, to be closed with Escape (" + std::to_string (round) + ")",
                           clickMenuButton,
                           {},
                           menuOpen,
                           [menuArea] {
                               *menuArea = juce::ModalComponentManager::getInstance()->getModalComponent (0)->getScreenBounds();
                               return expect (! menuArea->isEmpty(), "the menu has no area");
                           } });
        steps.push_back ({ "Escape closes the menu and the window shows no trace of it (" + std::to_string (round) + ")",
                           [window] { pressKey (*window(), "Escape", juce::KeyPress::escapeKey); },
                           {},
                           [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                           [this, window, menuArea, round] {
                               // Compares the screen with a fresh drawing of the window over the
                               // area the menu covered. Only the part inside the window counts,
                               // since the window has no pixels of its own outside it.
                               auto& w = *window();
                               const auto area = menuArea->getIntersection (w.getScreenBounds());
                               const auto file = juce::File::createTempFile (".png");
                               double share = 1.0;
                               juce::Image screen, drawn;
                               // the pacer's next frames, no input: until the screen shows the window's
                               // pixels, however long a loaded machine takes (the limit only ends a trace
                               // that stays)
                               const auto limit = juce::Time::getMillisecondCounter() + 180000;
                               // The share starts at 1, so at least one comparison is made. The
                               // loop ends below 2 percent: in an area of 200 x 300, which is
                               // 60000 pixels, 1199 differing pixels are accepted and 1200 are
                               // not.
                               while (share >= 0.02 && juce::Time::getMillisecondCounter() < limit)
                               {
                                   runLoopWithTicksHeld (50);
                                   if (! grabScreen (area, file))
                                       return std::string();   // no screen grabber: nothing to compare
                                   // Both pictures are brought to plain RGB before they are
                                   // compared, so that they have the same format.
                                   screen = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::RGB);
                                   // The area is in screen coordinates, while a snapshot is taken
                                   // in the window's own, so the window's position is subtracted.
                                   drawn = w.createComponentSnapshot (area - w.getScreenPosition()).convertedToFormat (juce::Image::RGB);
                                   share = differingShare (screen, drawn);
                               }
                               file.deleteFile();
                               if (share < 0.02)
                                   return std::string();
                               // what the screen and the window showed, and the program's other windows over the area
                               keepPictures ("menu-trace-" + std::to_string (round), screen, drawn);
                               std::string over;
                               auto& desktop = juce::Desktop::getInstance();
                               // Names the program's other visible windows that overlap the area,
                               // since one of those would explain a difference that is no trace of
                               // the menu.
                               for (int i = 0; i < desktop.getNumComponents(); ++i)
                                   if (auto* c = desktop.getComponent (i); c != &w && c->isVisible() && c->getScreenBounds().intersects (area))
                                       over += " \"" + c->getName().toStdString() + "\" " + c->getScreenBounds().toString().toStdString();
                               return "the screen still differs from the window in " + std::to_string ((int) (share * 100))
                                      + "% of the closed menu's area " + area.toString().toStdString() + " at "
                                      + w.getScreenBounds().toString().toStdString()
                                      + (over.empty() ? std::string (", no other window of the program over it") : "; over it:" + over);
                           } });
    }

    // ---- edit both ways ----------------------------------------------------------
    steps.push_back ({ "pedal knobs reach the editor (DSP-Y wet 77, DSP-X algorithm 32)",
                       [&sim] {
                           // Two changes on the pedal's side, one after the other, so the step
                           // also shows that the second live event does not displace the first.
                           // The check then compares whole records, which would reveal a change
                           // that landed in the wrong field.
                           sim.editOnPedal (9, 0, 77);
                           sim.editOnPedal (0, 32);
                       },
                       {},
                       [m] { return m()->params.Wet_Y == 77 && m()->params.algoId_X == 32; },
                       [m, &sim] {
                           auto l = sim.lock();
                           return expect (std::memcmp (sim.editBuffer.data(), &m()->params, 96) == 0,
                                          "a live event was lost: the editor's record differs from the pedal's edit buffer");
                       },
                       "editor-after-live-event" });

    steps.push_back ({ "editor's wet slider reaches the pedal (DSP-X wet 25)",
                       [m] {
                           // The synchronous notification runs the slider's listeners before it
                           // returns, as a movement by the user would. Without a notification the
                           // value would change in the window and go no further.
                           m()->parametersPanel->wetSlider->setValue (25, juce::sendNotificationSync);
                       },
                       {},
                       [&sim] {
                           auto l = sim.lock();
                           return sim.editBuffer[18] == 25;
                       },
                       [m, &sim] {
                           auto l = sim.lock();
                           return expect (std::memcmp (sim.editBuffer.data(), &m()->params, 96) == 0,
                                          "the pedal's edit buffer differs from the editor's record");
                       } });

    // ---- write, copy and swap from the on-pedal list ------------------------------
    auto runListCommand = [m] (int operation, int a, int b) {
        // The operation is 0 for write, 1 for copy and 2 for swap. Presets are indexes from 0 with
        // three to a bank: 5 is 2 - C (5 / 3 = 1, remainder 2) and 7 is 3 - B. Write takes a
        // single location and ignores b. The confirmation boxes that follow are answered by the
        // step's list.
        auto& list = *m()->presetPanel;
        list.operationBox->setSelectedItemIndex (operation, juce::sendNotificationSync);
        if (operation == 0)
            list.writeLocationBox->setSelectedItemIndex (a, juce::sendNotificationSync);
        else
        {
            list.sourceBox->setSelectedItemIndex (a, juce::sendNotificationSync);
            list.destinationBox->setSelectedItemIndex (b, juce::sendNotificationSync);
        }
        list.confirmButton->triggerClick();
    };

    steps.push_back ({ "write the edited record to 2 - C", [=] { runListCommand (0, 5, 0); }, { "OK" },
                       [m, &sim] {
                           auto l = sim.lock();
                           return std::memcmp (sim.presets[5].data(), &m()->params, 96) == 0;
                       },
                       [m, &sim] {
                           // The word 2A 00 05 holds the command, the operation and the preset's
                           // index. The outcome looked at the pedal's memory; this check adds the
                           // path by which the change got there and what the user was told.
                           return all ({ expect (pedalGotWord (sim, 0x2A, 0x00, 5), "no word 2A 00 05"),
                                         expect (logHas (*m(), "Write operation successful."), "no success line in the log") });
                       },
                       "write-confirmation" });

    auto wordsBefore = std::make_shared<size_t> (0);
    steps.push_back ({ "copy onto itself is refused and sends nothing",
                       [=, &sim] {
                           *wordsBefore = wordCount (sim);
                           // Index 4 is both source and destination. The word count is taken
                           // first, and because it covers words of all kinds, the check would also
                           // notice an unrelated one.
                           runListCommand (1, 4, 4);
                       },
                       { "OK" }, nullptr,
                       [wordsBefore, &sim] { return expect (wordCount (sim) == *wordsBefore, "a word was sent"); } });

    steps.push_back ({ "copy 2 - C onto 3 - B", [=] { runListCommand (1, 5, 7); }, { "OK" },
                       [&sim] { return pedalGotWord (sim, 0x2A, 0x01, 7); },
                       [m, &sim] {
                           auto l = sim.lock();
                           const bool copied = sim.presets[7] == sim.presets[5];
                           // Released before pedalGotWord is called below, because that function
                           // takes the same lock itself and could otherwise wait for this one
                           // without end.
                           l.unlock();
                           return all ({ expect (copied, "3 - B is not a copy of 2 - C"),
                                         expect (pedalGotWord (sim, 0x2A, 0x01, 7), "no word 2A 01 07 05"),
                                         expect ((int) m()->sharedParamsTree.getProperty (SharedParamsTree::presetId) == 7,
                                                 "presetId is not 7"),
                                         expect (logHas (*m(), "Copy operation successful."), "no success line in the log") });
                       },
                       "copy-confirmation" });

    auto swapBefore = std::make_shared<std::array<std::array<uint8_t, 96>, 2>>();
    steps.push_back ({ "swap 1 - B and 1 - C",
                       [=, &sim] {
                           {
                               // The inner block ends the lock before the command runs, so that
                               // the pedal is free to take it while it handles the swap.
                               auto l = sim.lock();
                               (*swapBefore)[0] = sim.presets[1];
                               (*swapBefore)[1] = sim.presets[2];
                           }
                           runListCommand (2, 1, 2);
                       },
                       { "OK" }, [&sim] { return pedalGotWord (sim, 0x2A, 0x02, 2); },
                       [=, &sim] {
                           auto l = sim.lock();
                           const bool swapped = sim.presets[1] == (*swapBefore)[1] && sim.presets[2] == (*swapBefore)[0];
                           l.unlock();
                           return all ({ expect (swapped, "the two presets are not swapped"),
                                         expect (logHas (*m(), "Swap operation successful."), "no success line in the log") });
                       } });

    // the pedal takes the copy word but its acknowledgement never comes
    auto before = std::make_shared<std::pair<int, std::array<uint8_t, 96>>>();
    // The current preset and the record are saved before the command and compared after it,
    // because a copy that succeeds makes the destination the current preset, as the copy to 3 - B
    // above shows.
    steps.push_back ({ "copy without the pedal's acknowledgement changes nothing here",
                       [=, &sim] {
                           before->first = (int) m()->sharedParamsTree.getProperty (SharedParamsTree::presetId);
                           std::memcpy (before->second.data(), &m()->params, 96);
                           SimFaultRule lost;
                           lost.kind = SimFault::noReply;
                           lost.command = 0x2A;
                           lost.times = -1;
                           // Limits the fault to copy commands; a write or swap under the same
                           // command byte would be answered as usual. The size is tested before
                           // the third byte is read.
                           lost.when = [] (const std::vector<uint8_t>& request) { return request.size() > 2 && request[2] == 0x01; };
                           sim.addFault (lost);
                           runListCommand (1, 10, 11);
                       },
                       { "OK", "OK" }, nullptr,
                       [=, &sim] {
                           // The rule was set without a limit on its repetitions, so it has to be
                           // removed here before later steps send copies of their own.
                           sim.clearFaults();
                           return all ({ expect ((int) m()->sharedParamsTree.getProperty (SharedParamsTree::presetId) == before->first,
                                                 "presetId changed"),
                                         expect (std::memcmp (before->second.data(), &m()->params, 96) == 0, "the record changed"),
                                         expect (logHas (*m(), "Copy operation failed - No answer from the pedal."), "no failure line in the log") });
                       } });

    // ---- exports and the library ------------------------------------------------------
    steps.push_back ({ "single export into the library",
                       [this, m] {
                           // Taken before the command is given, as the outcome waits for exactly
                           // one more file than this.
                           libraryFilesBefore = jsonCount (*m());
                           m()->menuItemChosen (CommandMenu::singleExport);
                       },
                       { "Export" }, [this, m] { return jsonCount (*m()) == libraryFilesBefore + 1; }, nullptr,
                       "single-export" });
    // Fills in the form before "Export" is pressed. steps.back() is the step just added, so this
    // has to stand directly behind its push_back.
    steps.back().onDialog = [m] (juce::AlertWindow&) {
        m()->exportForm->titleField->setText ("Scripted", juce::sendNotificationSync);
        m()->exportForm->authorField->setText ("Script", juce::sendNotificationSync);
    };

    steps.push_back ({ "batch export of all 96 presets",
                       [this, m] {
                           libraryFilesBefore = jsonCount (*m());
                           m()->menuItemChosen (CommandMenu::batchExport);
                       },
                       { "Select All", "Export" }, [m] { return ! m()->exportInProgress; },
                       [this, m] {
                           // Several presets can end up under fewer files than there are presets,
                           // so the check asks for some growth and for the opened library rather
                           // than for a fixed number.
                           const int added = jsonCount (*m()) - libraryFilesBefore;
                           return expect (added > 0 && m()->externalPanelWidth > 0,
                                          "batch export added " + std::to_string (added) + " files");
                       },
                       "batch-export" });
    steps.back().timeoutMs = 120000;

    // the library lists the batch once the status timer has seen its end
    steps.push_back ({ "the library beside the list", nullptr, {}, [elapsed] { return elapsed() > 1500; },
                       [m] { return expect (m()->externalPanelWidth == 300, "the library is not open"); }, "library" });

    steps.push_back ({ "import a preset file with the library's Add button",
                       [this, m] {
                           const auto source = ProgramFolders::home().getChildFile ("import-source");
                           source.createDirectory();
                           importSource = source.getChildFile ("Imported by script.json");
                           // Takes the first preset file of the library as the one to import, so
                           // the exports above must have run: with an empty library there would be
                           // no element 0.
                           filesIn (m()->presetLibrary->folder(), "*.json")[0].copyFileTo (importSource);
                           libraryFilesBefore = jsonCount (*m());
                           // The button is found by its ID and only while it is showing. The file
                           // chooser behind it is replaced by a function that hands back
                           // importSource, which is why that is set first.
                           if (auto* add = findButton (*m()->localPresetPanel, "ID_IMPORT"))
                               add->triggerClick();
                       },
                       {}, [this, m] { return jsonCount (*m()) == libraryFilesBefore + 1; }, nullptr });

    steps.push_back ({ "drop a preset file on the library",
                       [this, m] {
                           const auto dropped = importSource.getSiblingFile ("Dropped by script.json");
                           importSource.copyFileTo (dropped);
                           libraryFilesBefore = jsonCount (*m());
                           // Calls the library's drop handler directly with a point inside it. The
                           // path through the display server is exercised by a later step. The
                           // file gets a name of its own, so it adds to the library beside the one
                           // imported before.
                           m()->localPresetPanel->filesDropped (juce::StringArray (dropped.getFullPathName()), 20, 20);
                       },
                       {}, [this, m] { return jsonCount (*m()) == libraryFilesBefore + 1; }, nullptr });

    // ---- an unsaved edit through a drag onto the library and a vanished library file ---
    // what the edit left: the current preset and the editor's record, the pedal's current preset and edit buffer
    struct Kept { int presetId = -1, pedalPreset = -1; std::array<uint8_t, 96> record {}, pedalBuffer {}; };
    auto kept = std::make_shared<Kept>();
    auto editAndKeep = [m, kept, &sim] {
        auto& wet = *m()->parametersPanel->wetSlider;
        // Changes the value to one it does not have already: 61, or 62 when it stands at 61.
        // Setting the same value again would send no notification and leave no edit to be kept,
        // and this runs in more than one step.
        wet.setValue (wet.getValue() == 61 ? 62 : 61, juce::sendNotificationSync);
        kept->presetId = presetIdOf (*m());
        std::memcpy (kept->record.data(), &m()->params, 96);
        auto l = sim.lock();
        kept->pedalPreset = sim.currentPreset;
        kept->pedalBuffer = sim.editBuffer;
    };
    auto editKept = [m, kept, &sim] {
        // The row of the preset that was current at the edit. Its trailing "*" marks an unsaved
        // edit and has to survive along with the record.
        const auto row = m()->presetPanel->presetButtons[(size_t) kept->presetId]->getButtonText();
        const bool editorKept = presetIdOf (*m()) == kept->presetId && std::memcmp (kept->record.data(), &m()->params, 96) == 0;
        auto l = sim.lock();
        return all ({ expect (editorKept, "the editor lost the unsaved edit"),
                      expect (row.endsWith ("*"), "the row \"" + row.toStdString() + "\" lost its \"*\""),
                      expect (sim.currentPreset == kept->pedalPreset && sim.editBuffer == kept->pedalBuffer,
                              "the pedal lost the unsaved edit") });
    };

    steps.push_back ({ "a row dragged onto the library exports its preset and keeps the unsaved edit",
                       [this, m, editAndKeep, kept] {
                           editAndKeep();
                           libraryFilesBefore = jsonCount (*m());
                           auto& list = *m()->presetPanel;
                           const auto view = list.listViewport->getViewArea();
                           // Looks for a row that lies wholly inside the visible part of the list,
                           // since the mouse has to reach it, and that is not the current preset,
                           // so that the export concerns a preset other than the edited one. With
                           // no such row nothing is dragged, and the step times out waiting for
                           // its dialog.
                           for (auto& row : list.presetButtons)
                               if (view.contains (row->getBounds()) && row->getComponentID().getIntValue() != kept->presetId)
                               {
                                   auto& library = *m()->localPresetPanel;
                                   mouseThroughWindow (*row, row->getLocalBounds().getCentre(), library, library.getLocalBounds().getCentre());
                                   return;
                               }
                       },
                       { "Export" }, [this, m] { return jsonCount (*m()) == libraryFilesBefore + 1; }, editKept, "drag-export" });
    steps.back().onDialog = [m] (juce::AlertWindow&) {
        m()->exportForm->authorField->setText ("Dragger", juce::sendNotificationSync);
    };

    auto rowsBefore = std::make_shared<int> (0);
    auto boxSaid = std::make_shared<juce::String>();
    steps.push_back ({ "a click on a library row whose file vanished loads nothing and keeps the unsaved edit",
                       [m, editAndKeep, rowsBefore] {
                           editAndKeep();
                           auto& library = *m()->localPresetPanel;
                           library.viewport->setViewPosition (0, 0);
                           *rowsBefore = library.getNumRows();
                           // Removes the file behind the library's back and clicks at once, while
                           // the table still lists the row. The view was scrolled to the top
                           // first, so that row 0 is really under the pointer.
                           library.getPresetFileForRow (0).deleteFile();
                           const auto cell = library.table.getCellPosition (2, 0, true);
                           mouseThroughWindow (library.table, cell.getCentre(), library.table, cell.getCentre());
                       },
                       { "OK" }, nullptr,
                       [m, editKept, rowsBefore, boxSaid] {
                           auto& library = *m()->localPresetPanel;
                           return all ({ expect (boxSaid->contains ("A preset file might be removed externally."),
                                                 "the box said \"" + boxSaid->toStdString() + "\""),
                                         expect (library.getNumRows() == *rowsBefore - 1, "the table was not reloaded"),
                                         expect (library.table.getNumSelectedRows() == 0, "a row is selected that nobody clicked"),
                                         editKept() });
                       },
                       "vanished-file" });
    // Keeps the box's text, because the box is closed by the time the check runs.
    steps.back().onDialog = [boxSaid] (juce::AlertWindow& box) { *boxSaid = box.getDescription(); };

    // ---- library files that hold no preset: one click, one box that names the cause ---------
    struct Unloadable { const char* title; const char* cause; };
    static const Unloadable unloadable[] = {
        { "Cut preset", "holds no preset that can be read" },
        { "Empty file", "holds no preset that can be read" },
        { "Foreign JSON", "holds no preset that can be read" },
        { "Padded", "is too large to be read as a preset file" },
    };
    auto libraryBefore = std::make_shared<std::map<juce::String, std::string>>();
    auto boxesAtClick = std::make_shared<juce::StringArray>();
    auto recordBefore = std::make_shared<std::array<uint8_t, 96>>();
    // Adds one step for each kind of unreadable file. The first one creates the four files for the
    // others too, so the order matters.
    for (const auto& u : unloadable)
    {
        const juce::String title (u.title), cause (u.cause);
        // u refers to the array's own element, so its address can be compared to find the first
        // pass.
        const bool first = &u == &unloadable[0];
        steps.push_back ({ "one click on a library row whose file " + std::string (u.cause) + " (" + u.title + ") shows one box that says so",
                           [m, first, title, libraryBefore, boxesAtClick, recordBefore] {
                               auto& library = *m()->localPresetPanel;
                               const auto folder = m()->presetLibrary->folder();
                               if (first)
                               {
                                   // dropped files are copied as they are: these reach the library unread
                                   juce::MemoryOutputStream preset;
                                   // Any preset file of more than 100 bytes serves as raw
                                   // material; the size test keeps out files that are empty or
                                   // nearly so.
                                   for (const auto& f : filesIn (folder, "*.json"))
                                       if (f.getSize() > 100)
                                       {
                                           preset << f.loadFileAsString();
                                           break;
                                       }
                                   const auto text = preset.toString();
                                   // Half of the text breaks off in the middle of the JSON and
                                   // cannot be parsed, although it starts like a proper preset.
                                   folder.getChildFile ("Cut preset.json").replaceWithText (text.substring (0, text.length() / 2));
                                   folder.getChildFile ("Empty file.json").replaceWithText ({});
                                   folder.getChildFile ("Foreign JSON.json").replaceWithText ("{\"name\": \"some-package\", \"version\": \"1.0.0\"}");
                                   // Spaces behind the end are allowed in JSON, so this file holds
                                   // a readable preset and differs only in size: 20 x 1024 x 1024
                                   // adds 20971520 bytes. It therefore tests the size limit apart
                                   // from the parser.
                                   folder.getChildFile ("Padded.json").replaceWithText (text + juce::String::repeatedString (" ", 20 * 1024 * 1024));
                                   // Makes the table list the new files; without it there would be
                                   // no rows to click.
                                   m()->syncPresetLibrary (1);
                               }
                               *libraryBefore = contentsOf (folder);
                               std::memcpy (recordBefore->data(), &m()->params, 96);
                               clickLibraryRow (library, title);
                               *boxesAtClick = openBoxes();   // the click's boxes are all open when it has been handled
                           },
                           { "OK" }, nullptr,
                           [m, title, cause, libraryBefore, boxesAtClick, recordBefore] {
                               // Demands exactly one box, and that it names both the cause and the
                               // file's title. The boxes were read right after the click, so the
                               // check does not depend on how they were answered.
                               const bool saysCause = boxesAtClick->size() == 1 && (*boxesAtClick)[0].contains (cause)
                                                      && (*boxesAtClick)[0].contains (title);
                               return all ({ expect (saysCause, "the click showed " + std::to_string (boxesAtClick->size()) + " box(es): "
                                                                    + boxesAtClick->joinIntoString (" | ").toStdString()),
                                             expect (contentsOf (m()->presetLibrary->folder()) == *libraryBefore,
                                                     "a library file changed"),
                                             expect (std::memcmp (recordBefore->data(), &m()->params, 96) == 0, "the record changed") });
                           } });
    }

    // ---- a drop made while a box is open ----------------------------------------------------
    auto dropAnswered = std::make_shared<bool> (false);
    // Both results start with their failing value, false for the drop and true for the hover, so
    // an action that did not get as far as setting them cannot pass the check.
    auto hoverAfterDrop = std::make_shared<bool> (true);
    steps.push_back ({ "files dropped on the library while a box is open are copied, and the library is not left dimmed",
                       [this, m, libraryBefore, boxesAtClick, dropAnswered, hoverAfterDrop] {
                           auto& library = *m()->localPresetPanel;
                           const auto source = ProgramFolders::home().getChildFile ("import-source").getChildFile ("Dropped during a box.json");
                           importSource.copyFileTo (source);
                           m()->syncPresetLibrary (1);   // every file as the synchronisation leaves it
                           *libraryBefore = contentsOf (m()->presetLibrary->folder());
                           libraryFilesBefore = jsonCount (*m());
                           // A row known to bring up a box, from the steps above. The box has to
                           // be open before the drop starts, and it is not answered until the
                           // ticks run again.
                           clickLibraryRow (library, "Cut preset");
                           *boxesAtClick = openBoxes();
                           // the box stays open (the script's ticks held) while the file is dropped
                           stopTimer();
                          #if JUCE_LINUX || JUCE_BSD
                           *dropAnswered = dropFilesThroughDisplay (*library.getTopLevelComponent(), library.getScreenBounds().getCentre(),
                                                                    juce::StringArray (source.getFullPathName()));
                          #endif
                           // the framework hands a drop on in a message of its own, after the source was told it is done
                           for (int i = 0; i < 600 && library.dragHover; ++i)
                               juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                           *hoverAfterDrop = library.dragHover;
                           *boxesAtClick = openBoxes();
                           // The ticks resume after the hover state and the open boxes have been
                           // noted. From here on the script answers the box with "OK" as usual.
                           startTimer (tickMs);
                       },
                       { "OK" }, [this, m] { return jsonCount (*m()) == libraryFilesBefore + 1; },
                       [m, libraryBefore, boxesAtClick, dropAnswered, hoverAfterDrop] {
                           auto& library = *m()->localPresetPanel;
                           const auto after = contentsOf (m()->presetLibrary->folder());
                           std::string changed;
                           // Goes through the old files by name: each must still exist with the
                           // same bytes. New names do not show up here; the comparison of the
                           // sizes below limits them to exactly one.
                           for (const auto& [name, bytes] : *libraryBefore)
                               if (after.count (name) == 0 || after.at (name) != bytes)
                                   changed += " " + name.toStdString();
                           return all ({ expect (*dropAnswered, "the drop's exchange with the display did not end"),
                                         expect (boxesAtClick->size() == 1, "boxes open at the drop: " + std::to_string (boxesAtClick->size())),
                                         expect (! *hoverAfterDrop && ! library.dragHover, "the library stayed dimmed"),
                                         expect (after.size() == libraryBefore->size() + 1,
                                                 "files added: " + std::to_string ((int) after.size() - (int) libraryBefore->size())),
                                         expect (changed.empty(), "library files changed:" + changed) });
                       },
                       "drop-during-box" });
    // Looks again half a second after the box was answered, in case the dimming returns once the
    // box has closed.
    steps.push_back ({ "the library after the drop, its box answered", nullptr, {}, [elapsed] { return elapsed() > 500; },
                       [m] { return expect (! m()->localPresetPanel->dragHover, "the library is dimmed"); }, "after-drop-during-box" });

    // ---- a batch export over the library's own files --------------------------------------------
    auto archivedBefore = std::make_shared<std::map<juce::String, std::string>>();
    steps.push_back ({ "a batch export over library files of the same names keeps the old ones in the archived folder",
                       [m, libraryBefore, archivedBefore] {
                           const auto folder = m()->presetLibrary->folder();
                           // Synchronises first, so that changes made by the synchronisation
                           // itself are already in the picture taken of the folder and are not
                           // counted as the export's.
                           m()->syncPresetLibrary (1);
                           *libraryBefore = contentsOf (folder);
                           *archivedBefore = contentsOf (folder.getChildFile ("archived"));
                           m()->menuItemChosen (CommandMenu::batchExport);
                       },
                       { "Export", "OK" }, [m] { return ! m()->exportInProgress; },
                       [m, libraryBefore, archivedBefore] {
                           const auto folder = m()->presetLibrary->folder();
                           const auto archived = folder.getChildFile ("archived");
                           const auto after = contentsOf (folder);
                           std::vector<std::string> keptNow;   // what the archived folder gained
                           // What the export put into the archive is recognised by names that were
                           // not there before. The bytes are then matched against the library's
                           // old files, since an archived file need not keep its name.
                           for (const auto& [name, bytes] : contentsOf (archived))
                               if (archivedBefore->count (name) == 0)
                                   keptNow.push_back (bytes);
                           // every library file the export changed has its old bytes in the archived folder
                           int replaced = 0;
                           std::string lost;
                           // A file counts as replaced when its name is gone or its bytes differ.
                           // If a file went from content A to content B, A has to be among the
                           // newly archived contents, or its name is reported as lost.
                           for (const auto& [name, bytes] : *libraryBefore)
                               if (after.count (name) == 0 || after.at (name) != bytes)
                               {
                                   ++replaced;
                                   if (std::find (keptNow.begin(), keptNow.end(), bytes) == keptNow.end())
                                       lost += " " + name.toStdString();
                               }
                           // and every file it gained is a library file's old version
                           int strangers = 0;
                           for (const auto& bytes : keptNow)
                               if (std::none_of (libraryBefore->begin(), libraryBefore->end(), [&] (const auto& f) { return f.second == bytes; }))
                                   ++strangers;
                           return all ({ expect (keptNow.size() >= 1 && strangers == 0,
                                                 "kept " + std::to_string (keptNow.size()) + " files, " + std::to_string (strangers)
                                                     + " of them no library file's (" + std::to_string (replaced) + " changed)"),
                                         expect (lost.empty(), "library files replaced and not kept:" + lost),
                                         expect (logHas (*m(), ("the old versions were kept in \"" + archived.getFullPathName() + "\"").toRawUTF8())
                                                     || logHas (*m(), ("its old version was kept in \"" + archived.getFullPathName() + "\"").toRawUTF8()),
                                                 "the log does not say where the replaced files are") });
                       },
                       "batch-export-archives" });
    steps.back().onDialog = [m] (juce::AlertWindow&) {
        // the first three presets, whose files the first batch export wrote
        auto& form = *m()->batchForm;
        // 0x7 sets the bits 0, 1 and 2. The other two masks are cleared, so a selection left over
        // from the first batch export does not widen this one.
        form.selectionMask[0] = 0x7;
        form.selectionMask[1] = form.selectionMask[2] = 0;
    };
    steps.back().timeoutMs = 120000;

    // ---- the bank: backup, factory reset, restore --------------------------------------
    steps.push_back ({ "backup of the pedal's bank",
                       [this, m, &sim] {
                           // The bank as it was before the backup; the restore step compares with
                           // it two steps later.
                           bankAtBackup = sim.bank();
                           m()->menuItemChosen (CommandMenu::backupNow);
                       },
                       { "OK", "OK" }, [m] { return ! m()->isBankJobRunning() && newestBackup().existsAsFile(); },
                       [] { return expect (newestBackup().getSize() > 0, "the backup file is empty"); }, "backup-confirmation" });
    steps.back().timeoutMs = 120000;

    steps.push_back ({ "factory reset",
                       [this, m, &sim] {
                           // A second copy, used just by this step's check. It shows that the
                           // reset changed the bank, without which the restore below would prove
                           // nothing.
                           bankBefore = sim.bank();
                           m()->menuItemChosen (CommandMenu::factoryReset);
                       },
                       { "OK", "OK" }, [m] { return ! m()->isBankJobRunning(); },
                       [this, &sim] { return expect (sim.bank() != bankBefore, "the pedal's bank did not change"); },
                       "factory-reset-confirmation" });
    steps.back().timeoutMs = 120000;

    steps.push_back ({ "restore the backup",
                       [m] {
                           // The chooser is replaced by a function that looks for the newest
                           // backup when it is called, so the backup step has to have left a file.
                           m()->bankCommands->seams.chooseBackupFile = [] (juce::FileChooser&) { return newestBackup(); };
                           m()->menuItemChosen (CommandMenu::restore);
                       },
                       { "OK", "OK" }, [m] { return ! m()->isBankJobRunning(); },
                       [this, &sim] { return expect (sim.bank() == bankAtBackup, "the pedal's bank is not the backup"); },
                       "restore-confirmation" });
    steps.back().timeoutMs = 120000;

    // ---- settings ---------------------------------------------------------------------
    auto changeFirstChoice = [] (juce::Component& panel) {
        // Takes the first choice that is showing, enabled and has at least two items, as one with
        // a single item could not change.
        auto* box = findShowing<juce::ComboBox> (panel, [] (juce::ComboBox& b) { return b.getNumItems() > 1 && b.isEnabled(); });
        if (box != nullptr)
            box->setSelectedItemIndex ((box->getSelectedItemIndex() + 1) % box->getNumItems(), juce::sendNotificationSync);
        return box != nullptr;
    };

    steps.push_back ({ "global settings: a choice changed and saved",
                       [this, m, &sim] {
                           {
                               auto l = sim.lock();
                               // The block ends the lock before the menu command runs, since the
                               // pedal is read for the dialog and needs it. The same pattern
                               // serves the MIDI map below.
                               settingsBefore = sim.settings;
                           }
                           m()->menuItemChosen (CommandMenu::globalSettings);
                       },
                       { "Save config" }, nullptr,
                       [this, m, &sim] {
                           auto l = sim.lock();
                           // Two separate proofs: the pedal's settings are no longer the old ones,
                           // and they equal the 25 bytes that the window holds.
                           return all ({ expect (sim.settings != settingsBefore, "the pedal's settings did not change"),
                                         expect (std::memcmp (sim.settings.data(), m()->globalSettingsBlock, 25) == 0,
                                                 "the pedal's settings differ from the dialog's") });
                       },
                       "global-settings" });
    steps.back().onDialog = [=] (juce::AlertWindow& dialog) { changeFirstChoice (dialog); };

    steps.push_back ({ "MIDI CC mapping: a number changed and saved",
                       [this, m, &sim] {
                           {
                               auto l = sim.lock();
                               mapBefore = sim.midiMap;
                           }
                           m()->menuItemChosen (CommandMenu::midiMapping);
                       },
                       { "Save config" }, nullptr,
                       [this, &sim] {
                           auto l = sim.lock();
                           return expect (sim.midiMap[0] == freeCC && sim.midiMap != mapBefore,
                                          "the pedal's map did not take CC " + std::to_string (freeCC) + " for the first function");
                       },
                       "midi-mapping" });
    steps.back().onDialog = [this, m] (juce::AlertWindow&) {
        // a CC number no function uses yet: no swap question
        auto& panel = *m()->midiPanel;
        // Searches downwards from 127 for a number that the map does not contain. If 127 and 126
        // are taken, 125 is chosen. The number is kept, as the check expects to find it in the
        // first place of the pedal's map.
        for (int cc = 127; cc >= 0; --cc)
            if (std::find (panel.map.bytes.begin(), panel.map.bytes.end(), (uint8_t) cc) == panel.map.bytes.end())
            {
                freeCC = cc;
                break;
            }
        panel.box (0).setText (juce::String (freeCC), juce::sendNotificationSync);
    };

    // ---- the version check against the update server ---------------------------------------
    steps.push_back ({ "settings unreadable: the retrieve-data dialog checks for updates against the server",
                       [m, &sim] {
                           // Replies to command 0x02 carry a wrong checksum until the rule is
                           // removed, so the settings cannot be read and the program offers its
                           // retrieve-data dialog instead of the settings.
                           SimFaultRule garbled;
                           garbled.kind = SimFault::badCrc;
                           garbled.command = 0x02;
                           garbled.times = -1;
                           sim.addFault (garbled);
                           m()->menuItemChosen (CommandMenu::globalSettings);
                       },
                       { "Check for updates", "OK" }, nullptr,
                       [this, m, &sim] {
                           // Has to come before later steps, which need sound replies again.
                           sim.clearFaults();
                           return all ({ expect (m()->connectButton->isEnabled() && m()->presetPanel->isEnabled(),
                                                 "the window's children are still disabled"), expect (server->requests() >= 1, "the server was not asked"),
                                         expect (m()->downloads->versionDownloadSucceeded()
                                                     && m()->downloads->versionReference == VersionReference::Values { 1, 6, 2, 1, 5, 3 },
                                                 "the version file did not arrive, or the check did not read it"),
                                         expect (! ProgramFolders::downloads().getChildFile (DownloadAddresses::versionFileName).exists(),
                                                 "the reference file was left behind") });
                       },
                       "check-for-updates" });

    // ---- firmware update from a package file ----------------------------------------------
    steps.push_back ({ "pedal started in its bootloader: Connect shows the update panel",
                       [&sim, m] {
                           // The mode is switched before the click, so that the new connection
                           // finds the bootloader.
                           sim.setMode (SimMode::bootloader);
                           m()->connectButton->triggerClick();
                       },
                       {}, [m] { return m()->updatePanel->isShowing() && m()->updatePanel->haveFileButton->isShowing(); },
                       [m] { return expect (m()->inBootloader == 1, "not in bootloader mode"); }, "update-panel" });

    steps.push_back ({ "menu in bootloader mode: \">Quit updater\"",
                       clickMenuButton,
                       {},
                       menuOpen,
                       [m] {
                           closeMenuAfterScreenshot();
                           return menuMatches (*m(), ">Quit updater");
                       },
                       "menu-bootloader" });

    steps.push_back ({ "\"I have the file\": the package is read",
                       [this, m] {
                           // The package is written fresh for this step, and firmwarePackage is
                           // what the replaced file chooser returns. Both must be ready before the
                           // button is clicked. The version in the file's name is the one the
                           // update button is expected to show.
                           FirmwarePackageBuilder package;
                           firmwarePackage = ProgramFolders::home().getChildFile ("QZ_firmware_v1.6.2.fdt");
                           package.write (firmwarePackage.getFullPathName().toStdString());
                           m()->updatePanel->haveFileButton->triggerClick();
                       },
                       {}, [m] { return m()->updatePanel->updateButton->isShowing(); },
                       [m] {
                           return expect (m()->updatePanel->updateButton->getButtonText() == "Update to Firmware 1.6.2",
                                          "update button reads " + m()->updatePanel->updateButton->getButtonText().toStdString());
                       },
                       "update-panel-package" });

    // a check for updates whose answer is still on its way when the update starts
    auto versionAsked = std::make_shared<int> (0);
    steps.push_back ({ "check for updates, its answer held by the server",
                       [this, m, versionAsked] {
                           // The server is told to hold before the new answer is put up, so that
                           // the answer cannot slip out early. Its third number is 9 where the
                           // first version file had 2, which makes the two distinguishable later.
                           server->hold();
                           server->serve (DownloadAddresses::versionPath, { 200, "1\n6\n9\n1\n5\n3\n", -1, true, 2 });
                           *versionAsked = server->requests();
                           // The request count was read just before, so the outcome sees this
                           // request and not an older one. The step ends with the download still
                           // running, as the next one needs it.
                           m()->showRetrieveDataDialog();
                       },
                       { "Check for updates" }, [this, versionAsked] { return server->requests() > *versionAsked; },
                       [m] { return expect (m()->threadOp == DownloadJobs::versionJob, "the version download is not running"); } });

    steps.push_back ({ "firmware update: written, verified, the pedal back in application mode; the version file ends during it",
                       [this, &sim, m] {
                           // Empties the record of earlier writes, so that the count in the check
                           // belongs to this update.
                           sim.sectionOrder.clear();
                           // the version file's end comes mid-update: the server lets it go at the first section's end
                           SimFaultRule releaser;
                           // A rule used for its side effect: its condition releases the held
                           // answer when command 0x04 arrives and then returns false, so no fault
                           // is applied and the update itself is undisturbed. It may run several
                           // times.
                           releaser.command = 0x04;
                           releaser.times = -1;
                           releaser.when = [srv = server.get()] (const std::vector<uint8_t>&) {
                               srv->release();
                               return false;
                           };
                           sim.addFault (releaser);
                           m()->updatePanel->updateButton->triggerClick();
                       },
                       {}, [m, &sim] {
                           return sim.mode == SimMode::application && m()->inBootloader == 0 && m()->isConnected == 1
                                  && ! m()->updatePanel->isShowing() && m()->downloads->versionDownloadSucceeded(); },
                       [m, &sim] {
                           sim.clearFaults();
                           // The third number must still be the 2 of the first version file. The
                           // file that arrived during the update says 9, and finding that here
                           // would mean that it was evaluated while the pedal was being written.
                           const auto reference = m()->downloads->versionReference;
                           return all ({ expect (sim.sectionOrder.size() == 10, "sections written: " + std::to_string (sim.sectionOrder.size())),
                                         expect (logHas (*m(), "Firmware update completed."), "no completion line in the log"),
                                         expect (m()->downloads->versionDownloadSucceeded(), "the version file did not arrive"),
                                         expect (reference[2] == 2, "the version check ran against the pedal being flashed"),
                                         expect (! ProgramFolders::downloads().getChildFile (DownloadAddresses::versionFileName).exists(),
                                                 "the reference file was left behind") });
                       },
                       "firmware-update" });
    steps.back().timeoutMs = 180000;

    // ---- once more in the bootloader: the newest package downloaded, then Cancel -------------
    steps.push_back ({ "bootloader again: \"I do not have the files\" downloads the newest package",
                       [this, m, &sim] {
                           // The server offers a complete package under the firmware path. This
                           // step only brings up the panel with the download button; the steps
                           // that follow do the downloading.
                           const auto package = FirmwarePackageBuilder().bytes();
                           server->serve (DownloadAddresses::firmwarePath, { 200, std::string (package.begin(), package.end()) });
                           sim.setMode (SimMode::bootloader);
                           m()->connectButton->triggerClick();
                       },
                       {}, [m] { return m()->updatePanel->isShowing() && m()->updatePanel->downloadButton->isShowing(); },
                       nullptr });
    steps.push_back ({ "a download cancelled from its window ends as a failed one",
                       [this, m] {
                           // Holding the server keeps the download unfinished, so its window stays
                           // open long enough for "Cancel" to be pressed. The 300000 bytes are
                           // filler and no package, which does not matter since they are never
                           // read as one.
                           server->hold();
                           server->serve (DownloadAddresses::firmwarePath, { 200, std::string (300000, 'z'), -1, true, 40960 });
                           m()->updatePanel->downloadButton->triggerClick();
                       },
                       { "Cancel", "OK" },
                       [m] { return m()->updatePanel->downloadButton->isShowing() && m()->firmwareWindow != nullptr
                                    && ! m()->firmwareWindow->isCurrentlyModal(); },
                       [this, m] {
                           // Ends the hold, so that the next step's download is answered. The
                           // checks that follow look for leftovers on the disk, in the job's state
                           // and in the progress bar.
                           server->release();
                           const auto package = m()->firmware->downloadedPackage();
                           return all ({ expect (! package.exists(), "a cancelled download left a package"),
                                         expect (! UpdateDownloader::partialFileFor (package).exists(), "a cancelled download left a part file"),
                                         expect (m()->threadOp == -1, "the download job is still marked running"),
                                         expect (m()->usb->getProgressText() == DownloadJobs::downloadFailedBarText,
                                                 "the bar reads " + m()->usb->getProgressText().toStdString()) });
                       },
                       "firmware-download-cancelled" });
    // Leaves a line in the output when another dialog comes before the download window. It does
    // not fail the step by itself, but explains why "Cancel" might not have been found.
    steps.back().onDialog = [] (juce::AlertWindow& dialog) {
        if (dialog.getName() != DownloadWindow::title)
            std::cout << "  unexpected first dialog \"" << dialog.getName() << "\"" << std::endl;
    };

    steps.push_back ({ "the downloaded package is read",
                       [this, m] {
                           const auto package = FirmwarePackageBuilder().bytes();
                           // Puts the real package back in place of the filler before the button
                           // is clicked again.
                           server->serve (DownloadAddresses::firmwarePath, { 200, std::string (package.begin(), package.end()) });
                           m()->updatePanel->downloadButton->triggerClick();
                       },
                       {}, [m] { return m()->updatePanel->updateButton->isShowing(); },
                       [m] {
                           return expect (m()->updatePanel->updateButton->getButtonText() == "Update to Firmware 1.6.2",
                                          "update button reads " + m()->updatePanel->updateButton->getButtonText().toStdString());
                       },
                       "update-panel-downloaded" });
    steps.push_back ({ "Cancel leaves the bootloader and reconnects",
                       [m] { m()->updatePanel->cancelButton->triggerClick(); },
                       {}, [m, &sim] { return sim.mode == SimMode::application && m()->inBootloader == 0 && m()->isConnected == 1
                                              && ! m()->updatePanel->isShowing() && m()->isLiveReadRunning(); },
                       [m] {
                           // Cancelling also has to clear away the package that the step before
                           // downloaded.
                           return expect (! m()->firmware->downloadedPackage().exists(), "the downloaded package was left behind");
                       } });
    steps.back().timeoutMs = 120000;

    // ---- web pages, About and the quit guard ------------------------------------------------
    steps.push_back ({ "web pages through the one base address",
                       [m] {
                           // Calls the commands directly, without opening the menu. None of the
                           // pages is really opened, as the window's function for that just
                           // records the address.
                           m()->menuItemChosen (CommandMenu::checkForUpdates);
                           m()->menuItemChosen (CommandMenu::reportProblem);
                           m()->menuItemChosen (CommandMenu::registerPedal);
                       },
                       {}, [this] { return openedPages.size() >= 3; },
                       [this] {
                           // Every recorded page of the whole run has to begin with the one base
                           // address, not just the three from this step.
                           for (const auto& page : openedPages)
                               if (! page.startsWith (CommandMenu::webSite))
                                   return "page outside the maker's site: " + page.toStdString();
                           return std::string();
                       } });

    steps.push_back ({ "About window", [m] { m()->menuItemChosen (CommandMenu::about); }, {},
                       [m] { return m()->aboutWindow->isCurrentlyModal(); }, nullptr, "about" });
    // Without this the script would press "OK" on the window by itself, and the next step needs it
    // open. answerDialog then leaves the window alone and lets the outcome be judged beside it.
    steps.back().pressOkOnOthers = false;

    // If the quit were carried out here, the program would end before the last step and passed()
    // would be false, so the step needs no check of its own for that.
    steps.push_back ({ "menu quit refused while the About window is open", [m] { m()->menuItemChosen (CommandMenu::quit); },
                       { "Go back", "OK" }, nullptr,
                       [m] { return expect (! m()->aboutWindow->isCurrentlyModal(), "the About window is still open"); },
                       "quit-refused" });

    // ---- idle ----------------------------------------------------------------------------
    // every workflow done: the program left idle wakes no more than its own timers account for
    steps.push_back ({ "idle after every workflow",
                       [this, m] {
                           // this script's ticks would wake the program twenty times a second meanwhile
                           stopTimer();
                           // The measurement reports through the second function when it is over,
                           // and that restarts the ticks. Until then the step's time limit is not
                           // tested either; afterwards the outcome comes first in timerCallback,
                           // so a long measurement does not count as a time-out.
                           idleWakes = std::make_unique<IdleWakes> (
                               *m()->getTopLevelComponent(), m(), [] (const juce::String& counted) { std::cout << "idle: " << counted << std::endl; },
                               [this] (const juce::StringArray& failures) {
                                   idleWakes.reset();
                                   idleFailures = failures;
                                   startTimer (tickMs);
                               });
                       },
                       {}, [this] { return idleFailures.has_value() && idleWakes == nullptr; },
                       [this] { return idleFailures->joinIntoString ("; ").toStdString(); } });

    // ---- quit --------------------------------------------------------------------------------
    // the program ends here; the verdict is given as it ends
    steps.push_back ({ "quit from the menu",
                       [this, m] {
                           // The outcome below is always false, so this step never finishes
                           // normally: a program that ends leaves it started, which is what
                           // passed() looks for. A program that goes on running reaches the time
                           // limit, and the step is then counted as failed.
                           m()->menuItemChosen (CommandMenu::quit);
                           quitWake.keepLoopTurningIfQuitting();
                       },
                       {}, [] { return false; }, nullptr });
}
