/*
 * Shows the preset library as a sortable table and turns clicks, buttons and drops into work on
 * its files. The rows on show are a copy: the library reports a reload through onRowsChanged, and
 * takeLibraryRows then replaces the copy and lays the panel out again. A row finds its file by its
 * place in that copy, so a row number holds good until the next sort or reload. Selecting a row
 * loads its file into the shared record and then calls onPresetSelected. Delete, archive and
 * rename change files under the library's lock. Drops are recorded here and passed on through
 * callbacks.
 */
#include "presets/QZ_localPreset.h"

#include "look/ClosedLikeItsButton.h"
#include "look/DialogWindows.h"
#include "look/FileChooserWindow.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_theme.h"
#include "presets/DropPastBox.h"
#include "presets/LibraryRowActions.h"
#include "presets/LibraryRowOrder.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetListRules.h"
#include "presets/QZ_exportPreset.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace
{
    // Used twice: the table draws its rows at this height, and resized() multiplies it by the
    // number of rows to size the table. The two must agree, or the last rows are cut off or
    // followed by a gap.
    constexpr int rowHeight = 28;
    // the line under the table that says what the library could not do
    constexpr float problemFontHeight = 14.0f;
    // Kept in full at the left and right of the text and by half above and below it, so
    // problemArea() adds one whole margin to the height of the lines.
    constexpr int problemMargin = 8;
    const juce::Colour problemColour (0xffffc46b);

    // The one font for both measuring and drawing the problem line; a different font in either
    // place would make the wrapped lines miss their width.
    juce::Font problemFont() { return makeFont (getFontForWeight (1), problemFontHeight); }

    // The text in lines no wider than width: broken after blanks and after
    // the slashes inside a path (not after the one that opens it), and a piece
    // wider than a line (a long folder name) between characters.
    juce::StringArray wrapped (const juce::String& text, const juce::Font& font, float width)
    {
        // First the text is cut where a line may break. "in /home/me x" gives "in ", "/home/", "me
        // " and "x": the opening slash stands alone in its piece when it is tested, so it does not
        // end it, nor does it after a quote or bracket.
        juce::StringArray pieces;
        juce::String piece;
        for (auto c : text)
        {
            piece += juce::String::charToString (c);
            if (c == ' ' || (c == '/' && piece.trimCharactersAtStart ("\"'(").length() > 1))
            {
                pieces.add (piece);
                piece.clear();
            }
        }
        if (piece.isNotEmpty())
            pieces.add (piece);

        juce::StringArray lines;
        juce::String line;
        // Measured without trailing blanks, so the blank that ends a piece cannot push a word that
        // just fits onto the next line.
        auto fits = [&] (const juce::String& t) { return font.getStringWidthFloat (t.trimEnd()) <= width; };
        for (auto p : pieces)
        {
            if (fits (line + p))
            {
                line += p;
                continue;
            }
            if (line.isNotEmpty())
                lines.add (line.trimEnd());
            // Cuts an overlong piece into full lines; what is left starts the next line. If five
            // characters fit, "abcdefghijkl" gives "abcde" and "fghij", and "kl" stays open for
            // the next piece. Each pass takes at least one character and a single character is
            // accepted as it is, so the loop ends even when the width is too small for one letter.
            while (! fits (p) && p.length() > 1)
            {
                int n = 1;
                while (n + 1 < p.length() && fits (p.substring (0, n + 1)))
                    ++n;
                lines.add (p.substring (0, n));
                p = p.substring (n);
            }
            line = p;
        }
        if (line.trimEnd().isNotEmpty())
            lines.add (line.trimEnd());
        return lines;
    }
    const juce::Colour selectedRowColour (0xffefe9db);
    const juce::Colour rowColour (0xff121212);

    std::filesystem::path toPath (const juce::File& f)
    {
        return std::filesystem::path (f.getFullPathName().toStdString());
    }

    // An empty path becomes the invalid File, which callers such as deleteOrArchiveRow compare
    // against to recognise a row that does not exist.
    juce::File toFile (const std::filesystem::path& p)
    {
        return p.empty() ? juce::File() : juce::File (juce::String::fromUTF8 (p.c_str()));
    }

    juce::String text (const std::string& s)
    {
        return juce::String::fromUTF8 (s.c_str(), (int) s.size());
    }

    // a reload's own selection reports load nothing, and end with it
    struct ScopedFlag
    {
        // Puts back the value it found rather than false, so a guard inside another one does not
        // lower the outer one's flag early.
        explicit ScopedFlag (bool& f) : flag (f), old (f) { flag = true; }
        ~ScopedFlag() { flag = old; }
        bool& flag;
        bool old;
    };

    // Fills in the empty functions and leaves those the caller set, so the rest of the class can
    // call each seam without testing it first.
    QZ_localPreset::Seams withDefaults (QZ_localPreset::Seams s)
    {
        if (! s.messageBox)
            s.messageBox = [] (const juce::String& title, const juce::String& message) {
                DialogWindows::messageBox (title, message);
            };
        if (! s.runDeleteQuestion)
            s.runDeleteQuestion = [] (juce::AlertWindow& alert) { return DialogWindows::runModal (alert); };
        if (! s.runOverwriteQuestion)
            s.runOverwriteQuestion = [] (juce::AlertWindow& alert) { return DialogWindows::runModal (alert); };
        if (! s.chooseFiles)
            s.chooseFiles = [] (juce::FileChooser&) {
                juce::StringArray paths;
                for (const auto& f : FileChooserWindow::open (QZ_localPreset::chooserTitle, "*.json", true))
                    paths.add (f.getFullPathName());
                return paths;
            };
        if (! s.openFolder)
            s.openFolder = [] (const juce::File& folder) { return folder.startAsProcess(); };
        return s;
    }
}

