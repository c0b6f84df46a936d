// Renders every control of the program's look in every colour scheme into one PNG.
//
//   xvfb-run -a look_gallery [output.png] [scheme ...]
//
// Without an output path the picture is written to look_gallery.png beside the
// executable (in the build folder); without scheme numbers all twelve schemes are drawn.
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "look/FontAwesome.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/FontaudioIconHelper.h"
#include "look/ModifiedBubbleTheme.h"
#include "look/QZ_button.h"
#include "look/QZ_choice.h"
#include "look/QZ_slider.h"
#include "look/QZ_theme.h"

#include <iostream>

using namespace juce;

namespace
{
// Size of one scheme's cell. The constructor places children at fixed pixels inside it: the right
// column ends at 400 + 250 = 650 and the vertical sliders at 576 + 150 = 726, so smaller values
// cut controls off.
constexpr int panelWidth = 660;
constexpr int panelHeight = 770;

// A menu bar with a few titles (its menus stay closed).
class MenuBarTitles : public MenuBarModel
{
public:
    StringArray getMenuBarNames() override { return { "Presets", "Settings", "Help" }; }
    PopupMenu getMenuForIndex (int, const String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

// Calls the look's tooltip drawing directly, so the tooltip appears in the picture without a
// TooltipWindow, which would wait for a hovering mouse.
class TooltipPreview : public Component
{
public:
    void paint (Graphics& g) override
    {
        getLookAndFeel().drawTooltip (g, "Toggle crossover", getWidth(), getHeight());
    }
};

// Everything of one colour scheme.
class SchemePanel : public Component
{
public:
    // Builds and lays out every control in one pass, with y and later sy as running offsets down
    // the panel, so moving an early group shifts the later ones. The popup menu comes last because
    // it needs the finished combo box.
    explicit SchemePanel (int schemeNumber)
        : scheme (schemeNumber), theme (schemeNumber), fontaudioTheme (schemeNumber),
          awesomeTheme (schemeNumber), wideTrackTheme (schemeNumber)
    {
        // The icon font and track styles are fields of the theme object, not of a control, so
        // controls that need another style get a theme instance of their own.
        fontaudioTheme.buttonFontStyle = 1;
        awesomeTheme.buttonFontStyle = 2;
        wideTrackTheme.sliderTrackStyle = 1;
        wideTrackTheme.sliderTextBoxStyle = 1;
        setLookAndFeel (&theme);
        setSize (panelWidth, panelHeight);

        // text buttons: ids that pick icons or centred text, toggle and enabled states
        struct ButtonSpec { const char* text; const char* id; bool toggled, enabled; };
        // The inner size is fixed at six. A shorter row would be padded with null texts and ids,
        // and the loop below would still make buttons of them.
        const ButtonSpec rows[][6] = {
            { { "Plain", "plain", false, true }, { "Connect", "connectButton", false, true },
              { "Confirm save", "confirmButton", false, true }, { "X", "dspXIndicator_Button", true, true },
              { "Y", "dspYIndicator_Button", false, true }, { "Toggled", "plain", true, true } },
            { { "", "DELETE_1", false, true }, { "", "EDIT_1", false, true }, { "", "ID_REFRESH", false, true },
              { "Import", "ID_IMPORT", false, true }, { "", "ID_CLOSE", false, true }, { "Folder", "ID_FOLDER", false, true } },
            { { "External", "import_Button", false, true }, { "Export", "export_Button", false, true },
              { "", "tips_Button", false, true }, { "", "moreButton", false, true },
              { "Disabled", "plain", false, false }, { "Write", "confirmButton", false, false } },
        };

        // Starts below the title, which paint() draws from 4 to 30. Three rows of 36 then take y
        // from 34 to 142.
        int y = 34;
        for (const auto& row : rows)
        {
            // Six buttons 106 apart end at 10 + 5 * 106 + 100 = 640, inside the 660 of the panel.
            int x = 10;
            for (const auto& spec : row)
                addButton (spec.text, spec.id, spec.toggled, spec.enabled, theme, { x, y, 100, 30 }), x += 106;
            y += 36;
        }

        // The texts of these four buttons are glyphs of icon fonts, so each needs the theme whose
        // buttonFontStyle was set for its font.
        addButton (fontaudio::FilterHighpass, "xoverHigh", false, true, fontaudioTheme, { 10, y, 44, 30 });
        addButton (fontaudio::FilterLowpass, "xoverLow", true, true, fontaudioTheme, { 60, y, 44, 30 });
        addButton (FontAwesomeIcons::arrowsH, "swap", false, true, awesomeTheme, { 116, y, 44, 30 });
        addButton (FontAwesomeIcons::powerOff, "power", true, true, awesomeTheme, { 166, y, 44, 30 });
        // Two extremes of text fitting: a text long for its 200 pixels, and a button only 6 pixels
        // wide.
        addButton ("A very long button text that must fit", "plain", false, true, theme, { 222, y, 200, 30 });
        addButton ("Narrow", "plain", false, true, theme, { 430, y, 6, 30 });

        // combo boxes; the first one's popup menu is opened in openPopupMenu()
        y += 44;
        // Both boxes get the same items. Ids must differ and not be 0: ComboBox uses 0 for no
        // selection, and openPopupMenu() passes over items with that id.
        for (auto* box : { &choice, &disabledChoice })
        {
            box->addSectionHeading ("Delay");
            box->addItem ("Analog Delay", 1);
            box->addItem ("Tape Delay", 2);
            box->addSeparator();
            box->addSectionHeading ("Reverb");
            box->addItem ("Ethereal Hall, long tail", 33);

            // ComboBox has no call of its own for a submenu or an item with shortcut text, so
            // these go straight into its root menu.
            PopupMenu more;
            more.addItem (40, "Spring");
            box->getRootMenu()->addSubMenu ("More reverbs", more);

            PopupMenu::Item copy ("Copy");
            copy.setID (41).setEnabled (false);
            copy.shortcutKeyDescription = "Ctrl+C";
            box->getRootMenu()->addItem (copy);

            // Selecting comes after adding, as the id is looked up among the items present.
            box->setSelectedId (1, dontSendNotification);
            addAndMakeVisible (box);
        }
        choice.setBounds (10, y, 180, 30);
        disabledChoice.setSelectedId (2, dontSendNotification);
        disabledChoice.setBounds (200, y, 180, 30);
        disabledChoice.setEnabled (false);

        // labels and a text editor
        label.setText ("Delay Time", dontSendNotification);
        label.setFont (makeFont (getFontForWeight (2), 18.0f));
        label.setColour (Label::backgroundColourId, theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground));
        label.setColour (Label::textColourId, theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::defaultText));
        label.setJustificationType (Justification::centred);
        label.setBounds (400, y, 120, 30);
        addAndMakeVisible (label);
        disabledLabel.setText ("Disabled label", dontSendNotification);
        disabledLabel.setFont (makeFont (getFontForWeight (1), 17.0f));
        // The theme is asked directly because the label has neither a parent nor a look of its own
        // yet.
        disabledLabel.setColour (Label::outlineColourId, theme.findColour (Label::textColourId));
        disabledLabel.setBounds (530, y, 120, 30);
        disabledLabel.setEnabled (false);
        addAndMakeVisible (disabledLabel);

        editor.setFont (makeFont (getFontForWeight (1), 17.0f));
        editor.setText ("Untitled preset");
        editor.setBounds (400, y + 40, 250, 30);
        addAndMakeVisible (editor);
        // A TextEditor keeps a colour with its text. setText() ran before the editor had a parent,
        // so the text took the default look's colour; this gives it the colour of the panel's
        // theme.
        editor.applyColourToAllText (editor.findColour (TextEditor::textColourId));

        header.addColumn ("No.", 1, 50);
        header.addColumn ("Title", 2, 120);
        header.addColumn ("Author", 3, 80);
        // Takes a column id, not an index: 2 is Title, sorted forwards. The three widths add up to
        // the header's 250.
        header.setSortColumnId (2, true);
        header.setBounds (400, y + 80, 250, 24);
        addAndMakeVisible (header);

        tooltip.setBounds (400, y + 114, 120, 24);
        addAndMakeVisible (tooltip);

        // The bar keeps only a pointer to the model, so the destructor clears it before the
        // members go.
        menuBar.setModel (&menuBarTitles);
        menuBar.setBounds (400, y + 206, 250, 24);
        addAndMakeVisible (menuBar);

        for (auto* c : std::initializer_list<Component*> { &choice, &disabledChoice, &label, &disabledLabel,
                                                            &editor, &header, &tooltip, &menuBar })
            c->setLookAndFeel (&theme);
        editor.applyColourToAllText (editor.findColour (TextEditor::textColourId));

        // sliders of each style
        const auto highlightedFill = theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::highlightedFill);
        // y is 186 here, so the sliders start at 456, clear of the menu bar, which ends at 186 +
        // 206 + 24 = 416.
        int sy = y + 270;
        // Without a third argument the slider gets the panel's plain theme. Only the pointer is
        // kept, so the look must outlive the slider.
        auto place = [this] (Slider& s, Rectangle<int> r, LookAndFeel* lf = nullptr)
        {
            s.setLookAndFeel (lf != nullptr ? lf : &theme);
            s.setBounds (r);
            addAndMakeVisible (s);
        };

