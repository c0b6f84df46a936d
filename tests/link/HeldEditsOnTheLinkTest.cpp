// Edits held while the pedal is late, on the link to the simulated pedal: what reaches the pedal's
// edit buffer once it answers, against a pedal that got the same edits in step, and what the log
// pane says about them.
#include "HeldEditsTesting.h"
#include "LinkTestFixture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
SimFaultRule lateBy (int command, int delayMs)
{
    auto r = fault (SimFault::lateReply, command);
    r.delayMs = delayMs;
    return r;
}

using HeldRecord = InStepPedal::Record;
} // namespace

class HeldEditsOnTheLink : public LinkTest
{
protected:
    std::vector<juce::String> notices;
    int wordsCanGo = 0;

    void SetUp() override
    {
        LinkTest::SetUp();
        usb.busFree = 1;
        usb.onNotice = [this] (const juce::String& text) { notices.push_back (text); };
        usb.onWordsCanGo = [this] { ++wordsCanGo; };
        connect();
    }

    void connect()
    {
        withLinkLinesCaptured ([&] { ASSERT_EQ (usb.getPedalInfo(), 64); });
        pedal.clearLog();
    }

    /** The live read as the program runs it, for ms of the pedal's time. */
    void liveReadFor (int ms)
    {
        uint8_t report[12];
        const auto end = pedal.nowMs() + ms;
        for (int i = 0; i < ms / 100 + 200 && pedal.nowMs() < end; ++i)
            if (usb.readLiveReport (report, 12, 100) >= 5)
                pedal.noteDispatchedEvent (report + 1);
    }

    /** A preset read whose reply comes 2.1 s late: the link is out of step until it comes. */
    void stall()
    {
        pedal.addFault (lateBy (0x06, 2100));
        uint8_t record[96];
        EXPECT_NE (usb.readPreset (3, record, 0), 0);
    }

    /** The message loop: what the owner was asked to send goes, until nothing is held or tries runs out. */
    void sendWhatIsHeld (const std::function<void()>& beforeSending = {}, int tries = 40)
    {
        for (int i = 0; i < tries && (usb.keptLiveWords() > 0 || usb.editBufferKept()); ++i)
        {
            liveReadFor (250);
            if (std::exchange (wordsCanGo, 0) > 0)
            {
                if (beforeSending)
                    beforeSending();
                usb.sendKeptLiveWords();
            }
        }
    }

    bool noticeSaysSent() const
    {
        return std::any_of (notices.begin(), notices.end(), [] (const juce::String& n) { return n.contains ("were sent") || n.contains ("was sent"); });
    }
};

