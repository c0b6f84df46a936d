/*
 * Maps one status code per tick to a registered action; states and idle checks are tried in the
 * order they were added.
 */
#include "app/StatusTimer.h"

StatusTimer::StatusTimer (std::atomic<int>& timerState, Hooks timerHooks)
    : state (timerState), hooks (std::move (timerHooks))
{
}

void StatusTimer::addState (int code, Action action)
{
    states.emplace_back (code, std::move (action));
}

void StatusTimer::addState (int code, std::function<void()> action)
{
    addState (code, Action ([a = std::move (action)] {
                  a();
                  return After::done;
              }));
}

void StatusTimer::addIdleCheck (std::function<void()> check)
{
    idleChecks.push_back (std::move (check));
}

void StatusTimer::tick()
{
    // Read once, so a code the action stores is looked up on a later tick, not in this one.
    const int current = state.load();
    bool runChecks = true;

    for (auto& [code, action] : states)
    {
        if (code != current)
            continue;
        // Stop before the action runs: afterwards it would undo a start made by the action.
        hooks.stop();
        runChecks = action() == After::runIdleChecks;
        break;
    }

    if (runChecks)
        for (auto& check : idleChecks)
            check();
}
