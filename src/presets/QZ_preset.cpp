/*
 * Shows the preset list and keeps it in step with presetId in a shared ValueTree. A row click just
 * writes presetId; the tree's change callback then moves the highlight, lines up the location
 * boxes and asks the owner, through a std::function, to load or reload. Typed titles go into the
 * shared record, while the indices for saving, copying and swapping are only recorded here for
 * others to act on. The operation box decides which location boxes resized() lays out. A row's
 * place in the two vectors, its component ID and its presetId value are the same number.
 */
#include "presets/QZ_preset.h"

#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_button.h"
#include "look/QZ_theme.h"
#include "presets/PresetListRules.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace
{
    constexpr int numPresets = PresetListRules::numPresets;
    constexpr int rowHeight = PresetListRules::rowHeight;
    const juce::Identifier presetIdName (SharedParamsTree::presetId);
}

void QZ_dragButton::mouseDown (const juce::MouseEvent& e)
{
    // A press counts as a click until mouseDrag() hands the row to a drag container, so the flag
    // must start false for each new press.
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void QZ_dragButton::mouseDrag (const juce::MouseEvent& e)
{
    // a hand that shakes a little while clicking still clicks
    if (! e.mouseWasDraggedSinceMouseDown())
        return;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        dragged = true;
        // The component ID, the row's preset index as text, is the drag description a drop target
        // receives. The empty image makes JUCE draw a snapshot of the button.
        container->startDragging (getComponentID(), this, juce::ScaledImage(), false);
    }
}

void QZ_dragButton::mouseUp (const juce::MouseEvent& e)
{
    // the release that ends a drag selects nothing: the button lets go without its click
    if (std::exchange (dragged, false))
        setState (juce::Button::buttonNormal);
    // Button::mouseUp clicks only if the button still counts as down, so the normal state set
    // above stops the click. The base call runs on both paths to finish its own mouse handling.
    juce::TextButton::mouseUp (e);
}