QZ_localPreset::QZ_localPreset (juce::ValueTree sharedTree, Parameters_t& record, PresetLibrary& presetLibrary, Seams seamsToUse)
    : panelTheme (std::make_unique<QZ_theme> (5)),
      tableTheme (std::make_unique<QZ_theme> (8)),
      dialogTheme (std::make_unique<QZ_theme> (8)),
      params (record),
      tree (sharedTree),
      fileChooser (std::make_unique<juce::FileChooser> (chooserTitle, juce::File(), "*.json")),
      library (presetLibrary),
      seams (withDefaults (std::move (seamsToUse)))
{
    // Calls the tree's listeners for this property although its value has not changed.
    tree.sendPropertyChangeMessage ("visibleDSP");

    table.setModel (this);
    table.setLookAndFeel (tableTheme.get());
    table.setRowHeight (rowHeight);
    table.updateContent();
    table.setVisible (true);
    // Holds the whole table at its full height; the viewport scrolls this component, not the table
    // its own rows.
    content = std::make_unique<juce::Component>();
    content->addAndMakeVisible (table);

    auto& header = table.getHeader();
    // The column ids 1 to 5 are the numbers that paintCell, refreshComponentForCell and
    // sortOrderChanged receive, so a changed id has to be changed there too. The widths given here
    // are replaced in resized().
    header.addColumn ("No.", 1, 100, 30, -1);
    header.addColumn ("Title", 2, 100, 30, -1);
    header.addColumn ("Author", 3, 100, 30, -1);
    header.addColumn ("", 4, 100, 30, -1);
    header.addColumn ("", 5, 100, 30, -1);

    struct ButtonSpec { juce::TextButton* button; const char* text; const char* id; const char* tip; };
    for (const auto& b : { ButtonSpec { &addButton, "Add", "ID_IMPORT", "Import presets from your folder" },
                           ButtonSpec { &reloadButton, "Reload", "ID_REFRESH", "Reload imported presets folder" },
                           ButtonSpec { &hideButton, "", "ID_CLOSE", "Hide external preset" },
                           ButtonSpec { &folderButton, "", "ID_FOLDER", "Open external preset folder" } })
    {
        b.button->setButtonText (b.text);
        b.button->setComponentID (b.id);
        b.button->setTooltip (b.tip);
        b.button->addListener (this);
        b.button->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*b.button);
    }
    // JUCE uses this colour id for a button whose toggle state is on, which the loop above has
    // set.
    hideButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd0223f));

    editForm = std::make_unique<QZ_exportPreset> (false, true);
    editForm->setLookAndFeel (dialogTheme.get());
    editForm->spareCallback = [] {};
    editForm->onAction = [this] { modifyAction(); };
    editForm->onCancel = [this] { cancelAction(); };

    viewport = std::make_unique<juce::Viewport> ("");
    addAndMakeVisible (*viewport);
    // False leaves the ownership of content with its unique_ptr; with true the viewport would
    // delete it as well.
    viewport->setViewedComponent (content.get(), false);

    setLookAndFeel (panelTheme.get());

    // every reload of the library's rows, whoever asked for it, shows here
    library.onRowsChanged = [this] { takeLibraryRows(); };
    // Read once by hand, because the callback below reports later changes and not what the library
    // already knows. The rows are not fetched here: the table stays empty until the library next
    // reports them.
    problemLine = library.problemLine();
    library.onProblemsChanged = [this] {
        problemLine = library.problemLine();
        resized();
        repaint();
    };
}