        horizontal.setSliderStyle (Slider::LinearHorizontal);
        horizontal.setTextBoxStyle (Slider::TextBoxRight, false, 50, 24);
        // The range is set before the value throughout: a new Slider runs from 0 to 10 and would
        // clamp 40 to 10.
        horizontal.setRange (0, 100, 1);
        horizontal.setValue (40);
        place (horizontal, { 10, sy, 300, 30 });

        wideTrack.setSliderStyle (Slider::LinearHorizontal);
        wideTrack.setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        wideTrack.setRange (0, 2500, 0.5);
        wideTrack.setValue (470);
        // the owners of wide-track sliders colour the value box so that the scheme's highlighted text reads on it
        wideTrack.setColour (Slider::thumbColourId, highlightedFill);
        place (wideTrack, { 330, sy, 320, 30 }, &wideTrackTheme);

        sy += 40;
        bar.setSliderStyle (Slider::LinearBar);
        bar.setTextBoxStyle (Slider::TextBoxBelow, false, 0, 0);
        bar.setRange (0, 9, 1);
        // Shows the value one higher, so 7 reads "Brightness 8" and the range 0 to 9 reads 1 to
        // 10. It is set before the value so that the text is made with it.
        bar.textFromValueFunction = [] (double v) { return "Brightness " + String (roundToInt (v) + 1); };
        bar.setValue (7);
        bar.setColour (Slider::trackColourId, Colour (0xff58454e));  // owners give bar sliders a dark track
        place (bar, { 10, sy, 300, 28 });

