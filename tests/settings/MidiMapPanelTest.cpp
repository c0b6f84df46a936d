// The MIDI CC map and its panel: the edit rule with its swaps, the factory
// reset, pages and what a map read from the pedal shows.
#include <gtest/gtest.h>

#include "settings/MidiCCMap_t.h"
#include "settings/QZ_midiPanel.h"

#include <memory>

TEST (MidiCCMap, TypedTextsGiveTheirLeadingNumberWithinRange)
{
    const std::pair<const char*, int> cases[] = { { "5", 5 }, { "300", 127 }, { "-4", 0 }, { "abc", 0 }, { "", 0 },
                                                  { " 12x", 12 }, { "127", 127 }, { "99999999999999999999", 127 }, { "+3", 3 } };
    for (const auto& [text, cc] : cases)
        EXPECT_EQ (MidiCCMap_t::parseCC (text), cc) << text;
}

TEST (MidiCCMap, AnEditTakingAnotherFunctionsNumberSwapsTheTwo)
{
    auto map = MidiCCMap_t::factory();
    auto edit = map.setCC (0, 5);
    EXPECT_EQ (edit.swappedWith, 5);
    EXPECT_EQ (map.bytes[0], 5);
    EXPECT_EQ (map.bytes[5], 0);

    // the number it already has: nothing to swap
    edit = map.setCC (0, 5);
    EXPECT_EQ (edit.swappedWith, -1);

    // numbers held past the functions never count as taken
    map = MidiCCMap_t::factory();
    edit = map.setCC (3, 100);
    EXPECT_EQ (edit.swappedWith, -1);
    EXPECT_EQ (map.bytes[3], 100);
    EXPECT_EQ (map.bytes[100], 100);

    // a duplicate read from the pedal: the first function from 0 up is the partner
    map = MidiCCMap_t::factory();
    map.bytes[10] = 7;
    edit = map.setCC (20, 7);
    EXPECT_EQ (edit.swappedWith, 7);
    EXPECT_EQ (map.bytes[7], 20);
    EXPECT_EQ (map.bytes[10], 7);

    map.resetToFactory();
    EXPECT_EQ (map.bytes, MidiCCMap_t::factory().bytes);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (map.bytes[(size_t) i], i);
}

namespace
{
struct MidiPanel
{
    std::unique_ptr<QZ_midiPanel> panel = std::make_unique<QZ_midiPanel>();
    std::vector<std::pair<juce::String, juce::String>> messages;
    int confirmations = 0;
    bool answer = true;

    MidiPanel()
    {
        panel->setSize (700, 550);
        panel->showMessage = [this] (const juce::String& t, const juce::String& m) { messages.emplace_back (t, m); };
        panel->confirmFactoryReset = [this] { ++confirmations; return answer; };
    }

    void type (int function, const juce::String& text)
    {
        // as the label's editor commits it
        panel->box (function).setText (text, juce::sendNotificationSync);
    }

    juce::String shown (int function) { return panel->box (function).getText(); }

    // through the box's own editor, committed by leaving it
    void typeInEditor (int function, const juce::String& text)
    {
        auto& box = panel->box (function);
        box.showEditor();
        auto* editor = box.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        box.hideEditor (false);
    }
};
} // namespace

TEST (MidiMapPanel, TypedNumbersFollowTheEditRule)
{
    MidiPanel p;
    p.type (0, "5");
    EXPECT_EQ (p.shown (0), "5");
    EXPECT_EQ (p.shown (5), "0");
    ASSERT_EQ (p.messages.size(), 1u);
    EXPECT_EQ (p.messages[0].first, "MIDI Configuration");
    EXPECT_EQ (p.messages[0].second, "This CC number was previously used by \"Set Wet Level on X \" function.\nMapping swapped.");

    p.messages.clear();
    p.type (0, "5");
    EXPECT_TRUE (p.messages.empty());

    // 300 is 127; function 127 does not exist, so no partner
    p.type (1, "300");
    EXPECT_EQ (p.shown (1), "127");
    EXPECT_EQ (p.panel->map.bytes[1], 127);
    EXPECT_TRUE (p.messages.empty());

    // -4 is 0, which function 5 now has: a swap with a partner on another page
    p.typeInEditor (2, "-4");
    EXPECT_EQ (p.shown (2), "0");
    EXPECT_EQ (p.shown (5), "2");
    EXPECT_EQ (p.messages.size(), 1u);
}

TEST (MidiMapPanel, AMapReadFromThePedalIsShownUnchanged)
{
    MidiPanel p;
    MidiCCMap_t read;
    for (int i = 0; i < 128; ++i)
        read.bytes[(size_t) i] = (uint8_t) (200 - i);
    read.bytes[1] = read.bytes[0];   // a duplicate as the pedal holds it
    p.panel->setMap (read);

    EXPECT_EQ (p.panel->map.bytes, read.bytes);
    EXPECT_EQ (p.shown (0), "200");
    EXPECT_EQ (p.shown (1), "200");
    EXPECT_EQ (p.shown (78), "122");
    EXPECT_TRUE (p.messages.empty());
}

TEST (MidiMapPanel, FactoryResetAsksFirstAndSwapsSilently)
{
    MidiPanel p;
    MidiCCMap_t read;
    for (int i = 0; i < 128; ++i)
        read.bytes[(size_t) i] = (uint8_t) ((i + 1) % 128);
    p.panel->setMap (read);

    p.answer = false;
    p.panel->resetButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (p.confirmations, 1);
    EXPECT_EQ (p.panel->map.bytes, read.bytes);

    p.answer = true;
    p.panel->resetButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (p.confirmations, 2);
    EXPECT_EQ (p.panel->map.bytes, MidiCCMap_t::factory().bytes);
    for (int i = 0; i < 79; ++i)
        EXPECT_EQ (p.shown (i), juce::String (i));
    EXPECT_TRUE (p.messages.empty());

    // edits report swaps again after the reset
    p.type (4, "6");
    EXPECT_EQ (p.messages.size(), 1u);
}

TEST (MidiMapPanel, PagesShowTheirFunctionsInOneColumn)
{
    MidiPanel p;
    const int firsts[] = { 0, 4, 21, 41, 49, 55, 68 };
    const int counts[] = { 4, 17, 20, 8, 6, 13, 11 };
    for (int page = 0; page < 7; ++page)
    {
        p.panel->showPage (page);
        for (int i = 0; i < 79; ++i)
        {
            const bool onPage = i >= firsts[page] && i < firsts[page] + counts[page];
            EXPECT_EQ (p.panel->box (i).isVisible(), onPage) << "page " << page << " function " << i;
            if (onPage)
                EXPECT_EQ (p.panel->box (i).getBounds(), juce::Rectangle<int> (196, 55 + 22 * (i - firsts[page]), 84, 22));
        }
    }
    EXPECT_EQ (p.panel->saveButton->getBounds(), juce::Rectangle<int> (166, 512, 113, 28));
    EXPECT_EQ (p.panel->pageButtons[6]->getX(), 600);
}
