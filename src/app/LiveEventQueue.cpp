/*
 * Keeps events in arrival order in a fixed ring, with one mutex taken by each method; a push into
 * a full ring is refused and overwrites nothing.
 */
#include "app/LiveEventQueue.h"

bool LiveEventQueue::push (const LiveEvent_t& event)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (count == capacity)
        return false;
    ring[(head + count) % capacity] = event;
    ++count;
    return true;
}

bool LiveEventQueue::pop (LiveEvent_t& event)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (count == 0)
        return false;
    event = ring[head];
    head = (head + 1) % capacity;
    --count;
    return true;
}

// Another thread may change the answer once the lock is released, so push's own result still has
// to be checked.
bool LiveEventQueue::hasRoom() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return count < capacity;
}

size_t LiveEventQueue::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return count;
}

void LiveEventQueue::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    head = 0;
    count = 0;
}
