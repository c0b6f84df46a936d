// Log lines with their three time-stamp forms, the log's own buffer and the
// message boxes shown from any thread.
#include "app/MainComponentFixture.h"

#include <cstdlib>
#include <ctime>
#include <thread>

// Checks how text reaches the user: a format and a clock reading become a line in a caller's
// buffer, and the main component appends such lines to its log editor. The component tests start
// by removing the simulated pedals, and the fixture's seams supply a fixed clock and record
// message boxes, so whole texts can be compared. Log lines, boxes and the reboot bubble requested
// on a worker thread are handed over, and take effect once the test runs the message loop.
TEST (LogLine, FormatsTheThreeStampFormsAndFurtherArguments)
{
    char buffer[LogLine::bufferSize];
    const std::pair<const char*, const char*> cases[] = {
        { "[%02d:%02d:%02d]:  Connecting...\n", "[09:05:03]:  Connecting...\n" },
        { "[%02d:%02d:%02d] :  USB Initialization OK.\n", "[09:05:03] :  USB Initialization OK.\n" },
        { "[%02d:%02d:%02d]: Preset copied.\n", "[09:05:03]: Preset copied.\n" },
    };
    for (const auto& [format, expected] : cases)
    {
        // These formats use only the three stamp values; the trailing 0 is a surplus argument that
        // must leave no trace.
        LogLine::format (buffer, sizeof (buffer), format, clockAt (9, 5, 3), 0);
        EXPECT_STREQ (buffer, expected);
    }

    LogLine::format (buffer, sizeof (buffer), "[%02d:%02d:%02d]:  %d of %s\n", clockAt (23, 59, 0), 7, "96");
    EXPECT_STREQ (buffer, "[23:59:00]:  7 of 96\n");
}

TEST (LogLine, ALongLineIsCutToTheBuffer)
{
    std::string longText (20000, 'x');
    char buffer[LogLine::bufferSize];
    const int full = LogLine::format (buffer, sizeof (buffer), "[%02d:%02d:%02d]:  %s", clockAt (1, 2, 3), longText.c_str());
    // The return value is the untruncated length, as with snprintf: 13 characters of stamp and
    // spacing plus the text.
    EXPECT_EQ (full, 13 + 20000);
    // What fits is 9226 characters, 13 of prefix and 9213 of text. Building a string from the
    // buffer also relies on the cut line being terminated.
    EXPECT_EQ (std::string (buffer), "[01:02:03]:  " + std::string (9226 - 13, 'x'));
}

using LogPane = MainComponentFixture;

// The stamp is the wall clock of the user's time zone, not UTC: with the zone
// 5 h 30 min east of UTC, the stamp's minute of the day is 330 minutes on.
TEST_F (LogPane, StampsAreTheLocalTimeOfTheUsersZone)
{
    sim->removeAllPedals();
    const char* oldZone = std::getenv ("TZ");
    // Copied, because changing the environment may invalidate the pointer getenv returned.
    const std::string saved = oldZone != nullptr ? oldZone : "";
    ::setenv ("TZ", "IST-5:30", 1);
    ::tzset();

    auto s = seams();
    // With no clock given, the component fills in its own, which is then called through
    // main.seams.
    s.localTime = nullptr;   // the program's own clock
    MainComponent main (s);
    const std::time_t now = std::time (nullptr);
    const std::tm stamp = main.seams.localTime();
    const std::tm line = LogLine::localNow();

    // The zone belongs to the whole process, so it is put back for later tests. A variable that
    // was unset is removed again, since set but empty is a different state.
    if (oldZone != nullptr)
        ::setenv ("TZ", saved.c_str(), 1);
    else
        ::unsetenv ("TZ");
    ::tzset();

    std::tm utc {};
    gmtime_r (&now, &utc);
    // The modulo carries past midnight: 20:00 UTC is minute 1200, plus 330 is 1530, which becomes
    // 90, or 01:30.
    const int expected = (utc.tm_hour * 60 + utc.tm_min + 330) % 1440;
    for (const auto& t : { stamp, line })
    {
        const int minute = t.tm_hour * 60 + t.tm_min;
        // now was read before both stamps, so the minute may have turned in between; one minute
        // later is accepted, also across midnight.
        EXPECT_TRUE (minute == expected || minute == (expected + 1) % 1440) << t.tm_hour << ":" << t.tm_min;
    }
}

