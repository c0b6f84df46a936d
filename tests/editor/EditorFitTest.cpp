// The patch editor is legible at both widths the window gives it (970 with
// the library closed, 670 with it open): for every pair of algorithms with
// either engine shown, every text of every control and every list value fits
// its place in its font, and no control lies over another.
#include "EditorFitCheck.h"
#include "EditorTestFixture.h"
#include "common/SnapshotFile.h"

#include "editor/AlgorithmCatalogue.h"

namespace PR = PresetRecord;

namespace
{
Parameters_t pair (int idX, int idY)
{
    auto p = PR::startupRecord();
    PR::changeAlgorithm (p, 0, (uint8_t) idX);
    PR::changeAlgorithm (p, 1, (uint8_t) idY);
    PR::setDelayTime (p, 0, 500);
    PR::setDelayTime (p, 1, 500);
    return p;
}

juce::String where (int width, int idX, int idY, int shown)
{
    return juce::String (width) + " px, X " + juce::String (idX) + ", Y " + juce::String (idY) + ", " + (shown == 0 ? "X" : "Y") + " shown";
}

constexpr int editorHeight = 541;
} // namespace

class EditorFit : public EditorFixture
{
};

TEST_F (EditorFit, EveryAlgorithmPairIsLegibleAtBothWidths)
{
    LayoutFit::Checker check;
    for (int width : { 970, 670 })
    {
        editor->setSize (width, editorHeight);
        for (int px = 0; px < AlgorithmCatalogue::numAlgorithms; ++px)
        {
            const int idX = AlgorithmCatalogue::idAtPosition (px);

            // the left column at every value of slots 4 and 8, once per algorithm
            show (pair (idX, 0), 0);
            check.context = where (width, idX, 0, 0);
            checkEditor (*editor, check, true);

            for (int py = 0; py < AlgorithmCatalogue::numAlgorithms; ++py)
            {
                const int idY = AlgorithmCatalogue::idAtPosition (py);
                for (int shown : { 0, 1 })
                {
                    show (pair (idX, idY), shown);
                    check.context = where (width, idX, idY, shown);
                    checkEditor (*editor, check, false);
                }
            }
        }
    }
    EXPECT_TRUE (check.problems.isEmpty()) << check.problems.joinIntoString ("\n");

    // the narrow editor with its longest names and lists, to be looked at
    editor->setSize (670, editorHeight);
    for (auto [idX, idY, shown] : { std::tuple { 0, 7, 1 }, std::tuple { 0, 37, 1 }, std::tuple { 0, 0, 0 } })
    {
        auto p = pair (idX, idY);
        PR::set (p, PR::tempoUnit (shown), 1);
        PR::set (p, PR::spillover, 1);
        show (p, shown);
        writeSnapshot (*editor, "editor-670-x" + juce::String (idX) + "-y" + juce::String (idY) + (shown == 0 ? "-x" : "-y") + ".png");
    }
}

// The value texts that change without a change of algorithm.
TEST_F (EditorFit, LevelAndTimeTextsFitAtBothWidths)
{
    LayoutFit::Checker check;
    for (int width : { 970, 670 })
    {
        editor->setSize (width, editorHeight);
        check.context = juce::String (width) + " px";
        auto p = pair (0, 32);
        for (int code = 0; code <= 6; ++code)
        {
            PR::set (p, PR::volumeTrimCode, (uint32_t) code);
            for (int pad = 0; pad <= 9; ++pad)
            {
                p.inputPad = (uint8_t) pad;
                show (p, 0);
                check.label (*editor->volumeTrimLabel, editor->volumeTrimLabel->getText(), "trim label");
                check.label (*editor->inputPadLabel, editor->inputPadLabel->getText(), "pad label");
            }
        }

        // every time the label can show, in either unit
        for (bool bpm : { false, true })
        {
            PR::set (p, PR::tempoUnit (0), bpm ? 1 : 0);
            show (p, 0);
            for (int value = 0; value <= (bpm ? 2660 : 2470); ++value)
            {
                timeValueX = value;
                editor->updateTempoDisplay();
                check.label (*editor->timeValueLabel, editor->timeValueLabel->getText(), "time label");
            }
        }

        // the global label at its longest beside its caption
        tree.setProperty ("GlobalTidxMs", 2470, nullptr);
        for (int bpmIndex : { 0, 1, 500, 1234, 2000, 2659 })
        {
            tree.setProperty ("GlobalTidxBpm", bpmIndex, nullptr);
            show (p, 0);
            check.context = juce::String (width) + " px, global " + editor->globalTempoLabel->getText();
            checkEditor (*editor, check, false);
        }
    }
    EXPECT_TRUE (check.problems.isEmpty()) << check.problems.joinIntoString ("\n");
}

// The editor's minimum is measured: one pixel narrower, a slot's list of
// intervals no longer fits; one pixel lower, the bottom lists lose their height.
TEST_F (EditorFit, ItsMinimumIsTheSmallestSizeThatFits)
{
    for (auto [width, height, idY, shown] : { std::tuple { EditorLayout::minimumWidth, EditorLayout::minimumHeight, 37, 1 },
                                              std::tuple { EditorLayout::minimumWidth, EditorLayout::minimumHeight, 0, 0 },
                                              std::tuple { EditorLayout::minimumWidth - 1, EditorLayout::minimumHeight, 37, 1 },
                                              std::tuple { EditorLayout::minimumWidth, EditorLayout::minimumHeight - 1, 0, 0 } })
    {
        LayoutFit::Checker check;
        editor->setSize (width, height);
        show (pair (0, idY), shown);
        checkEditor (*editor, check, false);
        const bool atMinimum = width == EditorLayout::minimumWidth && height == EditorLayout::minimumHeight;
        EXPECT_EQ (check.problems.isEmpty(), atMinimum) << width << " x " << height << "\n" << check.problems.joinIntoString ("\n");
    }
}
