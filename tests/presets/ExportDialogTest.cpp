// The export forms: the character rule with its bubble messages, the batch
// selection, the default author file, and how the forms look.
#include "ScopedHome.h"

#include "presets/DefaultAuthor.h"
#include "presets/QZ_exportAllPreset.h"
#include "presets/QZ_exportPreset.h"

#include <functional>
#include <map>

namespace
{
// Ends without a space; where a second message follows, the test adds the space itself. The batch
// form words the same rule differently.
const juce::String special = juce::String ("Special characters */:\\<>?|\"") + " are not allowed for exports.";

// How far the brightest or darkest pixel of the area stands from the area's
// most common colour (its background): text drawn legibly stands far off.
float strongestContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    // Needed before the search below, which would otherwise yield the end of an empty map and read
    // through it.
    if (counts.empty())
        return 0.0f;
    // Taking the most frequent colour as the background holds while text covers less of the area
    // than the colour behind it; on a tie the lowest ARGB value wins.
    const auto background = std::max_element (counts.begin(), counts.end(),
                                              [] (const auto& a, const auto& b) { return a.second < b.second; })->first;
    const float base = juce::Colour (background).getPerceivedBrightness();
    float strongest = 0.0f;
    // The counts play no part here, so one pixel far from the background is enough: black on white
    // gives 1.0, a flat area 0.
    for (const auto& [argb, n] : counts)
        strongest = std::max (strongest, std::abs (juce::Colour (argb).getPerceivedBrightness() - base));
    return strongest;
}

int pixelsThatDiffer (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differ = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differ += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differ;
}

void writePng (juce::Component& c, const char* name)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (name));
    // A FileOutputStream opens an existing file at its end, so without this a second run would
    // append its picture to the old one.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

class ExportDialogTest : public ::testing::Test
{
protected:
    ScopedHome home;
};

TEST_F (ExportDialogTest, SingleFormAppliesTheCharacterRule)
{
    struct Case { const char* typed; const char* shown; juce::String message; };
    // A forbidden character becomes one dash, so the length stays and the cut to 14 comes out the
    // same: abcdefghij:lmnopqrst is 20 long and ends as ten letters, the dash and lmn. When both
    // rules apply, both messages show, joined by a space.
    const Case cases[] = {
        { "a/b:c<d", "a-b-c-d", special },
        { "abcdefghijklmnopqrst", "abcdefghijklmn", "Title truncated as it exceeds 14 chars." },
        { "abcdefghij:lmnopqrst", "abcdefghij-lmn", special + " Title truncated as it exceeds 14 chars." },
        { "Plain", "Plain", {} },
    };
    QZ_exportPreset form (true, false);
    form.setSize (300, 200);
    for (auto* field : { form.titleField.get(), form.authorField.get() })
        for (const auto& c : cases)
        {
            // Clears what the last case left, or Plain, which expects no message, would read an
            // old one.
            form.bubbleText->setText ({});
            field->setText (c.typed, juce::sendNotificationSync);
            EXPECT_EQ (field->getText(), c.shown);
            EXPECT_EQ (form.bubbleText->getText(), c.message) << c.typed;
        }

    form.bubbleText->setText ({});
    // Called directly, the check cuts a long title without a message, unlike a change of the
    // field, yet it still tells of a replaced character.
    form.validateExportTitle ("12345678901234567890");
    EXPECT_EQ (form.titleField->getText(), "12345678901234");
    EXPECT_EQ (form.bubbleText->getText(), "");
    form.validateExportTitle ("a|b");
    EXPECT_EQ (form.titleField->getText(), "a-b");
    EXPECT_EQ (form.bubbleText->getText(), special);

    EXPECT_EQ (form.actionButton->getButtonText(), "Export");
    EXPECT_EQ (QZ_exportPreset (false, true).actionButton->getButtonText(), "Modify");
}