        twoValue.setSliderStyle (Slider::TwoValueHorizontal);
        twoValue.setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        twoValue.setRange (0, 100);
        // This style has no middle value; its two thumbs are set together here instead of through
        // setValue().
        twoValue.setMinAndMaxValues (20, 70, dontSendNotification);
        place (twoValue, { 330, sy, 320, 30 });

        sy += 40;
        threeValue.setSliderStyle (Slider::ThreeValueHorizontal);
        threeValue.setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        threeValue.setRange (0, 100);
        // The ends go first because the middle value is held between them.
        threeValue.setMinAndMaxValues (10, 90, dontSendNotification);
        threeValue.setValue (50);
        place (threeValue, { 10, sy, 300, 30 });

        disabledSlider.setSliderStyle (Slider::LinearHorizontal);
        disabledSlider.setTextBoxStyle (Slider::TextBoxRight, false, 50, 24);
        disabledSlider.setRange (0, 100, 1);
        disabledSlider.setValue (70);
        disabledSlider.setEnabled (false);
        place (disabledSlider, { 330, sy, 320, 30 });

        vertical.setSliderStyle (Slider::LinearVertical);
        vertical.setTextBoxStyle (Slider::TextBoxBelow, false, 50, 22);
        vertical.setRange (0, 100, 1);
        vertical.setValue (60);
        place (vertical, { 10, sy + 40, 60, 150 });

        verticalBar.setSliderStyle (Slider::LinearBarVertical);
        verticalBar.setTextBoxStyle (Slider::TextBoxBelow, false, 0, 0);
        verticalBar.setRange (0, 100, 1);
        verticalBar.setValue (30);
        place (verticalBar, { 80, sy + 40, 30, 150 });