//==============================================================================
QZ_preset::QZ_preset (juce::ValueTree sharedTree, Parameters_t& recordToEdit)
    : tree (sharedTree), record (recordToEdit)
{
    theme = std::make_unique<QZ_theme> (7);
    setLookAndFeel (theme.get());
    setWantsKeyboardFocus (true);

    tree.addListener (this);

    listContent = std::make_unique<juce::Component>();
    for (int k = 0; k < numPresets; ++k)
    {
        const auto name = PresetListRules::rowName (k);
        auto button = std::make_unique<QZ_dragButton> (name);
        // buttonClicked() parses this ID back into a preset index, and a drag carries it too, so
        // it must stay the plain number.
        button->setComponentID (juce::String (k));
        button->setTooltip ("PC." + juce::String (k));
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        // The highlight follows presetId alone: valueTreePropertyChanged() sets the toggle state,
        // so a click must not flip it first.
        button->setClickingTogglesState (false);
        button->addListener (this);

        auto title = std::make_unique<juce::Label> (name, "Untitled");
        title->setComponentID (juce::String (k));
        title->setFont (makeFont (getFontForWeight (1), 18.0f));
        // One click opens the editor, and the last false keeps the typed text when focus is lost,
        // so clicking elsewhere commits the title.
        title->setEditable (true, false, false);
        title->addListener (this);

        listContent->addAndMakeVisible (*button);
        listContent->addAndMakeVisible (*title);
        presetButtons.push_back (std::move (button));
        presetTitles.push_back (std::move (title));
    }

    operationBox = std::make_unique<juce::ComboBox>();
    operationBox->setTooltip ("Select action");
    writeLocationBox = std::make_unique<juce::ComboBox>();
    writeLocationBox->setTooltip ("Select write location");
    sourceBox = std::make_unique<juce::ComboBox>();
    sourceBox->setTooltip ("Source");
    destinationBox = std::make_unique<juce::ComboBox>();
    destinationBox->setTooltip ("Destination");

    operationBox->addItem ("Save to", 1);
    operationBox->addItem ("Copy", 2);
    operationBox->addItem ("Swap", 3);
    // The asynchronous notice arrives after the constructor, when onChange and the listener
    // attached below are in place; operationChanged() then writes the first confirm caption.
    operationBox->setSelectedItemIndex (0, juce::sendNotificationAsync);
    operationBox->onChange = [this] { operationChanged(); };
    for (auto* box : { writeLocationBox.get(), sourceBox.get(), destinationBox.get() })
        fillLocations (*box);
    for (auto* box : { operationBox.get(), writeLocationBox.get(), sourceBox.get(), destinationBox.get() })
    {
        box->setJustificationType (juce::Justification::centred);
        box->addListener (this);
    }

    focusSinkButton = std::make_unique<juce::TextButton> ("Write");
    confirmButton = std::make_unique<QZ_button> ("Write");
    confirmButton->setComponentID ("confirmButton");
    externalButton = std::make_unique<QZ_button> ("External");
    externalButton->setComponentID ("import_Button");
    externalButton->setTooltip ("Show/hide external preset");
    externalButton->onClick = [this] { if (onToggleExternalPanel) onToggleExternalPanel(); };
    exportButton = std::make_unique<QZ_button> ("Export");
    exportButton->setComponentID ("export_Button");
    exportButton->setTooltip ("Export preset(s)");
    exportButton->onClick = [this] { if (onExport) onExport(); };

    bubble = std::make_unique<juce::BubbleMessageComponent>();
    bubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xfffecb00));
    bubbleText = std::make_unique<juce::AttributedString>();
    bubbleText->setColour (juce::Colour (0xff2c2c2c));
    bubbleText->setFont (makeFont (getFontForWeight (1), 18.0f));

    for (auto* box : { operationBox.get(), writeLocationBox.get(), sourceBox.get(), destinationBox.get() })
        addAndMakeVisible (*box);
    sourceBox->setVisible (false);
    destinationBox->setVisible (false);
    for (juce::Component* c : { (juce::Component*) focusSinkButton.get(), (juce::Component*) confirmButton.get(),
                                (juce::Component*) externalButton.get(), (juce::Component*) exportButton.get(),
                                (juce::Component*) bubble.get() })
        addAndMakeVisible (*c);

    // Selects the starting row by running valueTreePropertyChanged() at once. The buttons and
    // boxes it touches must exist by now; the owner's callbacks are still empty, so this object
    // starts no load.
    tree.sendPropertyChangeMessage (presetIdName);

    listViewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*listViewport);
    listViewport->setViewedComponent (listContent.get(), false);
}

QZ_preset::~QZ_preset()
{
    tree.removeListener (this);
    for (auto* c : listContent->getChildren())
        c->setLookAndFeel (nullptr);
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
    listViewport->setViewedComponent (nullptr, false);
    // theme is a member and dies before the Component base, so the base must let go of it here.
    setLookAndFeel (nullptr);
}

// Adds one submenu per group of three presets. The submenu entries have no ID of their own, so the
// ComboBox's item index runs straight through the patches and equals the preset index.
void QZ_preset::fillLocations (juce::ComboBox& box)
{
    auto* root = box.getRootMenu();
    for (int bank = 1; bank <= numPresets / 3; ++bank)
    {
        juce::PopupMenu patches;
        for (int patch = 0; patch < 3; ++patch)
        {
            // IDs start at 1 because a ComboBox reserves 0 for no selection: bank 2, patch 1 gives
            // index 4 and ID 5.
            const int index = (bank - 1) * 3 + patch;
            patches.addItem (index + 1, PresetListRules::rowName (index));
        }
        root->addSubMenu ("Preset " + juce::String (bank), patches);
        if (bank == 8 || bank == 16 || bank == 24)
            root->addColumnBreak();
    }
}

//==============================================================================
void QZ_preset::paint (juce::Graphics&) {}

