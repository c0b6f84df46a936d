// What a report read means among the replies the pedal owes, without any HID: each kind of report
// against each kind of debt, then the orders the link meets when it is out of step.
#include "link/LinkFraming.h"
#include "link/OwedReplies.h"
#include "link/FenceRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = OwedReplies::Kind;
using Placed = OwedReplies::Placed;

/** A data reply: count byte, payload at byte 1, its CRC, zeros to `length`. */
Bytes dataReply (uint8_t countByte, Bytes payload, size_t length)
{
    Bytes r (std::max (length, payload.size() + 3), 0);
    r[0] = countByte;
    std::copy (payload.begin(), payload.end(), r.begin() + 1);
    LinkFraming::appendCrc (r.data() + 1, payload.size());
    r.resize (length);
    return r;
}

Bytes chunkPayload()
{
    Bytes p (32);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = (uint8_t) (i * 3 + 1);
    return p;
}

const Bytes identifyReply = dataReply (0x3F, { 0, 'A', 'B', '1', '2', '3', '4', 0x16, 2, 0x21 }, 64);
const Bytes chunkReply = dataReply (0x3F, chunkPayload(), 64);
const Bytes settingsReply = dataReply (0x26, Bytes (25, 0x01), 39);
const Bytes ackReply { 0x01, 0x00 };

Bytes spoilt (Bytes r, size_t at)
{
    r[at] ^= 0x5A;
    return r;
}

Bytes cut (Bytes r, size_t n)
{
    r.resize (n);
    return r;
}

/** A chunk whose bytes 1..12 are the identify reply's (a record carrying it), the rest its own. */
Bytes chunkCarryingTheIdentify()
{
    auto p = chunkPayload();
    std::copy (identifyReply.begin() + 1, identifyReply.begin() + 13, p.begin());
    return dataReply (0x3F, p, 64);
}

/** A chunk whose bytes 1..27 pass the settings reply's check (a record can hold any bytes). */
Bytes chunkPassingTheSettingsCheck()
{
    auto p = chunkPayload();
    LinkFraming::appendCrc (p.data(), 25);
    return dataReply (0x3F, p, 64);
}

Bytes strayReport()
{
    Bytes r (64);
    r[0] = 0x3F;
    for (size_t i = 1; i < r.size(); ++i)
        r[i] = (uint8_t) (0x9D + 7 * i);
    return r;
}

OwedReplies::Debt debt (Kind kind, uint64_t request = 1)
{
    OwedReplies::Debt d;
    d.kind = kind;
    d.request = request;
    if (kind == Kind::data)
    {
        d.replyLength = 64;
        d.crcEnd = 34;
    }
    return d;
}

/** A bootloader status reply: status in byte 1, `data` echoed from byte 2. */
Bytes bootReply (uint8_t status, const Bytes& data = {})
{
    Bytes r (64, 0);
    r[1] = status;
    std::copy (data.begin(), data.end(), r.begin() + 2);
    return r;
}

Bytes packetData (uint8_t salt)
{
    Bytes d (60);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = (uint8_t) (salt + i * 5);
    return d;
}

/** A bootloader request whose reply echoes `data` from byte 2 and whose status the caller reads. */
OwedReplies::Debt echoDebt (const Bytes& data)
{
    auto d = debt (Kind::bootloader, 5);
    d.contentFrom = 2;
    d.contentLength = data.size();
    d.content = OwedReplies::digest (data.data(), data.size());
    d.statusRule = OwedReplies::StatusRule::ruleA;
    return d;
}

OwedReplies::Debt statusDebt()
{
    auto d = debt (Kind::bootloader, 6);
    d.statusRule = OwedReplies::StatusRule::ruleA;
    return d;
}

OwedReplies::Debt settingsDebt()
{
    auto d = debt (Kind::data, 2);
    d.replyLength = 39;
    d.crcEnd = 27;
    return d;
}

/** What became of a report: paid, a spoilt reply of the newest debt (cut or not), stray, surplus. */
std::string outcome (const OwedReplies::Placement& p)
{
    switch (p.placed)
    {
        case Placed::paid: return "paid";
        case Placed::surplus: return "surplus";
        case Placed::stray: return p.spoiltForNewest ? (p.shortForNewest ? "cut" : "spoilt") : "stray";
    }
    return "?";
}
} // namespace

