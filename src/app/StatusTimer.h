#pragma once

#include <atomic>
#include <functional>
#include <vector>

/**
    The main window's status timer: the jobs of the program thread and the
    download callbacks leave a status code; each tick looks it up among the
    registered states in the order they were added. The first that matches
    stops the timer and runs its action, which sets the next state and starts
    the timer again when the chain goes on.

    On a tick where no state matched, and after an action that asks for it,
    the idle checks run (the end of a batch export). Other parts of the
    program register their own states and checks; the timer knows none.
*/
class StatusTimer
{
public:
    struct Hooks
    {
        std::function<void()> stop;
        std::function<void (int periodMs)> start;
    };

    /** What an action asks of the rest of the tick. */
    enum class After
    {
        done,
        runIdleChecks
    };

    using Action = std::function<After()>;

    StatusTimer (std::atomic<int>& timerState, Hooks hooks);

    /** An action that decides about the idle checks; pass a lambda as StatusTimer::Action ([..] { ...; return After::...; }). */
    void addState (int state, Action action);
    /** An action after which the tick ends. */
    void addState (int state, std::function<void()> action);
    void addIdleCheck (std::function<void()> check);

    /** One tick of the timer (the message thread). */
    void tick();

    /** For actions: stop and start the timer. */
    void stop() { hooks.stop(); }
    void start (int periodMs) { hooks.start (periodMs); }

    std::atomic<int>& state;

private:
    Hooks hooks;
    std::vector<std::pair<int, Action>> states;
    std::vector<std::function<void()>> idleChecks;
};