void QZ_preset::paintOverChildren (juce::Graphics& g)
{
    if (! fileDragHover)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xcc1e1e1e));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    const juce::String text ("Drop presets here (*.json)");
    const auto font = makeFont (getFontForWeight (1), 18.0f);
    const float tw = std::ceil (font.getStringWidthFloat (text));
    const float fh = font.getHeight();

    juce::Path outline;
    outline.addRoundedRectangle ((w - tw) / 2.0f - 20.0f, (h - fh) / 2.0f - 15.0f, tw + 40.0f, fh + 30.0f, 12.0f);
    juce::Path dashed;
    const float dashes[] = { 6.0f, 4.0f };
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colours::white);
    g.fillPath (dashed);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

bool QZ_preset::keyPressed (const juce::KeyPress&)
{
    return true;
}

bool QZ_preset::showsSaveTo() const
{
    return operationBox->getSelectedItemIndex() == 0;
}

void QZ_preset::resized()
{
    const auto w = (float) getWidth();
    const bool saveTo = showsSaveTo();

    juce::FlexBox topRow;
    topRow.alignItems = juce::FlexBox::AlignItems::center;
    topRow.justifyContent = juce::FlexBox::JustifyContent::center;
    topRow.items.add (juce::FlexItem (*externalButton).withMinWidth (w / 2.0f - 24.0f).withMinHeight (24.0f)
                          .withMargin ({ 0, 12, 0, 0 }));
    topRow.items.add (juce::FlexItem (*exportButton).withMinWidth (w / 2.0f - 24.0f).withMinHeight (24.0f)
                          .withMargin ({ 0, 0, 0, 12 }));

    juce::FlexBox bottom;
    bottom.flexDirection = juce::FlexBox::Direction::column;
    bottom.alignItems = juce::FlexBox::AlignItems::center;
    bottom.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    bottom.items.add (juce::FlexItem (*operationBox).withMinWidth (w - 10.0f).withMinHeight (28.0f).withMargin ({ 0, 0, 10, 0 }));
    // For copy and swap an empty item of the same size holds the place, so the operation box and
    // the confirm button do not move.
    if (saveTo)
        bottom.items.add (juce::FlexItem (*writeLocationBox).withMinWidth (w - 10.0f).withMinHeight (28.0f).withMargin ({ 0, 0, 10, 0 }));
    else
        bottom.items.add (juce::FlexItem().withMinWidth (w - 10.0f).withMinHeight (28.0f).withMargin ({ 0, 0, 10, 0 }));
    bottom.items.add (juce::FlexItem (*confirmButton).withMinWidth (w - 10.0f).withMinHeight (28.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.items.add (juce::FlexItem (topRow).withMinHeight (28.0f).withMargin ({ 5, 0, 5, 0 }));
    column.items.add (juce::FlexItem (*listViewport).withFlex (1.0f).withMargin ({ 5, 5, 10, 5 }));
    // 104 is the three 28 pixel items plus the two 10 pixel gaps between them.
    column.items.add (juce::FlexItem (bottom).withMinHeight (104.0f).withMargin ({ 0, 5, 5, 5 }));
    column.performLayout (getLocalBounds().toFloat());

    writeLocationBox->setVisible (saveTo);
    sourceBox->setVisible (! saveTo);
    destinationBox->setVisible (! saveTo);
    // These two share the empty slot and are placed by hand, after performLayout() has positioned
    // operationBox. At width 300 each is 140 wide: source from 5 to 145, destination from 155 to
    // 295.
    if (! saveTo)
    {
        const int w2 = (getWidth() - 20) / 2;
        const int y = operationBox->getBottom() + 10;
        sourceBox->setBounds (5, y, w2, 28);
        destinationBox->setBounds (w2 + 15, y, w2, 28);
    }
    // Kept for labelTextChanged(), whose bubble points at the confirm button.
    confirmBounds = confirmButton->getBounds().toFloat();

    const int contentWidth = getWidth() - 20;
    listContent->setBounds (0, 0, contentWidth, numPresets * rowHeight);
    for (int k = 0; k < numPresets; ++k)
    {
        presetButtons[(size_t) k]->setBounds (0, rowHeight * k, 75, rowHeight);
        presetTitles[(size_t) k]->setBounds (75, rowHeight * k, contentWidth - 75, rowHeight);
    }
}

//==============================================================================
void QZ_preset::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != presetIdName)
        return;

    // Clears the row being left, its unsaved mark included. This runs even when presetId is sent
    // again unchanged, so a reload of the same row also takes the mark away.
    for (auto& button : presetButtons)
    {
        if (! button->getToggleState())
            continue;
        button->setToggleState (false, juce::dontSendNotification);
        showUnsavedMark (*button, false);
    }

    // A missing property counts as preset 0. An index out of range leaves no row lit and the boxes
    // as they were, yet the load callback below still runs.
    const int index = (int) tree.getProperty (presetIdName, 0);
    if (PresetListRules::isPresetIndex (index))
    {
        presetButtons[(size_t) index]->setToggleState (true, juce::dontSendNotification);
        for (auto* box : { writeLocationBox.get(), sourceBox.get(), destinationBox.get() })
            box->setSelectedItemIndex (index, juce::dontSendNotification);
        // The boxes were set without notification, so comboBoxChanged() does not run and the
        // indices must be set here.
        writeIndex = sourceIndex = destinationIndex = index;
    }

    // the flag is cleared before the call: a change the callback makes itself
    // is then a plain selection again
    const bool reload = reloadOnSelect;
    reloadOnSelect = false;
    if (reload)
    {
        if (onReloadPreset)
            onReloadPreset();
    }
    else if (onLoadCurrentPreset)
        onLoadCurrentPreset();
}