// Each report kind against each debt kind, the debt alone owed (in step, awaited): a reply pays
// only a debt it can be; one that may be the debt's reply spoilt is told so (the exchange asks
// again or fails) and pays nothing; anything else is stray. The identify the link learnt decides
// nothing here: data awaited in step is data, whatever its bytes.
TEST (OwedReplies, EachReportKindAgainstEachDebtKind)
{
    struct Report
    {
        const char* name;
        Bytes bytes;
    };
    const Report reports[] = {
        { "acknowledgement", ackReply },
        { "preset chunk", chunkReply },
        { "preset chunk failing its check", spoilt (chunkReply, 33) },
        { "preset chunk cut to 12 bytes", cut (chunkReply, 12) },
        { "settings block", settingsReply },
        { "settings block padded to 64 bytes", dataReply (0x26, Bytes (25, 0x01), 64) },
        { "preset chunk passing the settings check", chunkPassingTheSettingsCheck() },
        { "identify reply", identifyReply },
        { "identify reply failing its check", spoilt (identifyReply, 12) },
        { "chunk carrying the identify", chunkCarryingTheIdentify() },
        { "stray report", strayReport() },
        { "bootloader echo", bootReply (0, packetData (1)) },
        { "bootloader echo of other data", bootReply (0, packetData (2)) },
    };
    struct Owed
    {
        const char* name;
        OwedReplies::Debt debt;
        bool bootloader;
    };
    const Owed debts[] = {
        { "identify", debt (Kind::identify), false },
        { "preset chunk", debt (Kind::data), false },
        { "settings block", settingsDebt(), false },
        { "acknowledgement", debt (Kind::acknowledgement), false },
        { "bootloader", debt (Kind::bootloader), true },
        { "bootloader echo", echoDebt (packetData (1)), true },
    };
    // rows: the reports above; columns: the debts above
    // a bootloader reply that echoes what was sent is known by that echo alone
    const std::vector<std::vector<std::string>> expected = {
        { "stray", "stray", "stray", "paid", "paid", "stray" },
        { "stray", "paid", "stray", "stray", "paid", "stray" },
        { "spoilt", "spoilt", "spoilt", "stray", "paid", "stray" },
        { "cut", "cut", "cut", "stray", "paid", "stray" },
        { "stray", "stray", "paid", "stray", "paid", "stray" },
        { "stray", "stray", "paid", "stray", "paid", "stray" },
        // a full report is no settings reply, whatever its first bytes: the fence after chunks asks for one
        { "stray", "paid", "stray", "stray", "paid", "stray" },
        { "paid", "paid", "stray", "stray", "paid", "stray" },
        { "spoilt", "spoilt", "spoilt", "stray", "paid", "stray" },
        { "paid", "paid", "stray", "stray", "paid", "stray" },
        { "spoilt", "spoilt", "spoilt", "stray", "paid", "stray" },
        { "spoilt", "spoilt", "spoilt", "stray", "paid", "paid" },
        { "spoilt", "spoilt", "spoilt", "stray", "paid", "stray" },
    };

    for (size_t r = 0; r < std::size (reports); ++r)
        for (size_t d = 0; d < std::size (debts); ++d)
        {
            SCOPED_TRACE (std::string (reports[r].name) + " for " + debts[d].name);
            OwedReplies owed;
            owed.learnIdentify (identifyReply.data(), (int) identifyReply.size());
            owed.add (debts[d].debt, 0);
            const auto& bytes = reports[r].bytes;
            const auto placed = owed.place (bytes.data(), (int) bytes.size(), debts[d].bootloader, 5);
            EXPECT_EQ (outcome (placed), expected[r][d]);
            EXPECT_EQ (owed.inStep(), placed.placed == Placed::paid) << "in step only once its reply came";
            EXPECT_EQ (owed.isOutOfStep(), placed.placed == Placed::stray) << "a report owed to nobody";
        }
}

