/*
 * Builds a live patch editor for each test and lets the test drive it through the state it shares
 * with its owner. The editor works on the fixture's own record, tree and time integers, so show
 * copies a record into params, picks the engine and asks for a refresh, after which a test reads
 * the controls. Two counts are kept apart: changes for the editor's onChange, notifications for
 * messages of the single controls. Listeners are attached once the editor is built and must come
 * off before it is destroyed.
 */
#pragma once

// A patch editor built as its owner builds it: a fresh shared tree, a zeroed
// record and the four time integers at 0, 30, 0, 30; sized as in the window
// with the library closed. Every notification of its controls is counted.
#include <gtest/gtest.h>

#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"

#include <functional>
#include <memory>

struct ListenerCounter : juce::Button::Listener, juce::Slider::Listener, juce::ComboBox::Listener
{
    int calls = 0;
    void buttonClicked (juce::Button*) override { ++calls; }
    // Hovering and pressing a button arrive here as well, so counting them would make calls depend
    // on more than clicks.
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override { ++calls; }
    void comboBoxChanged (juce::ComboBox*) override { ++calls; }
};

class EditorFixture : public ::testing::Test
{
protected:
    juce::ValueTree tree { "SharedParamsValueTree" };
    Parameters_t params {};
    int timeIndexX = 0, timeValueX = 30, timeIndexY = 0, timeValueY = 30;
    std::unique_ptr<QZ_parameters> editor;
    int changes = 0;
    ListenerCounter notifications;

    // The listeners go on last, so messages that controls send while the editor is built and sized
    // are not counted.
    void SetUp() override
    {
        editor = std::make_unique<QZ_parameters> (tree, params, timeIndexX, timeValueX, timeIndexY, timeValueY);
        editor->onChange = [this] { ++changes; };
        editor->setSize (970, 541);
        listenToEveryControl();
    }

    // notifications is declared after editor and so would be destroyed before it; removing it and
    // resetting the editor here keeps the controls from calling a listener that is gone.
    void TearDown() override
    {
        forEachControl ([this] (juce::Component& c) {
            if (auto* b = dynamic_cast<juce::Button*> (&c)) b->removeListener (&notifications);
            if (auto* s = dynamic_cast<juce::Slider*> (&c)) s->removeListener (&notifications);
            if (auto* x = dynamic_cast<juce::ComboBox*> (&c)) x->removeListener (&notifications);
        });
        editor.reset();
    }

    // the children and the controls that are built but never added
    void forEachControl (const std::function<void (juce::Component&)>& fn)
    {
        for (auto* child : editor->getChildren())
            fn (*child);
        // The casts give the braced list the single element type it needs. These four get the
        // counter and a line in describe although getChildren does not return them.
        for (juce::Component* c : { (juce::Component*) editor->algorithmXChoice.get(), (juce::Component*) editor->algorithmYChoice.get(),
                                    (juce::Component*) editor->dspXTabButton.get(), (juce::Component*) editor->dspYTabButton.get() })
            fn (*c);
    }

    void listenToEveryControl()
    {
        forEachControl ([this] (juce::Component& c) {
            if (auto* b = dynamic_cast<juce::Button*> (&c)) b->addListener (&notifications);
            if (auto* s = dynamic_cast<juce::Slider*> (&c)) s->addListener (&notifications);
            if (auto* x = dynamic_cast<juce::ComboBox*> (&c)) x->addListener (&notifications);
        });
    }

    // shows a record with the given engine in front
    void show (const Parameters_t& record, int engine = 0)
    {
        // Copied into the existing object, because the editor refers to params. The engine flags
        // have to be set before the refresh, which shows the engine they name.
        params = record;
        editor->showDspX = engine == 0;
        editor->showDspY = engine != 0;
        editor->updateFromParameters();
    }

    // Every property of every control that the refresh writes, one line each.
    juce::StringArray describe()
    {
        juce::StringArray lines;
        int index = 0;
        forEachControl ([&] (juce::Component& c) {
            // The type name depends on the compiler and the look-and-feel address on the run, so
            // these lines can be compared just within one run.
            juce::String s = juce::String (index++) + " " + typeid (c).name() + " " + c.getBounds().toString()
                           + (c.isVisible() ? " visible" : " hidden") + (c.isEnabled() ? "" : " disabled")
                           + " laf " + juce::String::toHexString ((juce::pointer_sized_int) &c.getLookAndFeel());
            if (auto* b = dynamic_cast<juce::Button*> (&c))
                s << " text '" << b->getButtonText() << "' on " << (int) b->getToggleState()
                  << " colours " << b->findColour (juce::TextButton::buttonColourId).toString()
                  << "/" << b->findColour (juce::TextButton::buttonOnColourId).toString();
            if (auto* sl = dynamic_cast<juce::Slider*> (&c))
                s << " range " << sl->getMinimum() << ".." << sl->getMaximum() << " value " << sl->getValue()
                  << " text '" << sl->getTextFromValue (sl->getValue()) << "'";
            if (auto* x = dynamic_cast<juce::ComboBox*> (&c))
                s << " items " << x->getNumItems() << " selected " << x->getSelectedId();
            if (auto* l = dynamic_cast<juce::Label*> (&c))
                s << " text '" << l->getText() << "'";
            lines.add (s);
        });
        return lines;
    }
};

// Record builders.
namespace rec
{
inline Parameters_t delay (int id, int tdly, bool bpm = false, bool synced = false)
{
    Parameters_t p = PresetRecord::startupRecord();
    p.algoId_X = (uint8_t) id;
    p.algoId_Y = 32;
    p.Tdly_X = (uint16_t) tdly;
    PresetRecord::set (p, PresetRecord::tempoUnit (0), bpm ? 1 : 0);
    PresetRecord::set (p, PresetRecord::tempoMode (0), synced ? 1 : 0);
    const auto defaults = AlgorithmCatalogue::defaultParameters (id);
    // Slots count from 1 and the defaults array from 0, so slot 1 takes defaults[0].
    for (int s = 1; s <= 8; ++s)
        *PresetRecord::parameter (p, 0, s) = defaults[(size_t) s - 1];
    return p;
}

// Starts from a delay record, so Tdly_X stays at 500; the id and the eight slots are then
// overwritten with the reverb's.
inline Parameters_t reverb (int id, int preDelay)
{
    Parameters_t p = delay (0, 500);
    p.algoId_X = (uint8_t) id;
    p.Trvb_X = (uint16_t) preDelay;
    const auto defaults = AlgorithmCatalogue::defaultParameters (id);
    for (int s = 1; s <= 8; ++s)
        *PresetRecord::parameter (p, 0, s) = defaults[(size_t) s - 1];
    return p;
}
} // namespace rec