void QZ_preset::buttonClicked (juce::Button* button)
{
    // atoi() turns an ID without leading digits into 0, so this listener belongs only on buttons
    // whose ID is a preset index.
    const int index = std::atoi (button->getComponentID().toRawUTF8());
    // The tree calls valueTreePropertyChanged() before this returns. It reports only a changed
    // value, so clicking the row already selected does nothing.
    tree.setProperty (presetIdName, index, nullptr);
}

void QZ_preset::labelTextChanged (juce::Label* label)
{
    const auto title = PresetListRules::cleanTypedTitle (label->getText());
    PresetRecord::setTitle (record, title, 0x20);

    // Brings confirmBounds up to date before the bubble is aimed at it.
    resized();

    bubbleText->setText ("Confirm your changes here.");
    // setColour() and setFont() cover the characters present at the time, so they have to follow
    // setText().
    bubbleText->setColour (juce::Colour (0xff2c2c2c));
    bubbleText->setFont (makeFont (getFontForWeight (1), 18.0f));
    bubble->showAt (confirmBounds.toNearestInt(), *bubbleText, 2000);

    if (focusSinkButton->isShowing())
        focusSinkButton->grabKeyboardFocus();
}

void QZ_preset::operationChanged()
{
    const int position = operationBox->getSelectedItemIndex();
    juce::String text;
    if (position == 0)
    {
        writeLocationBox->setVisible (true);
        sourceBox->setVisible (false);
        destinationBox->setVisible (false);
        text = "Confirm save";
        confirmButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2c));
        confirmButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffefbf7));
    }
    else if (position == 1 || position == 2)
    {
        writeLocationBox->setVisible (false);
        sourceBox->setVisible (true);
        destinationBox->setVisible (true);
        text = position == 1 ? "Confirm copy" : "Confirm swap";
    }

    if (text.isNotEmpty() && text != confirmButton->getButtonText())
    {
        confirmButton->setButtonText (text);
        confirmButton->repaint();
    }
}