TEST_F (LogPane, LinesAreAppendedWithTheInjectedClockAndTheCaretFollows)
{
    sim->removeAllPedals();
    auto main = makeMain();
    // Whatever construction logged is dropped, so the full text can be compared below.
    clearLog (*main);

    main->logTimestamped ("[%02d:%02d:%02d]:  Connecting...\n");
    main->logTimestamped ("[%02d:%02d:%02d] :  Reading presets failed, check the USB connection.\n");
    main->logTimestamped ("[%02d:%02d:%02d]: Preset %d copied.\n", 12);

    EXPECT_EQ (main->logEditor->getText(), "[09:05:03]:  Connecting...\n"
                                           "[09:05:03] :  Reading presets failed, check the USB connection.\n"
                                           "[09:05:03]: Preset 12 copied.\n");
    EXPECT_EQ (main->logEditor->getCaretPosition(), main->logEditor->getTotalNumChars());
    EXPECT_EQ (main->logTime.tm_hour, 9);
    EXPECT_EQ (main->logTime.tm_sec, 3);
}

TEST_F (LogPane, ALogLineLeavesABankImageInTheSharedBufferIntact)
{
    sim->removeAllPedals();
    auto main = makeMain();

    // Neighbouring bytes differ and values wrap at 256 (i = 37 gives 3), so formatting a line in
    // this buffer would show.
    for (size_t i = 0; i < MainComponent::sharedBufferSize; ++i)
        main->sharedBuffer[i] = (uint8_t) (i * 7);

    main->logTimestamped ("[%02d:%02d:%02d]:  Reading presets...\n");

    for (size_t i = 0; i < MainComponent::sharedBufferSize; ++i)
        ASSERT_EQ (main->sharedBuffer[i], (uint8_t) (i * 7)) << "byte " << i;
}

TEST_F (LogPane, BoxesFromAnyThreadAllAppearWithTheirTitles)
{
    sim->removeAllPedals();
    auto main = makeMain();

    main->showInfo ("first");
    main->showAppMessage ("second");
    // A null text still gives a box, with its title and an empty text.
    main->showInfo (nullptr);
    std::thread worker ([&] {
        main->showInfo ("from a worker");
        main->showAppMessage ("also from a worker");
    });
    // The message thread is blocked here, so a box call that waited for it would deadlock; the
    // requests must only be queued.
    worker.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Information", "first" },         { "DA Ridora", "second" },          { "Information", "" },
        { "Information", "from a worker" }, { "DA Ridora", "also from a worker" },
    };
    EXPECT_EQ (probe.boxes, expected);
}

TEST_F (LogPane, RebootBubbleShowsItsTextAndStartsThe2500msTick)
{
    sim->removeAllPedals();
    auto main = makeMain();
    ASSERT_FALSE (main->isTimerRunning());

    main->showRebootBubble();

    EXPECT_EQ (main->rebootBubbleText.getText(), "Pedal rebooting...");
    EXPECT_TRUE (main->bubble->isVisible());
    EXPECT_TRUE (main->isTimerRunning());
    EXPECT_EQ (main->getTimerInterval(), 2500);
    main->stopTimer();
}

TEST_F (LogPane, LinesAndTheBubbleFromAWorkerAreHandedToTheMessageThreadInOrder)
{
    sim->removeAllPedals();
    auto main = makeMain();
    clearLog (*main);

    // A mark that differs from the injected 09:05:03, so a worker storing its stamp here would be
    // noticed.
    main->logTime = clockAt (1, 1, 1);
    std::thread worker ([&] {
        for (int i = 0; i < 20; ++i)
            main->logTimestamped ("[%02d:%02d:%02d]:  line %d\n", i);
        // Appended as it is, without a stamp.
        main->appendLog ("plain\n");
        main->showRebootBubble();
    });
    worker.join();
    EXPECT_TRUE (main->logEditor->isEmpty());   // nothing touched the pane off the message thread
    // nor the message thread's own stamp
    EXPECT_EQ (main->logTime.tm_hour, 1);

    // One run delivers all 22 requests: twenty lines, the plain text and the bubble.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::String expected;
    for (int i = 0; i < 20; ++i)
        expected << "[09:05:03]:  line " << i << "\n";
    EXPECT_EQ (main->logEditor->getText(), expected + "plain\n");
    EXPECT_TRUE (main->bubble->isVisible());
    EXPECT_EQ (main->getTimerInterval(), 2500);
    main->stopTimer();
}
