// The patch editor inside the main window: built with the window, placed in the
// editor area, refreshed after every load, given the pedal's firmware, and the
// source of the attach word and of every edit word.
#include "app/MainComponentFixture.h"

#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"

using EditorWiring = MainComponentFixture;

TEST_F (EditorWiring, AfterAConnectTheEditorShowsThePedalsCurrentPatch)
{
    // The firmware numbers and preset slot must be set before makeMain, because the window
    // connects while it is being built and reads them then.
    pedal().firmwareMinor = 7;
    pedal().firmwarePatch = 3;
    pedal().currentPreset = 0;
    auto main = makeMain();
    auto& editor = *main->parametersPanel;

    const auto current = SimPedal::defaultPreset (0);
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), current.data(), 96), 0);
    // The pedal's record keeps each algorithm as a number from zero (byte 80 for X, byte 81 for
    // Y), while a combo box reserves id 0 for "nothing selected". Hence the item id is the
    // record's byte plus one.
    EXPECT_EQ (editor.algorithmXChoice->getSelectedId(), current[80] + 1);
    EXPECT_EQ (editor.algorithmYChoice->getSelectedId(), current[81] + 1);
    EXPECT_EQ (editor.dspXIndicatorButton->getButtonText(), "X: Analog Delay");
    EXPECT_EQ (editor.parameterButtons[0]->getButtonText(), "Repeats");
    EXPECT_EQ (editor.timeValueLabel->getText(), "300 ms");
    // The stored time value and the text are different numbers: 270 in the window is what the
    // label shows as 300 ms.
    EXPECT_EQ (main->timeValueX, 270);
    EXPECT_EQ (editor.parameterSliders[0]->getValue(), (double) current[20]);

    EXPECT_EQ (editor.firmwareMajor, 1);
    EXPECT_EQ (editor.firmwareMinor, 7);
    EXPECT_EQ (editor.firmwarePatch, 3);

    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getParentComponent(), main.get());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (250, 55, 970, 541));
}

TEST_F (EditorWiring, WithoutAPedalTheEditorShowsTheUntitledStartRecord)
{
    // The pedals go before the window is built, so its first connect finds none and the start
    // record stays in place.
    sim->removeAllPedals();
    auto main = makeMain();
    EXPECT_EQ (PresetRecord::titleText (main->params), "Untitled");
    EXPECT_EQ (main->sharedParamsTree.getNumChildren(), 7);
    EXPECT_EQ (main->parametersPanel->dspXIndicatorButton->getButtonText(), "X: Analog Delay");
    EXPECT_EQ (main->parametersPanel->firmwareMajor, 0);
}

TEST_F (EditorWiring, TheEditorAreaNarrowsWhenTheLibraryOpens)
{
    auto main = makeMain();
    main->externalPanelWidth = 300;
    main->resized();
    EXPECT_EQ (main->parametersPanel->getBounds(), juce::Rectangle<int> (550, 55, 670, 541));
    main->externalPanelWidth = 0;
    main->resized();
    EXPECT_EQ (main->parametersPanel->getBounds(), juce::Rectangle<int> (250, 55, 970, 541));
}

TEST_F (EditorWiring, LoadsAndReloadsRefreshTheEditor)
{
    auto main = makeMain();
    auto& editor = *main->parametersPanel;

    // The slot is passed through the shared tree rather than as an argument: loadCurrentPreset
    // reads presetId from it, so the property has to be set first.
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 17, nullptr);
    main->loadCurrentPreset();
    EXPECT_EQ (editor.algorithmXChoice->getSelectedId(), SimPedal::defaultPreset (17)[80] + 1);

    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 40, nullptr);
    main->reloadCurrentPreset();
    EXPECT_EQ (editor.algorithmXChoice->getSelectedId(), SimPedal::defaultPreset (40)[80] + 1);
    EXPECT_EQ (editor.dspYIndicatorButton->getButtonText(), "Y: " + AlgorithmCatalogue::longName (SimPedal::defaultPreset (40)[81]));

    // a library preset loaded into the record is shown before it is sent
    main->params.algoId_X = 42;
    // Only the record in memory has changed at this point. The editor can show algorithm 42 only
    // if sending also refreshes it.
    main->sendLibraryPresetToPedal();
    EXPECT_EQ (editor.dspXIndicatorButton->getButtonText(), "X: Infinity Reverb");
}

TEST_F (EditorWiring, TheAttachWordIsTheEditorsOwnWordAndKeepsItsLastByte)
{
    auto main = makeMain();
    auto& editor = *main->parametersPanel;
    EXPECT_EQ (editor.liveWord.toUInt32(), 0x00000129u);

    // an edit left a high byte behind; the next connect rewrites bytes 0..2 only
    editor.liveWord = LiveWord_t::fromUInt32 (0x7F03141Cu);
    // Building the window already connected once and sent an attach word, so the list is emptied
    // to leave just the word of the next connect. That word turns 0x7F03141C into 0x7F000129: the
    // top byte 7F stays and the lower three become 00 01 29.
    pedal().liveWords.clear();
    main->connectButton->onClick();

    ASSERT_EQ (pedal().liveWords.size(), 1u);
    EXPECT_EQ (pedal().liveWords[0], 0x7F000129u);
    EXPECT_EQ (editor.liveWord.toUInt32(), 0x7F000129u);
}

TEST_F (EditorWiring, AnEditWordReachesThePedal)
{
    auto main = makeMain();
    auto& editor = *main->parametersPanel;
    pedal().liveWords.clear();

    // The edit is written into the editor's own word first, and onChange then sends that word. It
    // takes no argument, so the word must be complete before the call.
    LiveWords::mix (editor.liveWord, 1, LiveWords::MixSub::wet, 64);
    ASSERT_TRUE (editor.onChange != nullptr);
    editor.onChange();

    ASSERT_EQ (pedal().liveWords.size(), 1u);
    EXPECT_EQ (pedal().liveWords[0], editor.liveWord.toUInt32());
}