void QZ_preset::comboBoxChanged (juce::ComboBox* box)
{
    const int position = box->getSelectedItemIndex();
    if (box == writeLocationBox.get())
        writeIndex = position;
    else if (box == sourceBox.get())
        sourceIndex = position;
    else if (box == destinationBox.get())
        destinationIndex = position;
    else if (box == operationBox.get())
    {
        // operationChanged() runs as well, through onChange; both set the box visibility from the
        // same index, but only resized() places the copy and swap boxes.
        repaint();
        resized();
    }
}

//==============================================================================
bool QZ_preset::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void QZ_preset::fileDragEnter (const juce::StringArray&, int, int)
{
    // The overlay raised here is taken down by a drag exit, a drop, or inputAttemptWhenModal().
    dropPastBox.dragEntered();
    fileDragHover = true;
    repaint();
}

void QZ_preset::inputAttemptWhenModal()
{
    // a click or key meant for the box: no drag is under way any more
    dropPastBox.dragEnded();
    fileDragHover = false;
    repaint();
}

void QZ_preset::fileDragExit (const juce::StringArray&)
{
    dropPastBox.dragEnded();
    fileDragHover = false;
    repaint();
}

void QZ_preset::filesDropped (const juce::StringArray& files, int, int)
{
    dropPastBox.dragEnded();
    // Keeps each dropped path, valid or not, and must be filled before onFilesDropped() so that
    // the owner can read it there. The valid list only feeds the summary line on stderr.
    droppedFiles = files;
    juce::StringArray valid;
    for (const auto& path : files)
        if (PresetListRules::isPresetFilePath (path))
            valid.add (path);
    std::cerr << PresetListRules::dropSummary (valid, files.size()) << std::endl;

    fileDragHover = false;
    if (onFilesDropped)
        onFilesDropped();
    resized();
    repaint();
}

//==============================================================================
void QZ_preset::refreshCurrentTitle()
{
    const int index = (int) tree.getProperty (presetIdName, 0);
    // No notification, or labelTextChanged() would write the title back into the record and show
    // the bubble.
    if (PresetListRules::isPresetIndex (index))
        presetTitles[(size_t) index]->setText (PresetRecord::titleText (record), juce::dontSendNotification);
    sourceBox->setSelectedItemIndex (sourceIndex, juce::dontSendNotification);
    destinationBox->setSelectedItemIndex (destinationIndex, juce::dontSendNotification);
}

void QZ_preset::scrollToPreset (int index)
{
    if (! PresetListRules::isPresetIndex (index) || presetButtons.size() <= (size_t) index)
        return;
    listViewport->setViewPosition (0, PresetListRules::scrollTopRow (index) * rowHeight);
}

void QZ_preset::markUnsaved (int index)
{
    if (PresetListRules::isPresetIndex (index))
        showUnsavedMark (*presetButtons[(size_t) index], true);
}

void QZ_preset::clearUnsavedMark (int index)
{
    if (PresetListRules::isPresetIndex (index))
        showUnsavedMark (*presetButtons[(size_t) index], false);
}

void QZ_preset::showUnsavedMark (juce::Button& button, bool marked)
{
    const auto text = marked ? PresetListRules::withUnsavedMark (button.getButtonText())
                             : PresetListRules::withoutUnsavedMark (button.getButtonText());
    // The mark is kept in the caption itself, so equal text means the row already has the wanted
    // state and needs no repaint.
    if (text != button.getButtonText())
    {
        button.setButtonText (text);
        button.repaint();
    }
}

void QZ_preset::setTitlesFromBank (const uint8_t* bank)
{
    // Preset j starts at byte 96 * j with its title 82 bytes in: preset 2 reads from byte 274. The
    // last title starts at 9202 of 9216, so titleLength must not exceed 14. bank must point to the
    // full image; its size is not checked here.
    for (int j = numPresets - 1; j >= 0; --j)
        presetTitles[(size_t) j]->setText (PresetRecord::decodeTitleBytes (bank + 96 * j + 82, PresetRecord::titleLength),
                                           juce::dontSendNotification);
}
