/*
 * Stands in for the HID layer with devices held in memory, so the program can talk to simulated
 * pedals. The entries list what is plugged in, pedals and foreign devices alike; open ties a new
 * handle to one pedal, and reads and writes go through that handle to the pedal, leaving a result
 * text for error. One mutex guards the lists, flags and counters. It is not recursive, and
 * enumerate, open, read and write call the pedal without holding it, because a pedal has a lock of
 * its own.
 */
#include "sim/SimHidInterface.h"

#include "link/LinkFraming.h"

#include <algorithm>

// A new simulation starts with one pedal plugged in, so pedal (0) works at once.
SimHidInterface::SimHidInterface()
{
    addPedal();
}

// The caller gets the same object that becomes the default, so a test can plug, unplug and count
// on the very layer the program uses.
std::shared_ptr<SimHidInterface> SimHidInterface::installAsDefault()
{
    auto sim = std::make_shared<SimHidInterface>();
    HidInterface::setDefault (sim);
    return sim;
}

// Takes no lock itself: its callers already hold the mutex, and locking it twice would hang.
std::string SimHidInterface::newPath()
{
    return "/dev/hidraw-sim" + std::to_string (nextPath++);
}

// The index must be below pedalCount, as the pointer is dereferenced unchecked.
SimPedal& SimHidInterface::pedal (size_t index) { return *pedalPtr (index); }

std::shared_ptr<SimPedal> SimHidInterface::pedalPtr (size_t index)
{
    std::lock_guard<std::mutex> l (mutex);
    size_t n = 0;
    // The count moves on for pedals only. With a pedal, a foreign device and a pedal in the list,
    // index 1 is the third entry.
    for (auto& e : entries)
        if (e.pedal != nullptr && n++ == index)
            return e.pedal;
    return nullptr;
}

size_t SimHidInterface::pedalCount() const
{
    std::lock_guard<std::mutex> l (mutex);
    size_t n = 0;
    for (auto& e : entries)
        n += e.pedal != nullptr ? 1 : 0;
    return n;
}

SimPedal& SimHidInterface::addPedal()
{
    std::lock_guard<std::mutex> l (mutex);
    Entry e;
    e.info.path = newPath();
    e.info.vendorId = LinkFraming::pedalVendorId;
    e.info.productId = LinkFraming::pedalProductId;
    e.info.manufacturer = L"Quenbridge";
    e.info.product = L"Aurelmontane";
    e.info.interfaceNumber = 0;
    e.pedal = std::make_shared<SimPedal>();
    entries.push_back (e);
    // The reference is to the shared pedal, not to the list's entry, so it stays good when the
    // list grows.
    return *entries.back().pedal;
}

void SimHidInterface::removeAllPedals()
{
    std::lock_guard<std::mutex> l (mutex);
    for (auto& e : entries)
        if (e.pedal != nullptr)
            e.pedal->unplug();
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (auto& e) { return e.pedal != nullptr; }),
                   entries.end());
}

// The entry has no pedal: enumerate lists it when the IDs match, but open passes over it.
void SimHidInterface::addForeignDevice (uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> l (mutex);
    Entry e;
    e.info.path = newPath();
    e.info.vendorId = vendorId;
    e.info.productId = productId;
    e.info.product = L"Other device";
    entries.push_back (e);
}

void SimHidInterface::setInitFails (bool fails)
{
    std::lock_guard<std::mutex> l (mutex);
    initFails = fails;
}

void SimHidInterface::setOpenFails (bool fails)
{
    std::lock_guard<std::mutex> l (mutex);
    openFails = fails;
}

SimPedal* SimHidInterface::lastOpenedPedal() const
{
    std::lock_guard<std::mutex> l (mutex);
    return lastOpened;
}

int SimHidInterface::openCount() const
{
    std::lock_guard<std::mutex> l (mutex);
    return opens;
}

int SimHidInterface::closeCount() const
{
    std::lock_guard<std::mutex> l (mutex);
    return closes;
}

int SimHidInterface::openHandleCount() const
{
    std::lock_guard<std::mutex> l (mutex);
    return (int) handles.size();
}

int SimHidInterface::init()
{
    std::lock_guard<std::mutex> l (mutex);
    initialised = ! initFails;
    return initFails ? -1 : 0;
}

int SimHidInterface::exit()
{
    std::lock_guard<std::mutex> l (mutex);
    initialised = false;
    return 0;
}

