#pragma once

// A walk of transfers between the link's owed list and a plain model of the pedal, on a virtual clock.
// The pedal answers each request once, in order, a few ms apart, and may lose, delay, cut or spoil a
// reply, send a report nobody asked for or send a reply twice (two such faults in a transfer at most).
// The link's side is the controller's exchange as plain code: a report pays what OwedReplies says, a
// retry goes at once when only its own sends are owed, out of step a probe goes first, and a transfer
// ends with its fence (a settings read, asked again when its reply is spoilt, cut or late) and proof (a
// read is made once more when it fails).
// The walk counts a transfer reported as a success that carried another request's answer (wrong data),
// and a pedal that answers again, yet no transfer succeeds within three tries (locked out). A reply sent
// twice and a later reply of the same transfer lost cancel out: no report is surplus at the end and no
// counting rule can see it. Wrong data of a transfer with exactly those two faults is the residue, counted
// apart from the rest (which must stay 0), with the number of such transfers it is a rate of. A stray
// report and a later loss are the same pair when the stray is taken for a spoilt reply and the reply of the
// request asked again is a record spelling the identify reply byte for byte (taken for the probe's): that
// residue is counted apart too.
#include "link/LinkFraming.h"
#include "link/OwedReplies.h"
#include "link/FenceRequest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace OwedRepliesWalk
{
using Bytes = std::vector<uint8_t>;

/** Where the walk's choices come from: the fuzzer's bytes or a seeded generator. */
using Pick = std::function<int (int n)>;   // 0 .. n - 1

enum class Fault { none, lost, late, cut, spoilt, stray, repeated };

struct Results
{
    long transfers = 0, succeeded = 0, wrong = 0, locked = 0, faults = 0;
    long repeatAndLoss = 0;   // transfers whose two faults are a reply sent twice and a later reply lost ...
    long residue = 0;         // ... and those of them that gave wrong data (not counted in wrong)
    long strayAndLoss = 0;    // the same for a stray report and a later reply lost ...
    long strayResidue = 0;    // ... (wrong only with a record spelling the identify reply, see above)
};

class Pedal
{
public:
    double now = 0;
    int replyDelayMs = 0;
    bool line = false;
    uint8_t filler = 0;
    std::map<int, uint8_t> memory;   // slot -> value
    /** A fault for the request written once skip others were let through since it was planned. */
    struct Planned
    {
        Fault fault = Fault::none;
        int skip = 0;
        int ms = 0;
    };
    std::vector<Planned> faults;

    Bytes identifyReply() const
    {
        Bytes r (64, filler);
        r[0] = 0x3F;
        const uint8_t info[10] = { 0, 'A', 'B', '1', '2', '3', '4', 0x16, 2, 0x21 };
        std::memcpy (r.data() + 1, info, sizeof (info));
        LinkFraming::appendCrc (r.data() + 1, 10);
        return r;
    }

    /** A record's 32 bytes: slot 3 holding 0 spells the identify reply (bytes 1..32 of it). */
    Bytes payload (int slot) const
    {
        const uint8_t value = memory.count (slot) ? memory.at (slot) : 0;
        Bytes p (32);
        if (slot == 3 && value == 0 && filler == 0)
        {
            const auto id = identifyReply();
            std::copy (id.begin() + 1, id.begin() + 33, p.begin());
            return p;
        }
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (uint8_t) (slot * 29 + value * 13 + i);
        return p;
    }

    void write (const Bytes& request)
    {
        Bytes reply;
        if (request[1] == 0x00)
            reply = identifyReply();
        else if (request[1] == 0x02)
        {
            // the settings: a 39-byte report, its count byte 0x26
            reply.assign (39, filler);
            reply[0] = 0x26;
            for (size_t i = 1; i <= 25; ++i)
                reply[i] = (uint8_t) (0x40 + i);
            LinkFraming::appendCrc (reply.data() + 1, 25);
        }
        else if (request[1] == 0x06)
        {
            reply.assign (64, filler);
            reply[0] = 0x3F;
            const auto p = payload (request[2]);
            std::copy (p.begin(), p.end(), reply.begin() + 1);
            LinkFraming::appendCrc (reply.data() + 1, 32);
        }
        else
        {
            // a write: 0x07 slot value, refused when the value is 0xFF
            const bool refused = request[3] == 0xFF;
            if (! refused)
                memory[request[2]] = request[3];
            reply = { 0x01, (uint8_t) (refused ? 0xFF : 0x00) };
        }

        // the planned fault due on this request (each planned for a request of its own)
        Planned f;
        for (auto it = faults.begin(); it != faults.end();)
        {
            if (it->skip-- == 0)
            {
                f = *it;
                it = faults.erase (it);
            }
            else
                ++it;
        }
        double due = std::max (now, lastDue) + replyDelayMs;
        switch (f.fault)
        {
            case Fault::lost: return;
            case Fault::late: due = std::max (due, now + f.ms); break;
            case Fault::cut: reply.resize ((size_t) std::min ((int) reply.size(), 1 + f.ms % 40)); break;
            case Fault::spoilt: reply[std::min ((size_t) 12, reply.size() - 1)] ^= 0x5A; break;
            default: break;
        }
        lastDue = due;
        enqueue (reply, due);
        if (f.fault == Fault::stray)
        {
            Bytes junk (64);
            junk[0] = 0x3F;
            for (size_t i = 1; i < junk.size(); ++i)
                junk[i] = (uint8_t) (0x9D + 7 * i);
            enqueue (junk, now + f.ms);
        }
        if (f.fault == Fault::repeated)
            enqueue (reply, due + f.ms);
    }

    /** A read that waits timeoutMs at most. */
    bool read (int timeoutMs, Bytes& out)
    {
        if (! queue.empty())
        {
            const double due = queue.front().first;
            const bool there = timeoutMs == 0 ? (line ? due < now : due <= now) : due <= now + timeoutMs;
            if (there)
            {
                now = std::max (now, due);
                out = queue.front().second;
                queue.pop_front();
                return true;
            }
        }
        now += timeoutMs;
        return false;
    }

    /** The time the last reply the pedal owes is due (it answers everything before by then). */
    double answeredBy() const { return std::max (lastDue, queue.empty() ? 0.0 : queue.back().first); }

private:
    std::deque<std::pair<double, Bytes>> queue;   // in arrival order
    double lastDue = 0;

    void enqueue (const Bytes& bytes, double due)
    {
        auto at = std::upper_bound (queue.begin(), queue.end(), due,
                                    [] (double d, const std::pair<double, Bytes>& r) { return d < r.first; });
        queue.insert (at, { due, bytes });
    }
};

/** The controller's exchange over the owed list, as plain code. */
class Link
{
public:
    explicit Link (Pedal& p) : pedal (p) {}

    OwedReplies owed;

    /** A read of these slots (or a write of these values): 0 with the data read, else the transfer failed. */
    int transfer (const std::vector<int>& slots, const std::vector<uint8_t>* values, std::vector<Bytes>& data)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            data.clear();
            if (! prepare (0))
                return -1;
            const auto mark = owed.markTransfer();
            for (size_t i = 0; i < slots.size(); ++i)
            {
                Bytes request (12, 0);
                request[0] = values != nullptr ? 0x3F : 0x0B;
                request[1] = values != nullptr ? 0x07 : 0x06;
                request[2] = (uint8_t) slots[i];
                request[3] = values != nullptr ? (*values)[i] : 0;
                Bytes reply;
                if (const int r = exchange (request, values == nullptr, reply); r != 0)
                    return r;
                data.push_back (Bytes (reply.begin() + 1, reply.begin() + std::min<size_t> (33, reply.size())));
            }
            if (fence (mark))
                return 0;
            if (values != nullptr)
                return -1;
        }
        return -1;
    }

    /** The live read between transfers: for ms, every report placed (events do not come in this walk). */
    void idle (int ms)
    {
        const double end = pedal.now + ms;
        Bytes report;
        while (pedal.now < end)
            if (pedal.read ((int) std::max (1.0, end - pedal.now), report))
                place (report);
    }