QZ_localPreset::~QZ_localPreset()
{
    // Both callbacks capture this and the library lives on after the panel, so they go before
    // anything they touch is taken apart.
    library.onRowsChanged = nullptr;
    library.onProblemsChanged = nullptr;
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
    // The table is a child of content, not of the panel, so the loop above does not reach it. The
    // same holds for the edit form. JUCE expects a look-and-feel to be let go by its components
    // before it is destroyed.
    table.setLookAndFeel (nullptr);
    editForm->setLookAndFeel (nullptr);
    if (editPopup != nullptr)
    {
        editPopup->removeCustomComponent (0);
        editPopup->setLookAndFeel (nullptr);
    }
    table.setModel (nullptr);
    viewport->setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
    // The popup is ended by hand because members are destroyed in reverse order: editForm would
    // otherwise go first, while the popup still refers to its cancel button.
    editPopup.reset();
}

//==============================================================================
void QZ_localPreset::syncPresetList (int refreshRows)
{
    // With 1 the new rows do not come back from this call but through library.onRowsChanged, which
    // runs takeLibraryRows.
    library.syncPresetList (refreshRows);
}

void QZ_localPreset::takeLibraryRows()
{
    // The flag must be up before updateContent: when the list has become shorter, JUCE drops a
    // selection past the end and reports it through selectedRowsChanged. The new copy also
    // replaces any order the user sorted the table into, and resized() follows because the table's
    // height depends on the number of rows.
    const ScopedFlag quiet (skipNextSelection);
    rows = library.getRows();
    table.updateContent();
    table.repaint();
    resized();
}

juce::File QZ_localPreset::getPresetFileForRow (int row) const
{
    // Looks the row up in the panel's own, possibly sorted, copy. Code that waits for the user
    // must therefore keep the File and not the row number, as openEditPopup does with editFile.
    return toFile (LibrarySync::fileForRow (toPath (library.folder()), rows, row));
}

//==============================================================================
int QZ_localPreset::getNumRows()
{
    return (int) rows.size();
}

void QZ_localPreset::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll (selected ? selectedRowColour : rowColour);
}