// The bubble, opened by "i" or by a replaced character, lies whole inside the
// form (the dialog cuts what sticks out) and covers none of its buttons.
TEST_F (ExportDialogTest, BubbleWholeInsideTheFormAndOverNoButton)
{
    QZ_exportPreset form (true, false);
    form.setSize (300, 200);
    const std::function<void()> openers[] = {
        [&] { form.buttonClicked (form.infoButton.get()); },
        [&] { form.validateExportTitle ("a|b"); },
        [&] { form.titleField->setText ("abcdefghij:lmnopqrst", juce::sendNotificationSync); },
    };
    for (const auto& open : openers)
    {
        form.bubble->setVisible (false);
        open();
        const auto bubble = form.bubble->getBounds();
        EXPECT_TRUE (form.bubble->isVisible());
        // An empty rectangle intersects nothing, so without this the button checks would pass for
        // a bubble that has no size.
        EXPECT_FALSE (bubble.isEmpty());
        EXPECT_TRUE (form.getLocalBounds().contains (bubble)) << bubble.toString().toStdString();
        for (auto* b : { form.infoButton.get(), form.actionButton.get(), form.cancelButton.get() })
            EXPECT_FALSE (bubble.intersects (b->getBounds())) << b->getButtonText() << " under " << bubble.toString().toStdString();
    }
}

TEST_F (ExportDialogTest, BatchFormSelectionAndAuthor)
{
    QZ_exportAllPreset form;
    form.setSize (800, 450);
    int changes = 0;
    // Set after the form is built, so the twelve presets selected at the start are not counted.
    form.onSelectionChanged = [&] { ++changes; };

    int on = 0;
    for (int k = 0; k < 96; ++k)
        on += form.presetToggles[(size_t) k]->getToggleState() ? 1 : 0;
    EXPECT_EQ (on, 12);
    // The labels checked agree with k / 3 + 1 and the letter for k % 3: 11 gives 4 and C, 95 gives
    // 32 and C.
    EXPECT_EQ (form.presetToggles[11]->getButtonText(), "4 - C");
    EXPECT_EQ (form.presetToggles[95]->getButtonText(), "32 - C");

    form.buttonClicked (form.selectAllButton.get());
    EXPECT_EQ (form.selectionMask[2], 0xFFFFFFFFu);
    form.buttonClicked (form.deselectAllButton.get());
    EXPECT_EQ (form.selectionMask[0] | form.selectionMask[1] | form.selectionMask[2], 0u);
    // buttonClicked is called without a real click, so it is the form that has to change the
    // toggle's state; mask and toggle must agree after it.
    form.buttonClicked (form.presetToggles[4].get());   // 2 - B
    EXPECT_TRUE (form.isSelected (4));
    EXPECT_TRUE (form.presetToggles[4]->getToggleState());
    form.buttonClicked (form.presetToggles[4].get());
    EXPECT_FALSE (form.isSelected (4));
    // Select all, deselect all and the two clicks count one each, however many presets a call
    // changes.
    EXPECT_EQ (changes, 4);

    form.authorField->setText ("abc:defghijklmnop", juce::sendNotificationSync);
    EXPECT_EQ (form.authorField->getText(), "abc-defghijklm");
    EXPECT_EQ (form.bubbleText->getText(),
               juce::String ("Special characters replaced with dashes as */:\\<>?|\"")
                   + " are not allowed for exports. Title truncated as it exceeds 14 characters.");

    // the grid: toggle k in row k / 12, column k % 12
    const auto first = form.presetToggles[0]->getBounds();
    const auto last = form.presetToggles[95]->getBounds();
    EXPECT_EQ (first, juce::Rectangle<int> (5, 71, 57, 28));
    // Rows start at 66 and are 38 apart, with the toggle 5 below the row's top: 95 / 12 is row 7,
    // so 66 + 266 + 5 = 337.
    EXPECT_EQ (last.getY(), 66 + 7 * 38 + 5);
}

