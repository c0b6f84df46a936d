// The editor area of the main window: the crossover bank's start-up values,
// the hidden plot and expression panel, the Dashboard / Expression tabs, and
// an expression edit reaching the pedal.
#include "app/MainComponentFixture.h"

#include "editor/QZ_crossoverPlot.h"
#include "editor/QZ_expression.h"
#include "common/SnapshotFile.h"

using EditorArea = MainComponentFixture;

TEST_F (EditorArea, CrossoverBankStartsAsAFourthOrderCrossover)
{
    auto main = makeMain();
    const auto& bank = main->crossoverBank;
    EXPECT_EQ (bank.bandKinds & 0x3FFFFFFFu, 0x4924u);
    EXPECT_EQ (bank.enabledBands, 0x18C00000u);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (bank.bandFrequency[c][0], 50);
        EXPECT_EQ (bank.bandFrequency[c][1], 200);
        EXPECT_EQ (bank.bandGainIndex[c][1], 101);
        EXPECT_EQ (bank.bandQIndex[c][0], 31);
        EXPECT_EQ (bank.bandFrequency[c][2], 0);
    }
    // after the second preparation the bands hold the crossover's sections at 50 and 200 Hz
    const auto& r = main->crossoverPlot->response;
    EXPECT_EQ (r.bandCoefficients[0][0], CrossoverDesign::lowpass (50.0, 0.72, 48000.0));
    EXPECT_EQ (r.bandCoefficients[1][1], CrossoverDesign::highpass (200.0, 0.72, 48000.0));
}

TEST_F (EditorArea, PanelsAreHiddenChildrenOverTheEditorArea)
{
    auto main = makeMain();
    ASSERT_EQ (main->expressionPanel->getParentComponent(), main.get());
    ASSERT_EQ (main->crossoverPlot->getParentComponent(), main.get());
    EXPECT_FALSE (main->expressionPanel->isVisible());
    EXPECT_FALSE (main->crossoverPlot->isVisible());

    EXPECT_EQ (main->expressionPanel->getBounds(), juce::Rectangle<int> (250, 55, 970, 541));
    EXPECT_EQ (main->crossoverPlot->getBounds(), juce::Rectangle<int> (250, 55, 970, 345));

    // the library open: the editor area narrows to 670
    main->externalPanelWidth = 300;
    main->resized();
    EXPECT_EQ (main->expressionPanel->getBounds(), juce::Rectangle<int> (550, 55, 670, 541));
    EXPECT_EQ (main->crossoverPlot->getBounds(), juce::Rectangle<int> (550, 55, 670, 345));
}

TEST_F (EditorArea, ExpressionTabShowsThePanelAndDashboardBringsTheEditorBack)
{
    auto main = makeMain();
    main->params.algoId_X = 3;
    main->params.algoId_Y = 35;
    main->crossoverPlot->setVisible (true);
    main->externalPanelWidth = 300;

    main->expressionButton->onClick();
    EXPECT_TRUE (main->expressionButton->getToggleState());
    EXPECT_FALSE (main->dashboardButton->getToggleState());
    EXPECT_FALSE (main->localPresetButton->getToggleState());
    EXPECT_TRUE (main->expressionPanel->isVisible());
    EXPECT_FALSE (main->crossoverPlot->isVisible());
    EXPECT_EQ (main->externalPanelWidth, 0);
    EXPECT_EQ (main->expressionPanel->getBounds(), juce::Rectangle<int> (250, 55, 970, 541));
    // the lists were rebuilt from the current algorithms
    EXPECT_EQ (main->expressionPanel->targetBox[0]->getItemText (1), "Time");
    EXPECT_EQ (main->expressionPanel->targetBox[2]->getItemText (1), "Predelay");
    writeSnapshot (main->createComponentSnapshot (main->getLocalBounds(), true, 1.0f), "main_expression_tab.png");

    // the plot keeps whatever visibility it has when the editor comes back
    main->crossoverPlot->setVisible (true);
    main->dashboardButton->onClick();
    EXPECT_TRUE (main->dashboardButton->getToggleState());
    EXPECT_FALSE (main->expressionButton->getToggleState());
    EXPECT_FALSE (main->expressionPanel->isVisible());
    EXPECT_TRUE (main->crossoverPlot->isVisible());
}

TEST_F (EditorArea, ShowingThePanelSendsNothingAndAnEditSendsItsWord)
{
    auto main = makeMain();
    main->params.switches_B = 0x12345678u;
    pedal().liveWords.clear();
    main->expressionButton->onClick();
    main->expressionButton->onClick();   // shown again: the lists are rebuilt over their selections
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    EXPECT_TRUE (pedal().liveWords.empty());

    main->expressionPanel->heelSlider[7]->setValue (37.0, juce::sendNotificationSync);

    ASSERT_EQ (pedal().liveWords.size(), 1u);
    EXPECT_EQ (pedal().liveWords[0], (LiveWord_t { 0x22, 4, 37, 0 }.toUInt32()));
    EXPECT_EQ (main->params.expressionHeelToe[14], 37);
    EXPECT_EQ (main->params.switches_B, 0x12345678u);
}