void QZ_localPreset::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    if (row < 0 || (size_t) row >= rows.size())
        return;
    const auto& r = rows[(size_t) row];
    juce::String cell;
    if (column == 1)
        cell = juce::String (r.number);
    else if (column == 2)
        cell = text (r.title);
    else if (column == 3)
        cell = text (r.author);

    g.setFont (makeFont (getFontForWeight (1), 18.0f));
    // The text takes the other colour of the pair that paintRowBackground fills with, so it stands
    // out whether or not the row is selected.
    g.setColour (selected ? rowColour : selectedRowColour);
    g.drawText (cell, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::Component* QZ_localPreset::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    // Columns 1 to 3 are drawn by paintCell. They never get a component, so returning null here
    // leaves no existing one to be deleted.
    if (column != 4 && column != 5)
        return nullptr;
    if (existing != nullptr)
        return existing;

    auto* button = new juce::TextButton();
    // The row number travels in the id, for example "DELETE_12" for row 12, and buttonClicked
    // reads it back from there. The table takes ownership of the button and hands it in again as
    // existing.
    button->setComponentID ((column == 4 ? "EDIT_" : "DELETE_") + juce::String (row));
    button->addListener (this);
    button->setTooltip (column == 4 ? "Edit preset title or author" : "Delete preset");
    if (column == 5)
        button->setLookAndFeel (tableTheme.get());
    return button;
}

void QZ_localPreset::sortOrderChanged (int column, bool forwards)
{
    // Reorders the panel's copy and not the library's rows; a false result leaves the table as it
    // stands.
    if (! LibraryRowOrder::sortRows (rows, column, forwards))
        return;
    table.updateContent();
    table.repaint();
}

void QZ_localPreset::selectedRowsChanged (int row)
{
    if (skipNextSelection)
        return;

    // The index is brought up to date without touching the rows, so row still means the same entry
    // below. This also happens for row -1, when a selection is cleared; after that nothing is
    // loaded.
    syncPresetList (0);
    if (row == -1)
        return;

    // a press that selects a row is followed by its click on that row: what
    // the selection has told, the same press's click does not tell again
    const int press = pressUnderWay();
    const auto file = getPresetFileForRow (row);
    const auto result = LibraryRowActions::loadIntoRecord (toPath (file), params);
    // Taken straight after the load, since any later call may overwrite errno; the failure text is
    // built from it.
    const int error = errno;
    // Noted before the switch, whose failure cases return. A selection made with the keyboard
    // stores press -1, which cellClicked ignores.
    if (result != LibraryRowActions::Load::loaded)
        toldPress = { press, row };
    switch (result)
    {
        case LibraryRowActions::Load::missing:
            forgetVanishedRow();
            return;
        case LibraryRowActions::Load::unreadable:
        case LibraryRowActions::Load::tooLarge:
        case LibraryRowActions::Load::notPreset:
            // nothing is read from a file that holds no preset, and the user is told why
            seams.messageBox ("DA Ridora", text (LibraryRowActions::loadFailureText (result, toPath (file), error)));
            return;
        case LibraryRowActions::Load::loaded:
            break;
    }

    if (onPresetSelected)
        onPresetSelected();
}

void QZ_localPreset::cellClicked (int row, int, const juce::MouseEvent&)
{
    // the click of the press whose selection found the row's file unusable
    // does nothing more: the user was told once, and after a reload another
    // preset may stand in that place
    const auto told = std::exchange (toldPress, Press {});
    if (told.press >= 0 && told.press == pressUnderWay() && told.row == row)
        return;
    selectedRowsChanged (row);
}

int QZ_localPreset::pressUnderWay()
{
    auto& desktop = juce::Desktop::getInstance();
    // The counter keeps its value after the button is released, so it names a press only while a
    // button is down.
    return desktop.getMainMouseSource().isDragging() ? desktop.getMouseButtonClickCounter() : -1;
}

void QZ_localPreset::forgetVanishedRow()
{
    // the record and the pedal stay as they were; the reloaded table keeps no
    // row selected that nobody clicked
    syncPresetList (1);
    {
        // The guard inside takeLibraryRows has ended by now, so clearing the selection needs one
        // of its own; without it the report of row -1 would synchronise the index a second time.
        const ScopedFlag quiet (skipNextSelection);
        table.deselectAllRows();
    }
    showRemovedMessage();
}

void QZ_localPreset::backgroundClicked (const juce::MouseEvent&)
{
    // Runs unguarded: if a row was selected, selectedRowsChanged gets -1, synchronises the index
    // and loads nothing.
    table.deselectAllRows();
}

