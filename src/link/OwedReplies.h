#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

/**
    What the pedal owes the link, and what a report read means among it.

    The pedal answers in order, each request once at most, and a reply names
    no request. Every request written adds a debt that records the reply it
    waits for (its kind and, for data, the reply's length and check). A report
    pays the oldest debt whose reply it can be (the debts before that one were
    answered or never will be); a debt is cleared only when a reply paid it,
    a reply of a later request came, or its expiry passed. A report that can be
    no debt's reply (cut short, failing every check, a reply nothing asked
    for) pays nothing and puts the link out of step.

    Out of step, the link gets back through an identify (the step probe): its
    reply settles everything before it. Identify replies are all alike, so one
    pays the newest identify owed, and the identify replies that may still
    come for the others (or for an identify given up at its expiry) are
    counted as surplus: while any may come, a report byte for byte the pedal's
    identify reply as learnt (before Connect learnt one: any identify reply)
    is taken for one of them, and one that also passes an owed data reply's
    check pays the identify owed after that data. At no other time does the
    learnt identify decide anything: a reply awaited in step is that
    request's, whatever its bytes look like.

    What no rule tells apart: a reply the pedal sends twice, when the request
    after it waits for a reply of the same kind, length and check (a preset
    chunk's copy during the bulk read, an acknowledgement's copy while a write
    waits). A reply names no request and the copy passes every check the real
    reply passes; with replies a few ms apart it may come before or after the
    next one. A copy of another kind is told by its length or count byte (a
    settings reply has 39 bytes, count byte 0x26; a chunk's 64, 0x3F) and
    pays nothing. Nor a record whose bytes are the identify reply's byte for
    byte, read while an identify reply may still come: it is taken for that.

    What no rule tells apart is still found out afterwards: once a copy was
    taken for a reply, every later reply is one behind, and the last one
    arrives where nothing is owed. A transfer of several requests therefore
    ends with proof (provenSince): no report came unaccounted since its mark
    (a stray pays nothing and is counted), and the fence the caller sends last
    (a read whose reply must be the next report, and that no reply of the
    transfer can pass for: a settings reply after chunks and acknowledgements,
    a chunk's after a settings reply) found the link in step. A report cut
    short or spoilt for the request awaited is not counted, the request is
    asked again; it counts as one of that request's replies, and when every
    send of the request is answered besides, one report was another request's
    (a shift the spoilt one absorbed) and is counted. The sends asked again
    are settled (a probe) before the proof is read.

    What the proof shows: every report since the mark was a reply the pedal
    owed, each paid the debt it could be in order, and the one report the
    transfer sent too many (a copy, a stray taken for a reply) or too few (a
    reply lost) shows as a reply that pays nothing, a send answered twice or
    a fence answered out of turn. What it cannot show: one report too many and
    one too few in the same transfer (a reply sent twice, a later reply of the
    same transfer lost) leave every count even; the replies between the two
    are one behind and the transfer passes. A stray taken for a spoilt reply
    is such a report too many where the request asked again is answered by a
    record byte for byte the identify reply, which the probe after it takes
    for its own. That takes two faults in one
    transfer; the owed-list walk measures its rate apart from everything else.

    The bootloader's replies name no request either, and most carry nothing the
    link knows beforehand: such a debt takes any report. One whose reply echoes
    what was sent (the section data's echo, a read-back row the caller knows)
    takes only a report carrying it; any other is put aside, while the real
    reply may still come. A report put aside may still be the own reply of a
    request already paid by another report (one the pedal sent twice, or a
    stray), the later replies each one behind; that costs nothing only when
    what the caller read of every reply so taken is what it would have read of
    the report one later. Where it is not, the report leaves a doubt the caller
    takes (takeDoubt) and fails on. A reply carrying content sent once (no reply
    of the update carried the same), like the probe's reply, proves every reply
    before it was its own: nothing before it can come any more.

    Plain code over bytes, without locks or clock: the caller passes the time.
*/
class OwedReplies
{
public:
    enum class Kind
    {
        identify,        // an identify: its reply passes the check over bytes 1..12, mode byte 1 the bootloader
        data,            // a data reply of at least replyLength bytes whose check over 1..crcEnd passes (one
                         // shorter than a full report: exactly replyLength bytes, its count byte says so)
        acknowledgement, // a status reply (1..4 bytes, or a padded report whose length byte says 1..3)
        bootloader       // a report of the bootloader: any, or one that carries the content below
    };