        verticalWide.setSliderStyle (Slider::LinearVertical);
        verticalWide.setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        verticalWide.setRange (0, 58, 1);
        verticalWide.setValue (58);
        verticalWide.setColour (Slider::thumbColourId, highlightedFill);
        place (verticalWide, { 120, sy + 40, 40, 150 }, &wideTrackTheme);

        // an alert window, a bubble and a window with its own title bar
        alert = std::make_unique<AlertWindow> ("DA Ridora", "Updating still on process. Please do not close the program just yet.",
                                               MessageBoxIconType::NoIcon);
        alert->addButton ("Go back", 1);
        alert->addButton ("Cancel", 0);
        alert->setLookAndFeel (&theme);
        // Only the position is given: an AlertWindow works out its own size from its text and
        // buttons.
        alert->setTopLeftPosition (180, sy + 40);
        // As a child of the panel the alert is no desktop window, so it is painted along with the
        // panel. The unique_ptr still owns it.
        addAndMakeVisible (*alert);

        window = std::make_unique<DocumentWindow> ("DA Ridora", theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::windowBackground),
                                                   DocumentWindow::allButtons, false);
        // A native title bar would be drawn by the window system and be absent from the picture.
        window->setUsingNativeTitleBar (false);
        window->setLookAndFeel (&theme);
        window->setBounds (400, y + 148, 250, 50);
        addAndMakeVisible (*window);

        bubbleTarget.setBounds (0, 0, 1, 1);
        addChildComponent (bubbleTarget);
        bubble.setLookAndFeel (&bubbleTheme);
        addChildComponent (bubble);
        AttributedString message;
        message.append ("Preset saved.", makeDefaultFont (16.0f), Colours::white);
        bubble.setAllowedPlacement (BubbleComponent::below);
        // The bubble points at this small square in panel coordinates and must already be a child.
        // The 0 means it is not removed after a time, and the last false keeps it from deleting
        // itself, since it is a member.
        bubble.showAt (Rectangle<int> (590, y + 104, 10, 10), message, 0, false, false);

        // Needs the box's items, selection, bounds and look, all set above.
        openPopupMenu();
    }

    ~SchemePanel() override
    {
        // the open menu goes first: it is deleted once the message loop hears that it closed
        PopupMenu::dismissAllActiveMenus();
        // No message loop runs in main(), so the posted messages are handled here. The call exists
        // only in builds with JUCE_MODAL_LOOPS_PERMITTED on.
        MessageManager::getInstance()->runDispatchLoopUntil (20);

        menuBar.setModel (nullptr);
        for (auto* child : getChildren())
            child->setLookAndFeel (nullptr);
        // The Component base is destroyed after the theme members, so the panel would otherwise
        // still point at a theme that is gone.
        setLookAndFeel (nullptr);
    }

    void paint (Graphics& g) override
    {
        auto& colours = theme.getCurrentColourScheme();
        g.fillAll (colours.getUIColour (LookAndFeel_V4::ColourScheme::windowBackground));
        g.setColour (colours.getUIColour (LookAndFeel_V4::ColourScheme::defaultText));
        g.setFont (makeFont (getFontForWeight (3), 20.0f));
        g.drawText ("Scheme " + String (scheme), 10, 4, 300, 26, Justification::centredLeft, false);
    }