void QZ_localPreset::showRemovedMessage()
{
    seams.messageBox ("DA Ridora", "A preset file might be removed externally.");
}

//==============================================================================
void QZ_localPreset::buttonClicked (juce::Button* button)
{
    const auto id = button->getComponentID();
    std::cerr << id << std::endl;

    // Row buttons are created by the table and have no member to compare with, so they are known
    // by the prefix of their id: "DELETE_" is 7 characters and "EDIT_" is 5, and the rest is the
    // row. The four panel buttons are compared by address.
    if (id.startsWith ("DELETE_"))
        deleteOrArchiveRow (std::atoi (id.substring (7).toRawUTF8()));
    else if (id.startsWith ("EDIT_"))
        openEditPopup (std::atoi (id.substring (5).toRawUTF8()));
    else if (button == &addButton)
        addPresetFiles();
    else if (button == &reloadButton)
        reloadRows();
    else if (button == &hideButton)
        hidePanel();
    else if (button == &folderButton)
        openPresetFolder();
}

void QZ_localPreset::deleteOrArchiveRow (int row)
{
    // the row the user clicked, as the table shows it now; no reload before
    // the question: it would bring back index order (where n can be another
    // preset) and could rename the very file meant
    const auto file = getPresetFileForRow (row);
    // A row outside the table gives the invalid File; stopping here keeps the question from being
    // asked about nothing.
    if (file == juce::File())
        return;

    // Made before the question, so it exists even if the user then chooses Delete. Its result is
    // not tested: if the folder could not be made, the archive step reports the failure.
    const auto archived = library.folder().getChildFile ("archived");
    archived.createDirectory();

    juce::AlertWindow alert ("External Preset", text (LibraryRowActions::deleteQuestion (toPath (file))),
                             juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (dialogTheme.get());
    alert.addButton ("Delete", 1);
    alert.addButton ("Archive", 0);
    // on the main window, not on the row's corner of it
    alert.setSize (std::max (350, alert.getWidth()), std::max (200, alert.getHeight()));
    DialogWindows::centre (alert, getTopLevelComponent());
    // Returns after the user has answered, which is why the alert can live on the stack. Any
    // answer but 1 takes the archive branch below.
    const int result = seams.runDeleteQuestion (alert);
    alert.setLookAndFeel (nullptr);

    juce::String failure;
    {
        // Held for the file operation alone: not while the question waits for an answer, and
        // released at the end of this block before the message box and the reload.
        const auto held = library.lock().hold();
        if (result == 1)
        {
            // errno is saved before file.exists(), which may change it. A file that is gone
            // although the call failed needs no message, since it is no longer in the library
            // folder either way.
            if (! LibraryRowActions::deleteFile (toPath (file), std::cerr))
                if (const int error = errno; file.exists())
                    failure = text (LibraryRowActions::deleteFailureText (toPath (file), error));
        }
        else if (LibraryRowActions::archive (toPath (file), toPath (archived)).empty())
        {
            if (const int error = errno; file.exists())
                failure = text (LibraryRowActions::archiveFailureText (toPath (file), toPath (archived), error));
        }
    }
    if (failure.isNotEmpty())
        seams.messageBox ("DA Ridora", failure);

    // Done after a failure too, so the table shows what the folder really holds.
    syncPresetList (1);
    resized();
}

void QZ_localPreset::openEditPopup (int row)
{
    editRow = row;
    const auto file = getPresetFileForRow (row);
    if (! LibraryRowActions::isUsableFile (toPath (file)))
    {
        showRemovedMessage();
        return;
    }
    editFile = file;
    const auto author = text (LibraryRowActions::authorOf (toPath (file)));

    if (editPopup != nullptr)
    {
        // The form is used again for each edit, so it is taken out of the old popup before that
        // one is destroyed.
        editPopup->removeCustomComponent (0);
        editPopup->setLookAndFeel (nullptr);
        editPopup.reset();
    }
    // Escape and the window's close end it as its "Cancel" does
    editPopup = ClosedLikeItsButton::clicking ("Modify External Preset", *editForm->cancelButton);
    editPopup->setLookAndFeel (dialogTheme.get());

    editForm->validateExportTitle (text (LibraryRowActions::titleOfName (toPath (file))));
    editForm->authorField->setText (author, juce::dontSendNotification);

    // The popup borrows the form and does not own it. The user's choice comes back through the
    // form's onAction and onCancel, set in the constructor, and not from the modal call below.
    editPopup->addCustomComponent (editForm.get());
    editForm->exportMode = false;
    editForm->modifyMode = true;
    DialogWindows::enterModal (*editPopup);
}

void QZ_localPreset::modifyAction()
{
    const auto title = editForm->titleField->getText().toStdString();
    const auto author = editForm->authorField->getText().toStdString();
    LibraryRowActions::Modified result;
    {
        // The lock covers the rename and nothing else; the message boxes and the reload come after
        // this block. The file is the one noted when the popup opened, so sorting the table
        // meanwhile cannot redirect the edit.
        const auto held = library.lock().hold();
        result = LibraryRowActions::modify (toPath (editFile), title, author);
    }

    // The popup is left open in this case as well; cancelAction is reached from here only after a
    // successful change.
    if (result.kind == LibraryRowActions::Modified::missing)
    {
        showRemovedMessage();
        return;
    }
    if (result.kind != LibraryRowActions::Modified::renamed)
    {
        // nothing changed: the popup stays for another try or Cancel
        seams.messageBox ("DA Ridora", text (LibraryRowActions::modifyFailureText (result)));
        return;
    }

    syncPresetList (1);
    cancelAction();
    editRow = -1;
}

void QZ_localPreset::cancelAction()
{
    // Lets the method be called when no popup is open. The form is detached before the popup is
    // destroyed, so this can run from one of the form's own callbacks without destroying the form
    // under it.
    if (editPopup == nullptr)
        return;
    editPopup->exitModalState (0);
    editPopup->setVisible (false);
    editPopup->removeCustomComponent (0);
    editPopup->setLookAndFeel (nullptr);
    editPopup.reset();
}

void QZ_localPreset::addPresetFiles()
{
    const auto paths = seams.chooseFiles (*fileChooser);
    if (paths.isEmpty())
        return;
    // The library does the copying and calls mayReplace back with its question. The table is not
    // refilled here: new rows arrive through onRowsChanged.
    library.copyDroppedFiles (paths, false, [this] (const juce::String& question) { return mayReplace (question); });
    resized();
}

bool QZ_localPreset::mayReplace (const juce::String& question)
{
    // as the export asks before it replaces a file
    juce::AlertWindow alert ("DA Ridora", question, juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (dialogTheme.get());
    alert.addButton ("OK", 1);
    alert.addButton ("Cancel", 0);
    DialogWindows::centre (alert, getTopLevelComponent());
    const int answer = seams.runOverwriteQuestion (alert);
    alert.setLookAndFeel (nullptr);
    // Escape or any other result counts as no, so a file is replaced only after an explicit "OK".
    return answer == 1;
}

void QZ_localPreset::reloadRows()
{
    // Brings the rows back in index order, so a sort chosen in the header is lost.
    syncPresetList (1);
    repaint();
    resized();
}

void QZ_localPreset::hidePanel()
{
    // Clearing the selection first means that choosing the same row when the panel is shown again
    // counts as a new selection.
    table.deselectAllRows();
    if (onToggleExternalPanel)
        onToggleExternalPanel();
}

void QZ_localPreset::openPresetFolder()
{
    const auto folder = library.folder();
    if (folder.isDirectory())
        seams.openFolder (folder);
}

//==============================================================================
bool QZ_localPreset::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void QZ_localPreset::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void QZ_localPreset::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void QZ_localPreset::itemDropped (const SourceDetails& details)
{
    const auto id = details.sourceComponent != nullptr ? details.sourceComponent->getComponentID() : juce::String();
    std::cerr << "Dropped button ID: " << id << std::endl;
    // Set before onItemDropped, which gets no arguments and has to find the preset here. The id
    // "12" gives 12; an empty id, "a3" or a source that no longer exists gives -1.
    droppedPreset = id.isNotEmpty() && id.containsOnly ("0123456789") ? id.getIntValue() : -1;
    if (onItemDropped)
        onItemDropped();
    // A drop ends the drag without a separate exit call, so the overlay has to be switched off
    // here; filesDropped does the same.
    dragHover = false;
    repaint();
    resized();
}

bool QZ_localPreset::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void QZ_localPreset::fileDragEnter (const juce::StringArray&, int, int)
{
    dropPastBox.dragEntered();
    dragHover = true;
    repaint();
}

void QZ_localPreset::inputAttemptWhenModal()
{
    // a click or key meant for the box: no drag is under way any more
    dropPastBox.dragEnded();
    dragHover = false;
    repaint();
}

void QZ_localPreset::fileDragExit (const juce::StringArray&)
{
    dropPastBox.dragEnded();
    dragHover = false;
    repaint();
}

void QZ_localPreset::filesDropped (const juce::StringArray& files, int, int)
{
    dropPastBox.dragEnded();
    // Three lists with different contents: of three dropped paths with two presets,
    // lastDroppedFiles keeps all three as given, droppedFiles the two as full paths, and valid the
    // two as given for the summary, which also gets the total of 3. An absolute path passes
    // through getChildFile unchanged. All are filled before onFilesDropped, which takes no
    // arguments.
    lastDroppedFiles = files;
    droppedFiles.clear();
    juce::StringArray valid;
    for (const auto& path : files)
        if (PresetListRules::isPresetFilePath (path))
        {
            droppedFiles.add (juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());
            valid.add (path);
        }
    lastDropMessage = PresetListRules::dropSummary (valid, files.size());
    std::cerr << lastDropMessage << std::endl;

    dragHover = false;
    if (onFilesDropped)
        onFilesDropped();
    repaint();
    resized();
}

//==============================================================================
void QZ_localPreset::paint (juce::Graphics& g)
{
    const auto text5 = juce::Colour (0xff58454e);
    g.setColour (text5.withMultipliedLightness (0.4f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    if (problemLine.isNotEmpty())
    {
        // Leaves the same text width that problemArea() measured with: a panel 300 wide gives 284
        // in both places. With different widths the lines could break differently and no longer
        // match the reserved height.
        const auto area = problemArea().reduced (problemMargin, problemMargin / 2);
        const auto font = problemFont();
        g.setColour (problemColour);
        g.setFont (font);
        const auto lines = problemLines (area.getWidth());
        const int lineHeight = (int) std::ceil (font.getHeight());
        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], area.getX(), area.getY() + i * lineHeight, area.getWidth(), lineHeight,
                        juce::Justification::centredLeft, false);
    }

    // an empty table says so only when the folder could be read
    if (rows.empty() && library.problems().listingFailure.empty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (makeFont (getFontForWeight (1), 18.0f));
        g.drawFittedText ("External preset folder empty.\nPress Add, drag from internal preset\non the right, or drag from a file.",
                          20, 20, std::max (0, getWidth() - 40), std::max (0, getHeight() - 40), juce::Justification::centred, 3);
    }
}

void QZ_localPreset::paintOverChildren (juce::Graphics& g)
{
    // Called after the children are painted, so the overlay covers the table and buttons too.
    if (! dragHover)
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xcc1e1e1e));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    const juce::String message ("Drop preset(s) here");
    const auto font = makeFont (getFontForWeight (1), 18.0f);
    const float tw = std::ceil (font.getStringWidthFloat (message));
    const float fh = font.getHeight();
    juce::Path outline;
    // The frame is the text's size plus 20 on each side and 15 above and below, centred. With w
    // 300 and tw 160 it starts at 50 and is 200 wide.
    outline.addRoundedRectangle ((w - tw) / 2.0f - 20.0f, (h - fh) / 2.0f - 15.0f, tw + 40.0f, fh + 30.0f, 12.0f);
    juce::Path dashed;
    const float dashes[] = { 6.0f, 4.0f };
    // Dashes of 6 with gaps of 4; the last argument is the number of entries in the array. The
    // result is the outline of the dashes as a shape, so it is filled and not stroked.
    juce::PathStrokeType (2.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colours::white);
    g.fillPath (dashed);
    g.setFont (font);
    g.drawText (message, getLocalBounds(), juce::Justification::centred, true);
}

