#pragma once

#include "link/LiveEvent_t.h"

#include <array>
#include <cstddef>
#include <mutex>

/**
    The hand-over of live events from the live-read loop to the message thread:
    whole 4-byte events, first in first out, bounded. A full queue refuses the
    event; the loop then leaves the pedal's reports unread (the HID layer keeps
    them) until the message thread has caught up, so no event is ever lost.
*/
class LiveEventQueue
{
public:
    static constexpr size_t capacity = 256;

    /** Any thread. False when the queue is full (the event is not taken). */
    bool push (const LiveEvent_t& event);

    /** Any thread. False when the queue is empty. */
    bool pop (LiveEvent_t& event);

    bool hasRoom() const;
    size_t size() const;
    void clear();

private:
    mutable std::mutex mutex;
    std::array<LiveEvent_t, capacity> ring {};
    size_t head = 0;   // oldest event
    size_t count = 0;
};