    /** How the caller judges a bootloader reply's status byte (byte 1). */
    enum class StatusRule
    {
        unread,
        ruleA,  // bits 0 and 1 clear
        ruleB   // fewer than 4 bits set
    };

    struct Debt
    {
        Kind kind = Kind::data;
        int mode = 0;            // identify: 0 application, 1 bootloader
        size_t replyLength = 0;  // data: the fewest bytes of its reply ...
        size_t crcEnd = 0;       // ... and the end of its check (0: none)
        uint64_t request = 0;    // the request's digest: a retry of the same request has the same
        size_t contentFrom = 0;  // bootloader: its reply carries bytes whose digest is content at
        size_t contentLength = 0; // contentFrom.. (0: it may carry anything) ...
        uint64_t content = 0;
        StatusRule statusRule = StatusRule::unread; // ... and how the caller judges its status byte
        double writtenMs = 0;
        uint64_t id = 0;
    };

    /** The identify reply: PedalInfo_t in bytes 1..10, its CRC in 11..12. */
    static constexpr int identifyReplyLength = 13;
    static constexpr size_t identifyCrcEnd = 12;

    /** A request unanswered this long is taken as never answered. */
    static constexpr double longestReplyDelayMs = 40000;
    /** Surplus identify replies counted at most. */
    static constexpr size_t maxSurplus = 64;

    enum class Placed
    {
        paid,    // it paid `debt`
        surplus, // an identify reply owed from before: dropped
        stray    // no debt's reply: dropped, the link is out of step
    };

    struct Placement
    {
        Placed placed = Placed::stray;
        Debt debt;                     // paid: the debt it paid
        int unanswered = 0;            // paid: debts before it that will never be answered (identifies of a
                                       // mode the pedal does not run, unanswered as they should be, not counted)
        bool spoiltForNewest = false;  // stray: it may be the newest debt's reply, cut short or failing its check
        bool shortForNewest = false;   // ... and shorter than that reply
        bool backInStep = false;       // paid: it brought the link back in step ...
        bool afterAFault = false;      // ... out of step after a fault (not only an identify of the other mode)
        bool oneTooMany = false;       // paid: a request asked again after a spoilt reply had every send
                                       // answered besides: that report was another request's, the replies shifted
    };

    /** A request was written: returns the debt's id. */
    uint64_t add (Debt debt, double nowMs);

    /** A report read (no live event) placed among what is owed. */
    Placement place (const uint8_t* bytes, int length, bool bootloader, double nowMs);

    /** Debts past their expiry are forgotten (identifies among them counted as surplus); returns how many. */
    int expire (double nowMs);

    bool inStep() const { return ! outOfStep && owed.empty(); }
    bool isOutOfStep() const { return outOfStep; }
    void loseStep() { outOfStep = true; lostForNothing = false; }
    /**
        An identify went unanswered: the pedal may run the other mode, whose identify is no fault. Out of step as
        loseStep (its reply may still come), yet the way back is no fault either, unless something else is.
    */
    void loseStepToAnIdentify()
    {
        lostForNothing = ! outOfStep || lostForNothing;
        outOfStep = true;
    }
    bool nothingOwed() const { return owed.empty(); }
    /** Only replies of this very request are owed: a retry may go at once (any of them is its answer). */
    bool onlyOwes (uint64_t request) const;
    bool identifyOwed() const;
    /** The newest identify owed was written less than withinMs ago. */
    bool identifyOnItsWay (double nowMs, double withinMs) const;
    size_t surplusIdentifies() const { return surplus.size(); }