private:
    Pedal& pedal;
    static constexpr int timeoutMs = 1000;
    const FenceRequest fenceAsked = FenceRequest::after (FenceRequest::After::chunksOrAcknowledgements);

    OwedReplies::Placement place (const Bytes& report)
    {
        return owed.place (report.data(), (int) report.size(), false, pedal.now);
    }

    void drain()
    {
        Bytes report;
        for (int i = 0; i < 4096 && pedal.read (0, report); ++i)
            place (report);
    }

    OwedReplies::Debt send (const Bytes& request, bool data)
    {
        OwedReplies::Debt d;
        if (request[1] == 0x00)
            d.kind = OwedReplies::Kind::identify;
        else if (request[1] == fenceAsked.request[1])
        {
            d.kind = OwedReplies::Kind::data;
            d.replyLength = fenceAsked.replyLength;
            d.crcEnd = fenceAsked.crcEnd;
        }
        else if (data)
        {
            d.kind = OwedReplies::Kind::data;
            d.replyLength = 64;
            d.crcEnd = 34;
        }
        else
            d.kind = OwedReplies::Kind::acknowledgement;
        d.request = OwedReplies::digest (request.data(), data ? std::min<size_t> (5, request.size()) : request.size());
        d.id = owed.add (d, pedal.now);
        pedal.write (request);
        return d;
    }

    enum class Got { reply, bad, cut, nothing };

    Got await (const OwedReplies::Debt& debt, Bytes& reply)
    {
        for (int i = 0; i < 4096; ++i)
        {
            if (! pedal.read (timeoutMs, reply))
                break;
            const auto p = place (reply);
            if (p.placed == OwedReplies::Placed::paid)
            {
                if (p.debt.id == debt.id || p.debt.request == debt.request
                    || (debt.kind == OwedReplies::Kind::identify && p.debt.kind == OwedReplies::Kind::identify))
                    return Got::reply;
                continue;
            }
            if (p.spoiltForNewest)
                return p.shortForNewest ? Got::cut : Got::bad;
        }
        owed.loseStep();
        return Got::nothing;
    }

    bool probe()
    {
        owed.expire (pedal.now);
        if (owed.inStep())
            return true;
        if (owed.identifyOnItsWay (pedal.now, timeoutMs))
            return false;
        Bytes request (64, 0);
        request[0] = 0x3F;
        send (request, false);
        Bytes report;
        for (int i = 0; i < 4096; ++i)
        {
            if (! pedal.read (timeoutMs, report))
                return false;
            place (report);
            if (owed.inStep())
                return true;
        }
        return false;
    }

    bool prepare (uint64_t retryOf)
    {
        drain();
        if (retryOf != 0 && owed.onlyOwes (retryOf))
            return true;
        return probe();
    }

    int exchange (const Bytes& request, bool data, Bytes& reply)
    {
        const auto digest = OwedReplies::digest (request.data(), data ? 5 : request.size());
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! prepare (attempt > 0 ? digest : 0))
                return -1;
            const auto debt = send (request, data);
            const auto got = await (debt, reply);
            if (got == Got::reply)
            {
                if (data)
                    return 0;
                // both bytes of an acknowledgement are read
                if (reply.size() < 2)
                    return -1;
                if (LinkFraming::isAcknowledged (reply[1]))
                    return 0;
                continue;   // refused: the same request again
            }
            if (got != Got::bad)
                return -1;
        }
        return 1;
    }

    /** Nothing came unaccounted since mark: what is queued placed, in step (through a probe when needed). */
    bool settled (uint64_t mark)
    {
        drain();
        return probe() && owed.provenSince (mark);
    }

    bool fence (uint64_t mark)
    {
        if (! settled (mark))
            return false;
        const Bytes request (fenceAsked.request, fenceAsked.request + fenceAsked.length);
        const auto digest = OwedReplies::digest (request.data(), request.size());
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0 && ! prepare (digest))
                return false;
            const auto debt = send (request, true);
            Bytes reply;
            const auto got = await (debt, reply);
            if (got == Got::reply)
                return settled (mark);
            // spoilt, cut or late: asked again, unless a report proved the replies shifted
            if (owed.markTransfer() != mark)
                return false;
        }
        return false;
    }
};