juce::Rectangle<int> QZ_localPreset::problemArea() const
{
    if (problemLine.isEmpty())
        return {};
    // as high as the text takes at the panel's width, at most half the panel
    const auto font = problemFont();
    const auto lines = problemLines (getWidth() - 2 * problemMargin);
    const int height = std::min (getHeight() / 2, lines.size() * (int) std::ceil (font.getHeight()) + problemMargin);
    return { 0, getHeight() - height, getWidth(), height };
}

juce::StringArray QZ_localPreset::problemLines (int width) const
{
    // The width is kept at 1 or more, because the panel may be narrower than its margins before it
    // has been laid out.
    return wrapped (problemLine, problemFont(), (float) std::max (1, width));
}

void QZ_localPreset::resized()
{
    const auto w = (float) getWidth();
    // The problem line takes its space from the bottom first. The button bar gets up to 38 of what
    // remains and the viewport the rest, so h - t cannot become negative.
    const auto h = (float) (getHeight() - problemArea().getHeight());
    const float t = std::min (h, 38.0f);
    const juce::Rectangle<float> body (0.0f, t, w, h - t);
    viewport->setBounds (body.toNearestInt());

    // The table is made as tall as its header and all rows together, ten rows taking 280 plus the
    // header, so that the viewport around it does the scrolling. This is why resized() must run
    // whenever the number of rows changes.
    const int c = rowHeight * (int) rows.size() + (table.getHeader().isVisible() ? table.getHeaderHeight() : 0);
    content->setBounds (0, 0, (int) body.getWidth(), c);
    table.setBounds (0, 0, content->getWidth(), c);

    // Title and author take shares of the width less 20: a body 420 wide gives u = 400, so 160 for
    // the title and 120 for the author. The lower bound keeps the shares from going negative in a
    // very narrow panel.
    const float u = std::max (0.0f, std::round (body.getWidth()) - 20.0f);
    auto& header = table.getHeader();
    header.setColumnWidth (1, (int) (u * 0.05f));
    header.setColumnWidth (2, (int) (u * 0.4f));
    header.setColumnWidth (3, (int) (u * 0.3f));
    header.setColumnWidth (4, 28);
    header.setColumnWidth (5, 28);

    juce::FlexBox bar;
    bar.flexWrap = juce::FlexBox::Wrap::noWrap;
    bar.alignItems = juce::FlexBox::AlignItems::center;
    bar.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    // For w = 300 the bar is 290 wide. Add and Reload take (300 - 88) / 2 = 106 each and the two
    // icon buttons 24 each, 260 together, so spaceBetween spreads the remaining 30 as three gaps
    // of 10.
    for (auto* b : { &addButton, &reloadButton })
        bar.items.add (juce::FlexItem (*b).withMinWidth ((w - 88.0f) / 2.0f).withMinHeight (24.0f).withFlex (0.0f, 1.0f));
    for (auto* b : { &folderButton, &hideButton })
        bar.items.add (juce::FlexItem (*b).withMinWidth (24.0f).withMinHeight (24.0f).withFlex (0.0f, 1.0f));
    bar.performLayout (juce::Rectangle<float> (5.0f, 5.0f, std::max (0.0f, w - 10.0f), std::max (0.0f, t - 10.0f)));

    // The form is not a child of the panel; this gives it the size it has when openEditPopup puts
    // it into the popup.
    editForm->setBounds (0, 0, 300, 200);
}
