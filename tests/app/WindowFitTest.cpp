// The whole window at its minimum size, with the external library open and
// closed: the window's own controls and the patch editor (every algorithm
// pair, either engine shown) are legible and apart, and the log pane keeps
// each line of the connect on one line. Screenshots of the real window at the
// start size with the library open and at the minimum size are written to be
// looked at.
#include "app/MainComponentFixture.h"
#include "common/SnapshotFile.h"
#include "editor/EditorFitCheck.h"

#include "app/MainLayout.h"
#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "look/FontHelper.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"

namespace PR = PresetRecord;

namespace
{
class WindowFit : public MainComponentFixture
{
protected:
    std::unique_ptr<MainComponent> main;

    void SetUp() override { main = std::make_unique<MainComponent> (seams()); }
    void TearDown() override
    {
        main.reset();
        MainComponentFixture::TearDown();
    }

    void openLibrary (bool open)
    {
        if ((main->externalPanelWidth != 0) != open)
            main->toggleExternalPanel();
    }

    // the window's own children, the lines of its log and the editor as it stands
    void checkWindow (LayoutFit::Checker& check)
    {
        // built and shown, but never given a place
        check.neverPlaced.insert (main->presetsTitleLabel.get());
        check.neverPlaced.insert (main->localPresetButton.get());
        check.children (*main);

        const auto& log = *main->logEditor;
        const auto lines = juce::StringArray::fromLines (log.getText());
        for (const auto& line : lines)
            if (textWidth (log.getFont(), line) > (float) log.getWidth() - 30.0f)
                check.fail ("log line wraps: '" + line + "' in " + juce::String (log.getWidth()) + " px");
    }
};
} // namespace

TEST_F (WindowFit, MinimumSizeIsLegibleWithTheLibraryOpenAndClosed)
{
    ASSERT_EQ (main->isConnected, 1);
    main->setSize (1230, 731);
    openLibrary (true);
    writeSnapshot (*main, "fit-window-1230x731-library-open.png");

    LayoutFit::Checker check;
    for (bool library : { true, false })
    {
        openLibrary (library);
        main->setSize (MainLayout::minimumWidth, MainLayout::minimumHeight);
        main->resized();
        writeSnapshot (*main, juce::String ("fit-window-minimum-library-") + (library ? "open" : "closed") + ".png");

        auto& editor = *main->parametersPanel;
        check.context = juce::String ("window ") + (library ? "library open" : "library closed");
        checkWindow (check);

        for (int px = 0; px < AlgorithmCatalogue::numAlgorithms; ++px)
            for (int py = 0; py < AlgorithmCatalogue::numAlgorithms; ++py)
                for (int shown : { 0, 1 })
                {
                    const int idX = AlgorithmCatalogue::idAtPosition (px), idY = AlgorithmCatalogue::idAtPosition (py);
                    auto& p = main->params;
                    PR::changeAlgorithm (p, 0, (uint8_t) idX);
                    PR::changeAlgorithm (p, 1, (uint8_t) idY);
                    editor.showDspX = shown == 0;
                    editor.showDspY = shown != 0;
                    editor.updateFromParameters();
                    check.context = juce::String ("editor ") + editor.getBounds().toString() + (library ? " library open" : " library closed")
                                  + ", X " + juce::String (idX) + ", Y " + juce::String (idY) + (shown == 0 ? ", X shown" : ", Y shown");
                    checkEditor (editor, check, py == 0 && shown == 0);
                }
    }
    EXPECT_TRUE (check.problems.isEmpty()) << check.problems.joinIntoString ("\n");
}
