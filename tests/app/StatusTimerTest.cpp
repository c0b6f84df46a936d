/*
 * Drives the status timer by hand, setting the shared state and calling tick, and compares a trace
 * of the hooks, actions and idle checks. A state with an action stops the timer first, and the
 * action may restart it; other states run just the idle checks.
 */
#include "app/StatusTimer.h"

#include <gtest/gtest.h>

#include <string>

TEST (StatusTimer, FirstMatchingStateStopsTheTimerAndActsOtherwiseIdleChecksRun)
{
    std::atomic<int> state { -1 };
    std::string trace;
    StatusTimer timer (state, { [&] { trace += "stop "; }, [&] (int ms) { trace += "start" + std::to_string (ms) + " "; } });

    timer.addState (100, [&] {
        trace += "100 ";
        state = 103;
        timer.start (3000);
    });
    timer.addState (103, [&] {
        trace += "103 ";
        state = -1;
    });
    // Returning runIdleChecks lets the idle checks follow this action in the same tick; the void
    // actions above end the tick.
    timer.addState (152, StatusTimer::Action ([&] {
        trace += "152 ";
        state = -1;
        return StatusTimer::After::runIdleChecks;
    }));
    timer.addIdleCheck ([&] { trace += "idle "; });

    struct Case { int state; const char* trace; int next; };
    const Case cases[] = {
        { 100, "stop 100 start3000 ", 103 },
        { 103, "stop 103 ", -1 },
        { -1, "idle ", -1 },
        { 101, "idle ", 101 },   // a state without action: nothing but the idle checks
        { 152, "stop 152 idle ", -1 },
    };
    for (const auto& c : cases)
    {
        trace.clear();
        state = c.state;
        timer.tick();
        EXPECT_EQ (trace, c.trace) << c.state;
        EXPECT_EQ (state.load(), c.next) << c.state;
    }
}