private:
    // The popup menu of the first combo box as the box opens it, made a child of
    // this panel so that it is painted with it.
    void openPopupMenu()
    {
        // A copy, so the ticks and the look set below do not stay in the combo box's own menu.
        auto menu = *choice.getRootMenu();

        // The true makes the iterator enter submenus too. Headings and separators have id 0 and
        // are skipped; with id 1 selected, "Analog Delay" gets the tick.
        for (PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().itemID != 0)
                item.getItem().isTicked = item.getItem().itemID == choice.getSelectedId();

        // The first child of a ComboBox is the label showing its text, which the popup options
        // need for placing the menu.
        auto* boxLabel = dynamic_cast<Label*> (choice.getChildComponent (0));
        jassert (boxLabel != nullptr);

        menu.setLookAndFeel (&theme);
        menu.showMenuAsync (theme.getOptionsForComboBoxPopupMenu (choice, *boxLabel).withParentComponent (this));
    }

    // The array owns the button and the panel only shows it. The look is kept as a pointer, so
    // callers pass one of the theme members.
    void addButton (const String& text, const String& id, bool toggled, bool enabled, LookAndFeel& lf, Rectangle<int> r)
    {
        auto* b = buttons.add (new QZ_button (text));
        b->setComponentID (id);
        b->setToggleState (toggled, dontSendNotification);
        b->setEnabled (enabled);
        b->setLookAndFeel (&lf);
        b->setBounds (r);
        addAndMakeVisible (b);
    }

    int scheme;
    // Declared before the controls, so that members are destroyed in the reverse order and no
    // control outlives its theme.
    QZ_theme theme, fontaudioTheme, awesomeTheme, wideTrackTheme;
    ModifiedBubbleTheme bubbleTheme;

    OwnedArray<QZ_button> buttons;
    QZ_choice choice, disabledChoice;
    MenuBarTitles menuBarTitles;
    MenuBarComponent menuBar;
    Label label, disabledLabel;
    TextEditor editor;
    TableHeaderComponent header;
    TooltipPreview tooltip;
    Slider horizontal, wideTrack, twoValue, threeValue, disabledSlider, vertical, verticalBar, verticalWide;
    QZ_slider bar;
    std::unique_ptr<AlertWindow> alert;
    std::unique_ptr<DocumentWindow> window;
    Component bubbleTarget;
    BubbleMessageComponent bubble;
};
} // namespace

int main (int argc, char** argv)
{
    // A non-null createInstance makes JUCE treat the program as a standalone application; the
    // function returns null because no application object is used.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Must come before the first JUCE component or theme and outlive them all, so it is declared
    // ahead of them.
    ScopedJuceInitialiser_GUI juce;

    File output = File::getSpecialLocation (File::currentExecutableFile).getSiblingFile ("look_gallery.png");
    Array<int> schemes;

    for (int i = 1; i < argc; ++i)
    {
        const String arg (argv[i]);
        // Digits alone are a scheme number, kept in the order given, repeats included. Anything
        // else is the output path, relative to the working directory, and the last one wins.
        if (arg.containsOnly ("0123456789"))
            schemes.add (arg.getIntValue());
        else
            output = File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    if (schemes.isEmpty())
        for (int s = 1; s <= 12; ++s)
            schemes.add (s);

    // the owners make a scheme-7 theme the application default
    QZ_theme defaultTheme (7);

    // The list is not empty here, so columns is at least 1 and the division below is sound.
    const int columns = jmin (3, schemes.size());
    // Rounds up: 12 schemes give (12 + 2) / 3 = 4 rows, and 5 give (5 + 2) / 3 = 2 with one cell
    // left grey.
    const int rows = (schemes.size() + columns - 1) / columns;
    Image picture (Image::RGB, columns * panelWidth, rows * panelHeight, true);

    {
        // Lives in its own block so that drawing is finished before the picture is encoded.
        Graphics g (picture);
        g.fillAll (Colours::grey);

        for (int i = 0; i < schemes.size(); ++i)
        {
            // a theme going away resets the default, so the default is set again as the owners do
            LookAndFeel::setDefaultLookAndFeel (&defaultTheme);
            SchemePanel panel (schemes[i]);
            // Undoes the origin and clip after each panel; setOrigin() is relative, so the offsets
            // would otherwise add up. With 3 columns, i = 4 lands at (660, 770).
            Graphics::ScopedSaveState state (g);
            g.setOrigin ({ (i % columns) * panelWidth, (i / columns) * panelHeight });
            // Leaves two pixels of the grey background to the right of and below each panel as a
            // dividing line.
            g.reduceClipRegion (0, 0, panelWidth - 2, panelHeight - 2);
            panel.paintEntireComponent (g, false);
        }
    }

    // The default look is a local of main(), so it is unset before it is destroyed.
    LookAndFeel::setDefaultLookAndFeel (nullptr);

    // FileOutputStream appends to an existing file, so without this the new picture would land
    // behind the old bytes.
    output.deleteFile();
    FileOutputStream stream (output);
    if (! stream.openedOk() || ! PNGImageFormat().writeImageToStream (picture, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