// The apply after a restored bank loads the restored preset into the edit buffer: what was held
// for the one before is void, as after an edit-buffer write, and the log says it was dropped.
TEST_F (HeldEditsOnTheLink, AnApplyAfterARestoreVoidsWhatWasHeld)
{
    auto restored = pedal.bank();
    for (auto& b : restored)
        b = (uint8_t) (b ^ 0x21);

    struct Case
    {
        const char* name;
        std::function<void()> hold;
        const char* dropped;
    };
    HeldRecord library = SimPedal::defaultPreset (70);
    const Case cases[] = {
        { "held words", [&] {
              usb.sendLiveWord (0x00010113);
              usb.sendLiveWord (0x00020114);
          }, "2 held edit(s) were dropped: another preset replaces the pedal's edit buffer." },
        { "a held preset and a word", [&] {
              EXPECT_EQ (usb.writeEditBuffer (library.data()), 2);
              usb.sendLiveWord (0x00020114);
          }, "The held preset and 1 edit(s) were dropped: another preset replaces the pedal's edit buffer." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        notices.clear();
        wordsCanGo = 0;
        withLinkLinesCaptured ([&] {
            stall();
            c.hold();
            liveReadFor (3000);   // the pedal answers: the held edits can go once the restore is done
            ASSERT_GT (wordsCanGo, 0);
            ASSERT_EQ (usb.writeAllPresets (restored.data()), 0);
            ASSERT_EQ (usb.sendApplyRequest(), 12);
            sendWhatIsHeld();
        });
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_FALSE (usb.editBufferKept());
        EXPECT_TRUE (std::equal (pedal.editBuffer.begin(), pedal.editBuffer.end(),
                                 restored.begin() + 96 * pedal.currentPreset))
            << "the edit buffer holds the restored preset";
        EXPECT_TRUE (pedal.liveWords.empty());
        ASSERT_FALSE (notices.empty());
        EXPECT_EQ (notices.back(), c.dropped);
        EXPECT_FALSE (noticeSaysSent());
        pedal.clearLog();
    }
}

// Beyond the held words the editor's record goes as one edit-buffer write: on firmware without
// the input pad word it keeps the pedal's own pad (the editor's went by no word in step); with the
// word the editor's value is what the pedal got. The pedal ends as one that got the edits in step.
TEST_F (HeldEditsOnTheLink, TheHeldRecordLeavesTheEditBufferAsEditsInStep)
{
    pedal.presetReadSelects = true;
    struct Case
    {
        const char* name;
        int minor;
        bool padWordSent;         // the editor sent the pad as a word (firmware 1.6.0 on)
        int pedalsOwnPad;         // the pedal's own control changed the pad first (-1: not)
    };
    for (const auto& c : { Case { "firmware 1.5, the pad changed in the editor", 5, false, -1 },
                           Case { "firmware 1.5, the pad changed on the pedal and in the editor", 5, false, 4 },
                           Case { "firmware 1.6, the pad word sent", 6, true, -1 } })
    {
        SCOPED_TRACE (c.name);
        pedal.firmwareMinor = c.minor;
        connect();
        InStepPedal inStep;
        HeldRecord editor {};
        usb.editBufferRecord = [&] (uint8_t* out) { std::memcpy (out, editor.data(), 96); };
        withLinkLinesCaptured ([&] {
            // the program picks preset 6: the pedal's buffer and the editor hold it
            uint8_t record[96];
            ASSERT_EQ (usb.readPreset (6, record, 1), 0);
            std::memcpy (editor.data(), record, 96);
            inStep.show (editor);
            if (c.pedalsOwnPad >= 0)
            {
                pedal.editOnPedal (15, 6, (uint8_t) c.pedalsOwnPad);
                liveReadFor (200);
                editor[53] = (uint8_t) c.pedalsOwnPad;
                auto shown = inStep.shows();
                shown[53] = (uint8_t) c.pedalsOwnPad;
                inStep.show (shown);
            }
            // the input pad set to -7 dB in the editor
            editor[53] = 7;
            if (c.padWordSent)
            {
                inStep.edit (0x00070624);
                ASSERT_EQ (usb.sendLiveWord (0x00070624), 0);
            }

            stall();
            for (uint32_t i = 0; i < 40; ++i)
            {
                inStep.edit (unmergedEditWord (i));
                const auto shown = inStep.shows();
                std::copy (shown.begin(), shown.begin() + 53, editor.begin());   // every field but the pad
                std::copy (shown.begin() + 54, shown.end(), editor.begin() + 54);
                EXPECT_EQ (usb.sendLiveWord (unmergedEditWord (i)), 1);
            }
            ASSERT_TRUE (usb.editBufferKept());
            sendWhatIsHeld();
        });
        EXPECT_FALSE (usb.editBufferKept());
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_EQ (pedal.editBuffer, inStep.shows()) << "the pedal's edit buffer as the edits in step leave it";
        usb.editBufferRecord = nullptr;
        pedal.clearLog();
    }
}

// The bound is the link's: a program that has not wired the editor's record still holds no more
// than maxKeptWords words; the edits beyond them are refused and the user is told once.
TEST_F (HeldEditsOnTheLink, HeldWordsStayBoundedWithoutTheEditorsRecord)
{
    size_t mostKept = 0;
    std::vector<int> results;
    withLinkLinesCaptured ([&] {
        stall();
        for (uint32_t i = 0; i < 2000; ++i)
        {
            results.push_back (usb.sendLiveWord (unmergedEditWord (i)));
            mostKept = std::max (mostKept, usb.keptLiveWords());
        }
        sendWhatIsHeld();
    });
    EXPECT_LE (mostKept, QZ_usbController::maxKeptWords);
    EXPECT_EQ (std::count (results.begin(), results.end(), 1), (long) QZ_usbController::maxKeptWords);
    EXPECT_EQ (std::count (results.begin(), results.end(), -1), (long) (2000 - QZ_usbController::maxKeptWords));
    std::vector<uint32_t> first;
    for (uint32_t i = 0; i < QZ_usbController::maxKeptWords; ++i)
        first.push_back (unmergedEditWord (i));
    EXPECT_EQ (pedal.liveWords, first) << "the held words, in their order";
    ASSERT_EQ (notices.size(), 3u);
    EXPECT_EQ (notices[1], "The pedal is still late: too many edits are held, the newest are not sent to it.");
    EXPECT_EQ (notices[2], "The held edits were sent to the pedal.");
}

// The edit that turns the held words into the editor's record is counted with them: voided,
// the line names every edit held.
TEST_F (HeldEditsOnTheLink, TheEditThatTurnsTheWordsIntoTheRecordIsCounted)
{
    InStepPedal editor;
    usb.editBufferRecord = [&] (uint8_t* out) { std::memcpy (out, editor.shows().data(), 96); };
    withLinkLinesCaptured ([&] {
        stall();
        for (uint32_t i = 0; i <= QZ_usbController::maxKeptWords; ++i)
        {
            editor.edit (unmergedEditWord (i));
            usb.sendLiveWord (unmergedEditWord (i));
        }
        ASSERT_TRUE (usb.editBufferKept());
        pedal.changePresetOnPedal (40);
        liveReadFor (300);
    });
    ASSERT_FALSE (notices.empty());
    EXPECT_EQ (notices.back(), "33 held edit(s) were dropped: the pedal switched to another preset.");
}

// A word copying or exchanging preset slots, sent once the pedal answers again while held edits
// still wait (more than one call sends, a held record, a held preset): it never goes before them;
// refused, it is not sent at all; and the held edits all reach the pedal.
TEST_F (HeldEditsOnTheLink, APresetSlotWordNeverGoesBeforeTheHeldEdits)
{
    constexpr uint32_t slotWord = 0x0205012A;
    InStepPedal editor;
    HeldRecord library = SimPedal::defaultPreset (70);
    struct Case
    {
        const char* name;
        std::function<void()> hold;
    };
    auto edits = [&] (uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            editor.edit (unmergedEditWord (i));
            usb.sendLiveWord (unmergedEditWord (i));
        }
    };
    const Case cases[] = {
        { "more words than one call sends", [&] { edits (QZ_usbController::keptWordsPerCall + 4); } },
        { "the editor's record and words behind it", [&] { edits (QZ_usbController::maxKeptWords + 8); } },
        { "a held preset", [&] { usb.writeEditBuffer (library.data()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        usb.editBufferRecord = [&] (uint8_t* out) { std::memcpy (out, editor.shows().data(), 96); };
        int result = 0;
        withLinkLinesCaptured ([&] {
            stall();
            c.hold();
            liveReadFor (3000);   // back in step, nothing held has gone yet
            result = usb.sendLiveWord (slotWord);
            sendWhatIsHeld();
        });
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_FALSE (usb.editBufferKept());
        const auto commands = pedal.requestCommands();
        const auto slot = std::find (commands.begin(), commands.end(), 0x2A);
        if (result == 0)
        {
            ASSERT_NE (slot, commands.end());
            EXPECT_TRUE (std::none_of (slot, commands.end(), [] (int cmd) { return cmd == 0x12 || cmd == 0x15; }))
                << "a held edit went after the slot word";
        }
        else
        {
            EXPECT_EQ (slot, commands.end()) << "refused, yet sent";
        }
        usb.editBufferRecord = nullptr;
        pedal.clearLog();
    }
}

// Two engine exchanges held one after the other are two: the pedal ends with its engines where
// the editor shows them.
TEST_F (HeldEditsOnTheLink, TwoEngineExchangesInARowAreBothSent)
{
    InStepPedal editor;
    const std::vector<uint32_t> words = { 0x00280115, 0x00000128, 0x00000128, 0x00320115 };
    withLinkLinesCaptured ([&] {
        stall();
        for (const auto w : words)
        {
            editor.edit (w);
            EXPECT_EQ (usb.sendLiveWord (w), 1);
        }
        sendWhatIsHeld();
    });
    EXPECT_EQ (pedal.liveWords, words);
    EXPECT_EQ (pedal.editBuffer, editor.shows());
}

// A preset picked during a stall, no edit held, and the reply of the probe that would bring the
// link back is lost: the live read asks the owner again, the preset is read and the editor shows it.
TEST_F (HeldEditsOnTheLink, APresetPickedBehindALostProbeIsReadWithNoEditHeld)
{
    pedal.presetReadSelects = true;
    HeldRecord editor {};
    int waiting = -1;
    auto pick = [&] (int preset) {
        uint8_t record[96];
        if (usb.readPreset (preset, record, 1) == 0)
        {
            std::memcpy (editor.data(), record, 96);
            waiting = -1;
        }
        else if (usb.waitsForStep())
        {
            waiting = preset;
            usb.callWhenInStep();
        }
    };
    withLinkLinesCaptured ([&] {
        pedal.addFault (fault (SimFault::noReply, 0x06));
        uint8_t record[96];
        EXPECT_NE (usb.readPreset (4, record, 1), 0);
        auto lost = fault (SimFault::noReply, 0x00);
        lost.when = [] (const Bytes& r) { return r[0] == 0x3F; };
        pedal.addFault (lost);
        pick (50);
        ASSERT_EQ (waiting, 50) << "held back by the stall";
        ASSERT_EQ (usb.keptLiveWords(), 0u);
        for (int i = 0; i < 40 && waiting >= 0; ++i)
        {
            liveReadFor (250);
            if (std::exchange (wordsCanGo, 0) > 0)
                pick (waiting);
        }
    });
    EXPECT_EQ (waiting, -1) << "the picked preset was never read";
    EXPECT_EQ (editor, pedal.presets[50]);
    EXPECT_EQ (pedal.currentPreset, 50);
}

// The owner is told the held edits can go outside the link's transactions: a handler that sends at
// once finds the bus free and no live read inside its read, and every held word reaches the pedal.
TEST_F (HeldEditsOnTheLink, AnOwnerThatSendsAtOnceIsCalledOutsideTheTransactions)
{
    int calledInside = 0;
    usb.onWordsCanGo = [&] {
        if (usb.busFree.load() == 0 || usb.liveReadActive.load() != 0)
        {
            ++calledInside;   // sending now would wait for itself
            return;
        }
        usb.sendKeptLiveWords();
    };
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < QZ_usbController::keptWordsPerCall + 8; ++i)
        words.push_back (unmergedEditWord (i));
    withLinkLinesCaptured ([&] {
        stall();
        for (const auto w : words)
            usb.sendLiveWord (w);
        liveReadFor (3000);
    });
    EXPECT_EQ (calledInside, 0);
    EXPECT_EQ (usb.keptLiveWords(), 0u);
    EXPECT_EQ (pedal.liveWords, words);
}