std::vector<HidDeviceInfo> SimHidInterface::enumerate (uint16_t vendorId, uint16_t productId)
{
    // the pedals are asked after the list's lock is given back: a pedal's own lock
    // may be held by a caller that looks the pedal up in this list
    std::vector<Entry> present;
    {
        std::lock_guard<std::mutex> l (mutex);
        if (initFails)
            return {};
        // The copy shares the pedals, so they stay alive in the loop below even if they are
        // removed from the list meanwhile.
        present = entries;
    }

    std::vector<HidDeviceInfo> result;
    for (auto& e : present)
    {
        if (e.pedal != nullptr && ! e.pedal->isPresent())
            continue;
        // A zero ID matches every device, as in hidapi; open has no such wildcard and needs both
        // IDs exact.
        if ((vendorId == 0 || vendorId == e.info.vendorId) && (productId == 0 || productId == e.info.productId))
            result.push_back (e.info);
    }
    return result;
}

HidHandle SimHidInterface::open (uint16_t vendorId, uint16_t productId)
{
    // as in enumerate: the pedals are asked without the list's lock
    std::vector<Entry> candidates;
    {
        std::lock_guard<std::mutex> l (mutex);
        if (initFails || openFails)
            return nullptr;
        candidates = entries;
    }

    for (auto& e : candidates)
    {
        if (e.info.vendorId != vendorId || e.info.productId != productId)
            continue;
        if (e.pedal == nullptr || ! e.pedal->isPresent())
            continue;

        auto h = std::make_unique<Handle>();
        h->pedal = e.pedal;
        // The pedal's generation at the time of opening goes with every later read and write
        // through this handle.
        h->generation = e.pedal->generation();
        // The handle's own address is the key. Moving the unique_ptr into the map does not move
        // the object, so the key stays right.
        auto key = reinterpret_cast<HidHandle> (h.get());
        std::lock_guard<std::mutex> l (mutex);
        handles[key] = std::move (h);
        lastOpened = e.pedal.get();
        ++opens;
        return key;
    }
    return nullptr;
}

// An unknown or closed handle gives nullptr, and read and write then return -1 without reaching a
// pedal.
SimHidInterface::Handle* SimHidInterface::find (HidHandle device)
{
    std::lock_guard<std::mutex> l (mutex);
    auto it = handles.find (device);
    return it != handles.end() ? it->second.get() : nullptr;
}

int SimHidInterface::write (HidHandle device, const uint8_t* data, size_t length)
{
    auto* h = find (device);
    if (h == nullptr)
        return -1;
    const int r = h->pedal->hidWrite (h->generation, data, length);
    setLastError (h, r);
    return r;
}

int SimHidInterface::readTimeout (HidHandle device, uint8_t* data, size_t length, int milliseconds)
{
    auto* h = find (device);
    if (h == nullptr)
        return -1;
    // Called without the list's lock, so a read that waits does not hold up calls from other
    // threads.
    const int r = h->pedal->hidRead (h->generation, data, length, milliseconds);
    setLastError (h, r);
    return r;
}

// Takes the mutex itself, so callers must not hold it; error reads the text under the same lock.
void SimHidInterface::setLastError (Handle* h, int result)
{
    std::lock_guard<std::mutex> l (mutex);
    h->lastError = result < 0 ? L"Device disconnected" : L"Success";
}

std::wstring SimHidInterface::error (HidHandle device)
{
    std::lock_guard<std::mutex> l (mutex);
    auto it = handles.find (device);
    return it != handles.end() ? it->second->lastError : std::wstring (L"Success");
}

void SimHidInterface::close (HidHandle device)
{
    std::lock_guard<std::mutex> l (mutex);
    // Only a handle still in the map counts, so closing one twice adds one to the counter.
    if (handles.erase (device) > 0)
        ++closes;
}

// Time comes from a pedal's clock, not the computer's. Before the first open the first pedal in
// the list supplies it, past any foreign entries; with no pedal the time is 0.
double SimHidInterface::millisecondCounter()
{
    SimPedal* clock = nullptr;
    {
        std::lock_guard<std::mutex> l (mutex);
        clock = lastOpened;
        for (size_t i = 0; clock == nullptr && i < entries.size(); ++i)
            clock = entries[i].pedal.get();
    }
    return clock != nullptr ? (double) clock->nowMs() : 0.0;
}