// The orders the link meets out of step. Identify replies are all alike: one pays the newest identify
// owed and settles what was before it; the replies that may still come for the others are surplus,
// told by their bytes; a reply of a later request shows the older ones will never come.
TEST (OwedReplies, OutOfStepTheProbeSettlesWhatCameBeforeIt)
{
    struct Step
    {
        Bytes report;
        const char* outcome;
        bool inStepAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<OwedReplies::Debt> owed;
        std::vector<Step> steps;
        size_t surplusAfter;
    };
    const auto chunk = debt (Kind::data, 1), probe = debt (Kind::identify, 9), ack = debt (Kind::acknowledgement, 3);
    const Case cases[] = {
        { "the chunk's late reply, then the probe's", { chunk, probe },
          { { chunkReply, "paid", false }, { identifyReply, "paid", true } }, 0 },
        // the probe's reply could be the chunk's too (a record spelling the identify), yet no surplus is
        // counted for it: that surplus would swallow the record at every read of it
        { "the chunk's reply lost", { chunk, probe }, { { identifyReply, "paid", true } }, 0 },
        { "then a second identify reply, byte for byte: unaccounted", { chunk, probe },
          { { identifyReply, "paid", true }, { identifyReply, "stray", false } }, 0 },
        { "a chunk carrying the identify, late, before the probe's", { chunk, probe },
          { { chunkCarryingTheIdentify(), "paid", false }, { identifyReply, "paid", true } }, 0 },
        { "two probes, one reply: the other's may come", { chunk, probe, probe },
          { { identifyReply, "paid", true } }, 1 },
        { "a spoilt report pays nothing", { ack, probe },
          { { strayReport(), "spoilt", false }, { ackReply, "paid", false }, { identifyReply, "paid", true } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OwedReplies owed;
        owed.learnIdentify (identifyReply.data(), (int) identifyReply.size());
        owed.loseStep();
        for (const auto& d : c.owed)
            owed.add (d, 0);
        for (const auto& step : c.steps)
        {
            const auto placed = owed.place (step.report.data(), (int) step.report.size(), false, 10);
            EXPECT_EQ (outcome (placed), step.outcome);
            EXPECT_EQ (owed.inStep(), step.inStepAfter);
        }
        EXPECT_EQ (owed.surplusIdentifies(), c.surplusAfter);
    }
}

// Debts expire on the clock they were written by; an identify given up may still be answered, and its
// reply is then told by its bytes (surplus), never read as the data of a request awaited in step.
TEST (OwedReplies, AnIdentifyGivenUpIsAnsweredLateAsSurplus)
{
    OwedReplies owed;
    owed.learnIdentify (identifyReply.data(), (int) identifyReply.size());
    owed.add (debt (Kind::identify), 0);
    owed.loseStep();
    EXPECT_EQ (owed.expire (OwedReplies::longestReplyDelayMs), 0);
    EXPECT_EQ (owed.expire (OwedReplies::longestReplyDelayMs + 1), 1);
    EXPECT_EQ (owed.surplusIdentifies(), 1u);
    EXPECT_TRUE (owed.isOutOfStep());

    // the link gets back in step through a probe answered now; then a chunk is awaited
    owed.add (debt (Kind::identify), 41000);
    auto placed = owed.place (identifyReply.data(), (int) identifyReply.size(), false, 41005);
    EXPECT_TRUE (placed.backInStep);
    EXPECT_EQ (owed.surplusIdentifies(), 1u) << "the one given up, or the probe's own";
    owed.add (debt (Kind::data), 42000);
    placed = owed.place (identifyReply.data(), (int) identifyReply.size(), false, 45000);
    EXPECT_EQ (placed.placed, Placed::surplus);
    placed = owed.place (chunkReply.data(), (int) chunkReply.size(), false, 45000);
    EXPECT_EQ (placed.placed, Placed::paid);
    const auto carrying = chunkCarryingTheIdentify();
    owed.add (debt (Kind::data), 45000);
    placed = owed.place (carrying.data(), (int) carrying.size(), false, 45001);
    EXPECT_EQ (placed.placed, Placed::paid) << "a record carrying the identify is data";

    // a reply of a later request: the identify replies owed from before can come no more
    owed.add (debt (Kind::identify), 46000);
    owed.add (debt (Kind::identify), 46000);
    owed.place (identifyReply.data(), (int) identifyReply.size(), false, 46001);
    EXPECT_EQ (owed.surplusIdentifies(), 1u);
    owed.add (debt (Kind::acknowledgement), 46002);
    owed.place (ackReply.data(), (int) ackReply.size(), false, 46003);
    EXPECT_EQ (owed.surplusIdentifies(), 0u);
    placed = owed.place (identifyReply.data(), (int) identifyReply.size(), false, 46004);
    EXPECT_EQ (placed.placed, Placed::stray);

    // the pedal gone, nothing it owed or said stays
    owed.add (debt (Kind::data), 46000);
    owed.forgetPedal();
    EXPECT_TRUE (owed.inStep());
    EXPECT_EQ (owed.surplusIdentifies(), 0u);
}

// The fence that ends a transfer owes a reply that none of the transfer's own replies can pass for, whatever
// a record holds; its own reply pays it.
TEST (OwedReplies, NoReplyOfATransferPassesForItsFence)
{
    using After = FenceRequest::After;
    const Bytes paddedSettings = dataReply (0x26, Bytes (25, 0x01), 64);
    struct Case
    {
        After after;
        std::vector<Bytes> transferReplies;
        Bytes fenceReply;
    };
    const Case cases[] = {
        { After::chunksOrAcknowledgements,
          { chunkReply, chunkCarryingTheIdentify(), chunkPassingTheSettingsCheck(), ackReply, identifyReply },
          settingsReply },
        { After::chunksOrAcknowledgements, {}, paddedSettings },
        { After::settingsRead, { settingsReply, paddedSettings }, chunkReply },
    };
    for (const auto& c : cases)
    {
        const auto fence = FenceRequest::after (c.after);
        OwedReplies::Debt d;
        d.kind = Kind::data;
        d.replyLength = fence.replyLength;
        d.crcEnd = fence.crcEnd;
        for (const auto& reply : c.transferReplies)
        {
            OwedReplies owed;
            owed.add (d, 0);
            EXPECT_NE (outcome (owed.place (reply.data(), (int) reply.size(), false, 1)), "paid")
                << "request " << (int) fence.request[1] << ", a reply of " << reply.size() << " bytes";
        }
        OwedReplies owed;
        owed.add (d, 0);
        EXPECT_EQ (outcome (owed.place (c.fenceReply.data(), (int) c.fenceReply.size(), false, 1)), "paid");
    }
}

// The proof a transfer of several requests ends with: nothing came unaccounted since its mark, and the
// fence (a settings read sent last: its reply is no chunk's, whatever the chunk's bytes) found the link in
// step. A reply sent twice and taken for the next request's leaves the last reply where nothing is owed, or
// where the fence's reply is awaited: the proof fails whenever it comes.
TEST (OwedReplies, ATransferIsProvenOnlyWhenEveryReportWasAccounted)
{
    struct Step
    {
        bool write = false;   // a request written (its debt) or a report read
        OwedReplies::Debt debt;
        Bytes report;
    };
    auto ask = [] (OwedReplies::Debt d) { return Step { true, d, {} }; };
    auto read = [] (Bytes r) { return Step { false, {}, r }; };
    const auto chunk = debt (Kind::data, 10), nextChunk = debt (Kind::data, 11), ack = debt (Kind::acknowledgement, 7);
    const auto fence = settingsDebt(), probe = debt (Kind::identify, 98);
    const auto otherChunk = dataReply (0x3F, Bytes (32, 0x44), 64);

    struct Case
    {
        const char* name;
        std::vector<Step> steps;   // after the mark; the fence's reply is read last in each
        bool proven;
    };
    const Case cases[] = {
        { "each reply in its turn", { ask (chunk), read (chunkReply), ask (nextChunk), read (otherChunk), ask (fence),
                                      read (settingsReply) }, true },
        // (out of step after it: the probe before the next request brings the link back)
        { "a reply cut short, asked again", { ask (chunk), read (cut (chunkReply, 20)), ask (chunk), read (chunkReply),
                                              ask (probe), read (identifyReply), ask (fence),
                                              read (settingsReply) }, true },
        // the pedal answers each send once: one of the three was another request's (the replies shifted)
        { "a reply cut short, asked again, both sends answered besides",
          { ask (chunk), read (cut (chunkReply, 20)), ask (chunk), read (chunkReply), read (chunkReply), ask (probe),
            read (identifyReply), ask (fence), read (settingsReply) }, false },
        { "a reply failing its check, asked again, both sends answered besides",
          { ask (chunk), read (spoilt (chunkReply, 33)), ask (chunk), read (chunkReply), read (chunkReply),
            ask (fence), read (settingsReply) }, false },
        { "a reply failing its check, asked again", { ask (chunk), read (spoilt (chunkReply, 33)), ask (chunk),
                                                      read (chunkReply), ask (probe), read (identifyReply), ask (fence),
                                                      read (settingsReply) }, true },
        { "a copy taken for the next reply, the last one before the fence",
          { ask (chunk), read (chunkReply), ask (nextChunk), read (chunkReply), read (otherChunk), ask (fence),
            read (settingsReply) }, false },
        { "a copy taken for the next reply, the last one behind the fence",
          { ask (chunk), read (chunkReply), ask (nextChunk), read (chunkReply), ask (fence), read (otherChunk),
            read (settingsReply) }, false },
        { "an acknowledgement's copy behind the fence", { ask (ack), read (ackReply), ask (fence), read (ackReply),
                                                          read (settingsReply) }, false },
        { "a copy taken for the next reply, the last record passing the settings check",
          { ask (chunk), read (chunkReply), ask (nextChunk), read (chunkReply), ask (fence),
            read (chunkPassingTheSettingsCheck()), read (settingsReply) }, false },
        { "the identify reply taken for data, the last chunk left over",
          { ask (chunk), read (identifyReply), ask (nextChunk), read (chunkReply), read (otherChunk), ask (fence),
            read (settingsReply) }, false },
        { "a stray report while nothing is owed", { ask (ack), read (ackReply), read (strayReport()), ask (fence),
                                                    read (settingsReply) }, false },
        { "the fence unanswered", { ask (ack), read (ackReply), ask (fence) }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OwedReplies owed;
        owed.learnIdentify (identifyReply.data(), (int) identifyReply.size());
        const auto mark = owed.markTransfer();
        double now = 0;
        for (const auto& s : c.steps)
        {
            now += 2;
            if (s.write)
                owed.add (s.debt, now);
            else
                owed.place (s.report.data(), (int) s.report.size(), false, now);
        }
        EXPECT_EQ (owed.provenSince (mark), c.proven);
    }
}

// A record whose bytes are the identify reply's, read right after an identify that a data request still
// owed before it: the identify reply pays the identify, and no surplus is counted for the data's sake (it
// would swallow that very record at every read of it).
TEST (OwedReplies, ARecordSpellingTheIdentifyIsReadOnceThePedalAnswers)
{
    OwedReplies owed;
    owed.learnIdentify (identifyReply.data(), (int) identifyReply.size());
    owed.add (debt (Kind::data, 10), 0);       // its reply never came
    owed.loseStep();
    owed.add (debt (Kind::identify, 99), 1);   // Connect's identify
    EXPECT_EQ (outcome (owed.place (identifyReply.data(), (int) identifyReply.size(), false, 3)), "paid");
    EXPECT_EQ (owed.surplusIdentifies(), 0u);

    owed.add (debt (Kind::data, 10), 4);       // the record, read again
    const auto p = owed.place (identifyReply.data(), (int) identifyReply.size(), false, 6);
    EXPECT_EQ (outcome (p), "paid");
    EXPECT_EQ (p.debt.request, 10u);
}

// The bootloader's report put aside (no reply of the request awaited) may be the own reply of a request an
// earlier report paid, every reply since one behind. It leaves a doubt only when what was read of a reply so
// taken (its status's verdict, its content) may then differ; a reply carrying content sent once proves every reply
// before it its own, as the probe's reply does; a failed update's replies are given up.
TEST (OwedReplies, ABootloaderReportPutAsideDoubtsOnlyWhatWasRead)
{
    struct Step
    {
        std::optional<OwedReplies::Debt> request;   // written before the report comes
        Bytes report;
        const char* outcome;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool doubt;
    };
    const auto d1 = packetData (1), d2 = packetData (2);
    const auto any = debt (Kind::bootloader, 7);
    auto probe = debt (Kind::identify, 9);
    probe.mode = 1;
    const auto bootIdentify = dataReply (0x3F, { 1, 'A', 'B', '1', '2', '3', '4', 0x16, 2, 0x21 }, 64);
    const auto strayStatus = strayReport();   // its status byte 0xA4 passes rule A
    const Case cases[] = {
        { "an echo's copy while the next echo is awaited",
          { { echoDebt (d1), bootReply (0, d1), "paid" }, { echoDebt (d2), bootReply (0, d1), "stray" },
            { std::nullopt, bootReply (0, d2), "paid" } }, false },
        { "a stray while an echo is awaited", { { echoDebt (d1), strayReport(), "stray" } }, false },
        { "a section end's reply sent twice: the next start took the copy, its own reply put aside",
          { { statusDebt(), bootReply (0), "paid" }, { any, bootReply (0), "paid" },
            { echoDebt (d1), bootReply (0), "stray" }, { std::nullopt, bootReply (0, d1), "paid" } }, false },
        { "a stray taken for a section end whose own reply refuses",
          { { statusDebt(), strayStatus, "paid" }, { any, bootReply (0x03), "paid" },
            { echoDebt (d1), bootReply (0), "stray" } }, true },
        { "a stray taken for a section end whose own reply accepts as well",
          { { statusDebt(), strayStatus, "paid" }, { any, bootReply (0x00), "paid" },
            { echoDebt (d1), bootReply (0x00), "stray" } }, false },
        { "put aside after a section end, with another verdict",
          { { statusDebt(), bootReply (0), "paid" }, { echoDebt (d1), bootReply (0x03), "stray" } }, true },
        { "put aside after a section end, another status with the same verdict",
          { { statusDebt(), bootReply (0), "paid" }, { echoDebt (d1), bootReply (0x04), "stray" } }, false },
        { "the same data sent twice, then an echo of other data",
          { { echoDebt (d1), bootReply (0, d1), "paid" }, { echoDebt (d1), bootReply (0, d1), "paid" },
            { echoDebt (d2), bootReply (0, packetData (3)), "stray" } }, true },
        { "the same data sent twice, then the copy",
          { { echoDebt (d1), bootReply (0, d1), "paid" }, { echoDebt (d1), bootReply (0, d1), "paid" },
            { echoDebt (d2), bootReply (0, d1), "stray" } }, false },
        { "an echo of data sent once proves the replies before it",
          { { statusDebt(), strayStatus, "paid" }, { echoDebt (d1), bootReply (0, d1), "paid" },
            { echoDebt (d2), bootReply (0x03), "stray" } }, false },
        { "the probe's reply proves the replies before it",
          { { statusDebt(), strayStatus, "paid" }, { probe, bootIdentify, "paid" },
            { echoDebt (d1), bootReply (0x03), "stray" } }, false },
    };
    for (const bool givenUp : { false, true })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + (givenUp ? ", the update given up before the last report" : ""));
        OwedReplies owed;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            if (givenUp && i + 1 == c.steps.size())
                owed.forgetTaken();
            if (step.request)
                owed.add (*step.request, (double) i);
            EXPECT_EQ (outcome (owed.place (step.report.data(), (int) step.report.size(), true, (double) i)),
                       step.outcome) << "report " << i;
        }
        EXPECT_EQ (owed.takeDoubt(), c.doubt && ! givenUp);
        EXPECT_FALSE (owed.takeDoubt()) << "a doubt is taken once";
    }
}