    /** A transfer starts, in step: its mark (the reports that paid nothing and were no spoilt reply awaited). */
    uint64_t markTransfer() const { return strays; }
    /**
        The transfer that began at mark stayed in step: nothing came unaccounted since, nothing is owed
        and the link is in step (call once the fence's reply was read).
    */
    bool provenSince (uint64_t mark) const { return strays == mark && inStep(); }

    /**
        A report was put aside since the last call that may have been the own reply of a request whose
        status or content the caller read from another report: what it concluded may be wrong.
    */
    bool takeDoubt() { return std::exchange (doubt, false); }
    /** What the bootloader's replies paid so far is given up (the update failed or ended): nothing of it is read. */
    void forgetTaken();

    /** The pedal's identify reply as Connect read it. */
    void learnIdentify (const uint8_t* bytes, int length);
    /** The pedal is gone, and with it everything it owed: another pedal may answer next. */
    void forgetPedal();
    /** The mode of the last identify reply (-1: none yet). */
    int pedalMode() const { return mode; }

    /** A digest of a request's bytes. */
    static uint64_t digest (const uint8_t* bytes, size_t length);

    /** The identify reply as the pedal defines it: the check over bytes 1..12 passes. */
    static bool isIdentifyReply (const uint8_t* bytes, int length);

    /** The length a reply says it has: a full-size report's length byte, else its own length. */
    static size_t replyLength (const uint8_t* bytes, int length);

private:
    struct Shape;
    Shape shapeOf (const uint8_t* bytes, int length, bool bootloader) const;
    static bool good (const Debt& d, const Shape& s, const uint8_t* bytes, int length);
    static bool spoilt (const Debt& d, const Shape& s, const uint8_t* bytes, int length);
    void payUpTo (std::deque<Debt>::iterator it, Placement& p);
    void addSurplus (size_t count, double nowMs);
    static bool carries (const Debt& d, const uint8_t* bytes, int length);
    static bool passes (StatusRule rule, const uint8_t* bytes, int length);
    /** Debts of the request a spoilt report was taken for, cleared unanswered: their reply may be that report. */
    void settleSpoilt (std::deque<Debt>::const_iterator from, std::deque<Debt>::const_iterator to);

    /** What the caller read of a bootloader reply that paid a debt: it holds when another report shows it too. */
    struct Read
    {
        Debt debt;
        bool passed = false;   // its status byte passed the debt's rule
        bool holdsFor (const uint8_t* bytes, int length) const;
    };
    void noteBootPaid (const Debt& d, const uint8_t* bytes, int length);
    void notePutAside (const uint8_t* bytes, int length);

    std::deque<Debt> owed;           // oldest first, in the order the pedal answers
    std::deque<double> surplus;      // identify replies that may still come: the time each is given up
    bool outOfStep = false;
    bool lostForNothing = false;     // out of step only because an identify went unanswered
    uint64_t strays = 0;             // reports placed stray and spoilt for no request awaited, and shifts found
    // a report taken for a spoilt reply of the newest request counts as one of its replies: the pedal answers
    // each send once, so its sends can all be answered besides only when that report was another's
    uint64_t spoiltRequest = 0;      // the request such reports were taken for
    size_t spoiltReports = 0;        // how many, each not yet matched with a send of it left unanswered
    uint64_t lastId = 0;
    int mode = -1;
    std::vector<uint8_t> learnt;     // the identify reply learnt (empty: none)

    // the bootloader's replies paid since the last one that proved every reply before it its own
    std::optional<Read> lastRead;        // what the caller read of the last one
    bool shiftHarmless = true;           // each one before it shows what was read of the one before
    std::unordered_set<uint64_t> contentPaid; // the digests of the replies that paid content, since forgetTaken
    bool doubt = false;
};