TEST_F (ExportDialogTest, DefaultAuthorFile)
{
    const auto library = home.library();
    const auto file = DefaultAuthor::file (library);

    EXPECT_EQ (QZ_exportPreset (true, false).defaultAuthor, DefaultAuthor::placeholder);
    EXPECT_TRUE (fs::is_directory (library));
    EXPECT_FALSE (fs::exists (file));

    writeBytes (file, "  \r\n \n");
    // A file of blanks counts as no name, and building the form also writes the placeholder into
    // it, as the next line checks.
    EXPECT_EQ (QZ_exportAllPreset().defaultAuthor, DefaultAuthor::placeholder);
    EXPECT_EQ (readBytes (file), DefaultAuthor::placeholder);

    writeBytes (file, " Mia Rossi \n");
    EXPECT_EQ (QZ_exportAllPreset().authorField->getText(), "Mia Rossi");

    // what goes into names is checked on the way in
    writeBytes (file, "../../x/evil:name-too-long");
    // The slashes and the colon become dashes and the result is cut to 14, so no path separator is
    // left in the name.
    EXPECT_EQ (QZ_exportPreset (true, false).defaultAuthor, "..-..-x-evil-n");

    EXPECT_TRUE (DefaultAuthor::write (library, "Two\nLines"));
    EXPECT_EQ (readBytes (file), "Two\r\nLines");
}

TEST_F (ExportDialogTest, FormsRenderLegibly)
{
    struct Part { const char* name; juce::Component* component; };
    // Reports with EXPECT and not ASSERT, because ASSERT returns without a value and this lambda
    // has to return its image.
    auto checkLegible = [] (juce::Component& form, std::initializer_list<Part> parts) -> juce::Image {
        const auto image = form.createComponentSnapshot (form.getLocalBounds());
        for (const auto& p : parts)
        {
            EXPECT_TRUE (p.component->isVisible()) << p.name;
            // Given in the parent's coordinates, so the parts have to be direct children of the
            // form for the area to match the picture.
            const auto area = p.component->getBounds();
            EXPECT_TRUE (form.getLocalBounds().contains (area)) << p.name;
            EXPECT_GT (strongestContrast (image, area), 0.35f) << p.name;
        }
        return image;
    };

    QZ_exportPreset single (true, false);
    single.setSize (300, 200);
    single.validateExportTitle ("Big Hall");
    single.authorField->setText ("Mia", juce::dontSendNotification);
    const auto withText = checkLegible (single, { { "title", single.titleField.get() },
                                                  { "Export", single.actionButton.get() }, { "Cancel", single.cancelButton.get() } });
    writePng (single, "export_single.png");

    // the title field shows its text: without it the field looks otherwise
    single.titleField->setText ({}, juce::dontSendNotification);
    const auto without = single.createComponentSnapshot (single.getLocalBounds());
    EXPECT_GT (pixelsThatDiffer (withText, without, single.titleField->getBounds()), 30);
    // The author field serves as the control: no pixel of it changes, so the difference above
    // comes from the title's text.
    EXPECT_EQ (pixelsThatDiffer (withText, without, single.authorField->getBounds()), 0);

    QZ_exportAllPreset batch;
    batch.setSize (800, 450);
    const auto grid = checkLegible (batch, { { "1 - A", batch.presetToggles[0].get() }, { "32 - C", batch.presetToggles[95].get() },
                                             { "Export", batch.exportButton.get() },
                                             { "Cancel", batch.cancelButton.get() }, { "select all", batch.selectAllButton.get() },
                                             { "deselect all", batch.deselectAllButton.get() } });
    writePng (batch, "export_batch.png");

    // a selected preset is told apart from one that is not
    batch.buttonClicked (batch.presetToggles[0].get());
    // Preset 0 was on from the start, so one click clears it, and grid is the picture with it
    // selected.
    EXPECT_FALSE (batch.isSelected (0));
    const auto cleared = batch.createComponentSnapshot (batch.getLocalBounds());
    EXPECT_GT (pixelsThatDiffer (grid, cleared, batch.presetToggles[0]->getBounds()), 100);
}