// Connect asks one mode's identify, then the other's: the mode the pedal does not run never answers its own.
// The other mode's identify is no request never answered, and the way back in step from it alone is no fault;
// a data reply lost on the way still is both.
TEST (OwedReplies, AnIdentifyOfTheModeThePedalDoesNotRunIsNoFault)
{
    auto identifyOf = [] (int mode) {
        auto d = debt (Kind::identify, 100 + (uint64_t) mode);
        d.mode = mode;
        return d;
    };
    struct Case
    {
        const char* name;
        bool dataLostBefore;
        int unanswered;
        bool afterAFault;
    };
    const Case cases[] = {
        { "the bootloader's identify unanswered", false, 0, false },
        { "a chunk's reply lost, then the bootloader's identify unanswered", true, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OwedReplies owed;
        double now = 0;
        if (c.dataLostBefore)
        {
            owed.add (debt (Kind::data, 7), now);
            owed.loseStep();
        }
        owed.add (identifyOf (1), now += 2);
        owed.loseStepToAnIdentify();   // it went unanswered for a reply's time-out
        owed.add (identifyOf (0), now += 1000);
        const auto p = owed.place (identifyReply.data(), (int) identifyReply.size(), false, now += 3);
        EXPECT_EQ (p.placed, Placed::paid);
        EXPECT_EQ (p.unanswered, c.unanswered);
        EXPECT_TRUE (p.backInStep);
        EXPECT_EQ (p.afterAFault, c.afterAFault);
        EXPECT_TRUE (owed.inStep());
    }
}