/** Runs transfers until pick says stop (or `transfers` were made) and tallies what the user would have got. */
inline Results walk (const Pick& pick, long transfers)
{
    Results results;
    Pedal pedal;
    pedal.replyDelayMs = pick (3) * 2 + (pick (2) == 0 ? 0 : 1);
    pedal.line = pick (2) == 1;
    pedal.filler = pick (2) == 0 ? 0 : 0xA5;
    Link link (pedal);

    // faulty: one fault in it; check: no value the pedal refuses either (it must succeed)
    auto oneTransfer = [&] (bool faulty, bool check) {
        const bool write = pick (3) == 0;
        const int n = 1 + pick (6);
        std::vector<int> slots;
        std::vector<uint8_t> values;
        for (int i = 0; i < n; ++i)
        {
            slots.push_back (pick (8));
            values.push_back ((uint8_t) (! check && pick (16) == 0 ? 0xFF : pick (250)));
        }
        std::vector<Fault> planned;
        if (faulty)
        {
            static const Fault kinds[] = { Fault::lost, Fault::late, Fault::cut, Fault::spoilt, Fault::stray,
                                           Fault::repeated };
            // on one or two requests of the transfer, its probes and its fence among them
            const int count = 1 + pick (2);
            int after = 0;
            for (int k = 0; k < count; ++k)
            {
                Pedal::Planned f;
                f.fault = kinds[pick (6)];
                // the second on a later request than the first
                f.skip = after + pick (n + 2);
                after = f.skip + 1;
                const int scale = pick (4);
                f.ms = scale == 0   ? pick (3)
                       : scale == 1 ? pick (21)
                       : scale == 2 ? 500 + pick (3000)
                                    : 40000 + pick (8000);
                pedal.faults.push_back (f);
                planned.push_back (f.fault);
            }
            ++results.faults;
        }
        // a report too many (a reply sent twice, a stray), then a reply lost: the pairs that can cancel out
        const bool thenLoss = planned.size() == 2 && planned[1] == Fault::lost;
        const bool repeatThenLoss = thenLoss && planned[0] == Fault::repeated;
        const bool strayThenLoss = thenLoss && planned[0] == Fault::stray;
        results.repeatAndLoss += repeatThenLoss ? 1 : 0;
        results.strayAndLoss += strayThenLoss ? 1 : 0;
        std::vector<Bytes> data;
        const int r = link.transfer (slots, write ? &values : nullptr, data);
        pedal.faults.clear();
        ++results.transfers;
        if (r != 0)
            return false;
        ++results.succeeded;
        bool exact = true;
        if (write)
        {
            // each value is on the pedal (the last write of a slot wins); a refused value cannot have succeeded
            std::map<int, uint8_t> last;
            for (size_t i = 0; i < slots.size(); ++i)
                last[slots[i]] = values[i];
            for (const auto& [slot, value] : last)
                exact = exact && value != 0xFF && pedal.memory[slot] == value;
        }
        else
        {
            for (size_t i = 0; i < slots.size(); ++i)
                exact = exact && data[i] == pedal.payload (slots[i]);
        }
        if (! exact)
            (repeatThenLoss ? results.residue : strayThenLoss ? results.strayResidue : results.wrong) += 1;
        return true;
    };

    for (long t = 0; t < transfers; ++t)
    {
        const bool faulty = pick (4) == 0;
        oneTransfer (faulty, false);
        link.idle (pick (3) == 0 ? 0 : pick (1500));
        if (! faulty)
            continue;
        // the pedal answers again: once it has answered what it owes, a transfer works within three tries
        link.idle ((int) std::max (0.0, pedal.answeredBy() - pedal.now) + 1);
        bool worked = false;
        for (int attempt = 0; attempt < 3 && ! worked; ++attempt)
        {
            worked = oneTransfer (false, true);
            if (! worked)
                link.idle (1000);
        }
        results.locked += worked ? 0 : 1;
    }
    return results;
}
} // namespace OwedRepliesWalk
