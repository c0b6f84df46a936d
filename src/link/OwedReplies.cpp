#include "link/OwedReplies.h"

#include "link/LinkFraming.h"

#include <algorithm>
#include <cstring>

using namespace LinkFraming;

namespace
{
bool checkPasses (const uint8_t* bytes, int length, size_t crcEnd)
{
    return length > (int) crcEnd && crcCheckPasses (bytes + 1, crcEnd);
}
} // namespace

struct OwedReplies::Shape
{
    ReportKind kind = ReportKind::data;
    size_t length = 0;          // the length the reply says it has
    bool identify = false;      // the identify check passes
    int mode = 0;               // identify: 1 bootloader, 0 application
    bool learnt = false;        // byte for byte the identify reply learnt
    bool validData = false;     // a whole, valid reply of a preset, MIDI or settings chunk
};

uint64_t OwedReplies::digest (const uint8_t* bytes, size_t length)
{
    uint64_t h = 1469598103934665603ull ^ length;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

bool OwedReplies::isIdentifyReply (const uint8_t* bytes, int length)
{
    // PedalInfo_t in bytes 1..10 (byte 1 the mode), its CRC in 11..12; what follows is not the pedal's to define
    return length >= identifyReplyLength && crcCheckPasses (bytes + 1, identifyCrcEnd);
}

size_t OwedReplies::replyLength (const uint8_t* bytes, int length)
{
    // a device that pads every report to its full size keeps the count of the bytes that follow in byte 0
    if (length >= fullReportSize && bytes[0] >= 12 && bytes[0] < fullReportSize)
        return (size_t) bytes[0] + 1;
    return (size_t) std::max (0, length);
}

OwedReplies::Shape OwedReplies::shapeOf (const uint8_t* bytes, int length, bool bootloader) const
{
    Shape s;
    // the bootloader sends no live events: every report of it is a reply
    s.kind = bootloader ? ReportKind::data : reportKind (bytes, length);
    s.length = replyLength (bytes, length);
    if (s.kind != ReportKind::data)
        return s;
    s.identify = isIdentifyReply (bytes, length);
    s.mode = s.identify && bytes[1] == 1 ? 1 : 0;
    // before Connect learnt one, any identify reply may be the pedal's
    s.learnt = s.identify
               && (learnt.empty()
                   || ((size_t) length == learnt.size() && std::memcmp (bytes, learnt.data(), learnt.size()) == 0));
    s.validData = (s.length >= (size_t) fullReportSize && checkPasses (bytes, length, 34))
                  || (s.length >= 39 && checkPasses (bytes, length, 27));
    return s;
}

bool OwedReplies::good (const Debt& d, const Shape& s, const uint8_t* bytes, int length)
{
    switch (d.kind)
    {
        case Kind::identify: return s.identify && s.mode == d.mode;
        case Kind::data:
            // a reply shorter than a full report is known by its count byte: a longer one is no such reply
            return s.kind == ReportKind::data && s.length >= d.replyLength
                   && (d.replyLength >= (size_t) fullReportSize
                       || (s.length == d.replyLength && bytes[0] == (uint8_t) (d.replyLength - 1)))
                   && (d.crcEnd == 0 || checkPasses (bytes, length, d.crcEnd));
        case Kind::acknowledgement: return s.kind == ReportKind::acknowledgement;
        case Kind::bootloader: return carries (d, bytes, length);
    }
    return false;
}

bool OwedReplies::carries (const Debt& d, const uint8_t* bytes, int length)
{
    return d.contentLength == 0
           || ((size_t) std::max (0, length) >= d.contentFrom + d.contentLength
               && digest (bytes + d.contentFrom, d.contentLength) == d.content);
}

bool OwedReplies::Read::holdsFor (const uint8_t* bytes, int length) const
{
    return carries (debt, bytes, length)
           && (debt.statusRule == StatusRule::unread || passes (debt.statusRule, bytes, length) == passed);
}

bool OwedReplies::passes (StatusRule rule, const uint8_t* bytes, int length)
{
    return length > 1 && (rule == StatusRule::ruleA ? passesRuleA (bytes[1]) : isAcknowledged (bytes[1]));
}

void OwedReplies::noteBootPaid (const Debt& d, const uint8_t* bytes, int length)
{
    // content sent once, carried by no reply before: its own reply, and every reply before it came
    if (d.contentLength > 0 && contentPaid.insert (digest (bytes, (size_t) std::max (0, length))).second)
    {
        lastRead.reset();
        shiftHarmless = true;
        return;
    }
    // were it the reply of the request before, what was read of that one should be in it too
    if (lastRead)
        shiftHarmless = shiftHarmless && lastRead->holdsFor (bytes, length);
    lastRead = Read { d, passes (d.statusRule, bytes, length) };
}

void OwedReplies::notePutAside (const uint8_t* bytes, int length)
{
    // it may be the own reply of the last request paid, each reply since the last proof one behind
    if (lastRead && ! (shiftHarmless && lastRead->holdsFor (bytes, length)))
        doubt = true;
}

void OwedReplies::forgetTaken()
{
    lastRead.reset();
    shiftHarmless = true;
    contentPaid.clear();
    doubt = false;
}

bool OwedReplies::spoilt (const Debt& d, const Shape& s, const uint8_t* bytes, int length)
{
    // a reply cut short (5..11 bytes, or a data reply's first 12) or failing its check
    const bool dataLike = s.kind == ReportKind::data || s.kind == ReportKind::unknown;
    switch (d.kind)
    {
        case Kind::identify: return dataLike && ! s.identify && ! s.validData;
        // a whole valid reply of another kind (or an identify reply) is no spoilt one of this
        case Kind::data: return dataLike && ! good (d, s, bytes, length) && ! s.validData && ! s.identify;
        case Kind::acknowledgement:
        case Kind::bootloader: return false;
    }
    return false;
}

uint64_t OwedReplies::add (Debt debt, double nowMs)
{
    debt.writtenMs = nowMs;
    debt.id = ++lastId;
    owed.push_back (debt);
    return debt.id;
}

int OwedReplies::expire (double nowMs)
{
    int expired = 0;
    size_t identifies = 0;
    for (auto it = owed.begin(); it != owed.end();)
    {
        if (nowMs - it->writtenMs > longestReplyDelayMs)
        {
            identifies += it->kind == Kind::identify ? 1 : 0;
            settleSpoilt (it, it + 1);
            it = owed.erase (it);
            ++expired;
        }
        else
        {
            ++it;
        }
    }
    while (! surplus.empty() && surplus.front() < nowMs)
        surplus.pop_front();
    // an identify given up may be answered still: its reply is told by its bytes
    addSurplus (identifies, nowMs);
    return expired;
}

void OwedReplies::addSurplus (size_t count, double nowMs)
{
    for (size_t i = 0; i < count; ++i)
        surplus.push_back (nowMs + longestReplyDelayMs);
    while (surplus.size() > maxSurplus)
        surplus.pop_front();
}

void OwedReplies::settleSpoilt (std::deque<Debt>::const_iterator from, std::deque<Debt>::const_iterator to)
{
    for (auto d = from; d != to && spoiltReports > 0; ++d)
        if (d->request == spoiltRequest)
            --spoiltReports;
}

void OwedReplies::payUpTo (std::deque<Debt>::iterator it, Placement& p)
{
    p.placed = Placed::paid;
    p.debt = *it;
    p.unanswered = (int) (it - owed.begin());
    settleSpoilt (owed.begin(), it);
    if (spoiltReports > 0 && it->request == spoiltRequest)
    {
        // this report and the spoilt ones each answered a send of the request: the sends still owed must be
        // enough for the spoilt ones, else one of them (or this) was a reply of another request
        const auto left = (size_t) std::count_if (it + 1, owed.end(),
                                                  [this] (const Debt& d) { return d.request == spoiltRequest; });
        if (spoiltReports > left)
        {
            p.oneTooMany = true;
            spoiltReports = left;
            ++strays;
        }
    }
    owed.erase (owed.begin(), it + 1);
}

OwedReplies::Placement OwedReplies::place (const uint8_t* bytes, int length, bool bootloader, double nowMs)
{
    expire (nowMs);
    Placement p;
    const auto s = shapeOf (bytes, length, bootloader);
    const auto firstGood = std::find_if (owed.begin(), owed.end(),
                                         [&] (const Debt& d) { return good (d, s, bytes, length); });

    auto payData = [&] (std::deque<Debt>::iterator it) {
        if (it->kind == Kind::bootloader)
            noteBootPaid (*it, bytes, length);
        payUpTo (it, p);
        // the pedal answers in order: the identify replies owed from before can come no more
        surplus.clear();
    };

    if (s.identify)
    {
        // identify replies are all alike: one pays the newest identify of its mode
        auto lastIdentify = owed.end();
        for (auto it = owed.begin(); it != owed.end(); ++it)
            if (it->kind == Kind::identify && it->mode == s.mode)
                lastIdentify = it;
        const bool dataFirst = firstGood != owed.end() && firstGood->kind != Kind::identify;

        if (dataFirst && ! (s.learnt && (lastIdentify != owed.end() || ! surplus.empty())))
        {
            // it passes a data check too and is not the pedal's identify reply byte for byte, or no
            // identify reply may come: the data awaited, whatever its bytes look like
            payData (firstGood);
            return p;
        }
        if (lastIdentify != owed.end())
        {
            size_t identifies = 0, otherMode = 0;
            for (auto it = owed.begin(); it != lastIdentify + 1; ++it)
            {
                identifies += it->kind == Kind::identify && it->mode == s.mode ? 1 : 0;
                otherMode += it->kind == Kind::identify && it->mode != s.mode ? 1 : 0;
            }
            payUpTo (lastIdentify, p);
            // the pedal runs the mode its reply names: an identify of the other one is unanswered as it should be
            p.unanswered -= (int) otherMode;
            // every reply before it came: none of them can be taken for another any more
            lastRead.reset();
            shiftHarmless = true;
            // the pedal runs the mode its reply names: the other mode's identifies get no reply
            mode = s.mode;
            owed.erase (std::remove_if (owed.begin(), owed.end(),
                                        [this] (const Debt& d) { return d.kind == Kind::identify && d.mode != mode; }),
                        owed.end());
            // it may have been an earlier identify's: their replies may come yet. Were it the data's before it
            // (a record spelling the identify reply), the identify's own reply would come next; counting it
            // as surplus would swallow that very record again at every read of it, so it is not counted:
            // taken for a later reply, it puts every later one behind, which the transfer's proof finds
            addSurplus (identifies - 1, nowMs);
            if (owed.empty() && outOfStep)
            {
                outOfStep = false;
                p.backInStep = true;
                p.afterAFault = ! lostForNothing || p.unanswered > 0;
                lostForNothing = false;
            }
            return p;
        }
        if (! surplus.empty())
        {
            surplus.pop_front();
            p.placed = Placed::surplus;
            return p;
        }
    }
    else if (firstGood != owed.end())
    {
        payData (firstGood);
        return p;
    }

    // no debt's reply: something unaccounted is on the line
    p.placed = Placed::stray;
    outOfStep = true;
    lostForNothing = false;
    notePutAside (bytes, length);
    if (! owed.empty() && spoilt (owed.back(), s, bytes, length))
    {
        p.spoiltForNewest = true;
        const auto& newest = owed.back();
        if (newest.request != spoiltRequest)
        {
            spoiltRequest = newest.request;
            spoiltReports = 0;
        }
        ++spoiltReports;
        const size_t needed = newest.kind == Kind::identify ? (size_t) identifyReplyLength : newest.replyLength;
        p.shortForNewest = s.kind != ReportKind::data || s.length < needed;
    }
    else
    {
        ++strays;
    }
    return p;
}

bool OwedReplies::onlyOwes (uint64_t request) const
{
    return ! owed.empty()
           && std::all_of (owed.begin(), owed.end(), [request] (const Debt& d) { return d.request == request; });
}

bool OwedReplies::identifyOwed() const
{
    return std::any_of (owed.begin(), owed.end(), [] (const Debt& d) { return d.kind == Kind::identify; });
}

bool OwedReplies::identifyOnItsWay (double nowMs, double withinMs) const
{
    for (auto it = owed.rbegin(); it != owed.rend(); ++it)
        if (it->kind == Kind::identify)
            return nowMs - it->writtenMs < withinMs;
    return false;
}

void OwedReplies::learnIdentify (const uint8_t* bytes, int length)
{
    learnt.assign (bytes, bytes + std::max (0, length));
}

void OwedReplies::forgetPedal()
{
    owed.clear();
    spoiltReports = 0;
    surplus.clear();
    outOfStep = false;
    lostForNothing = false;
    mode = -1;
    learnt.clear();
    forgetTaken();
}
