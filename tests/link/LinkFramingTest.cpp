/*
 * Pins down the byte-level rules of the pedal link: the CRC, how a status byte is judged, how an
 * identify reply maps to and from pedal info, and how a report's kind is told. The framing
 * functions are called on hand-built buffers, so no device takes part. Two further tests construct
 * a controller over a simulated HID interface without opening it and look at its progress display
 * and starting state. Each test builds its own data, so they can run in any order.
 */
#include "link/LinkFraming.h"
#include "link/PedalInfo_t.h"
#include "link/QZ_usbController.h"
#include "sim/SimHidInterface.h"

#include <gtest/gtest.h>

using namespace LinkFraming;

TEST (LinkFraming, CrcCheckValues)
{
    const uint8_t check[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (crc16 (check, 9), 0x29B1);

    // The two spare zero bytes are room for the CRC, which appendCrc writes high byte first right
    // after the data: 0x51 at index 3, 0x4A at index 4.
    uint8_t abc[5] = { 'a', 'b', 'c' };
    EXPECT_EQ (crc16 (abc, 3), 0x514A);
    appendCrc (abc, 3);
    EXPECT_EQ (abc[3], 0x51);
    EXPECT_EQ (abc[4], 0x4A);
    // The length passed here includes the two CRC bytes, unlike the one given to crc16 and
    // appendCrc.
    EXPECT_TRUE (crcCheckPasses (abc, 5));
    abc[1] ^= 1;
    EXPECT_FALSE (crcCheckPasses (abc, 5));
}

TEST (LinkFraming, AcknowledgementAndRuleA)
{
    struct Case { uint8_t status; bool ack; bool ruleA; };
    // The two verdicts are independent. In these rows an acknowledged status has fewer than four
    // bits set, and rule A holds when the two lowest bits are clear: 0x83 passes only the first,
    // 0xF0 only the second.
    const Case cases[] = {
        { 0x00, true, true },  { 0x07, true, false }, { 0x83, true, false }, { 0x0F, false, false },
        { 0xFF, false, false }, { 0x1E, false, false }, { 0x04, true, true },  { 0xF0, false, true },
        { 0x01, true, false }, { 0x02, true, false }, { 0x70, true, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isAcknowledged (c.status), c.ack) << int (c.status);
        EXPECT_EQ (passesRuleA (c.status), c.ruleA) << int (c.status);
    }
}

TEST (LinkFraming, PedalInfoFromReply)
{
    uint8_t reply[64] = {};
    // Version and hardware bytes hold two values, high nibble first: 0x16 is major 1, minor 6, and
    // 0x5C is hardware 5 and 0xC.
    const uint8_t fields[] = { 1, 'A', 'B', '1', '2', '3', '4', 0x16, 0x02, 0x5C };
    std::copy (std::begin (fields), std::end (fields), reply + 1);
    appendCrc (reply + 1, 10);

    const auto info = PedalInfo_t::fromReply (reply);
    EXPECT_TRUE (info.isBootloader());
    EXPECT_STREQ (info.pedalId, "AB1234");
    EXPECT_EQ (info.major, 1);
    EXPECT_EQ (info.minor, 6);
    EXPECT_EQ (info.patch, 2);
    EXPECT_EQ (info.hardwareHigh, 5);
    EXPECT_EQ (info.hardwareLow, 0xC);

    uint8_t again[64] = {};
    info.toReply (again);
    // Bytes 1 to 12 are compared, so toReply must also write the CRC at 11 and 12; byte 0 is left
    // out.
    EXPECT_TRUE (std::equal (reply + 1, reply + 13, again + 1));
}

TEST (LinkFraming, SetProgressRoundsToTwoDecimals)
{
    QZ_usbController usb (std::make_shared<SimHidInterface>());
    // 0.125 is exact in binary, so it tests a true tie, which rounds up; -1.0 must pass through
    // unchanged.
    const std::pair<double, double> cases[] = { { 0.125, 0.13 }, { 0.994, 0.99 }, { -1.0, -1.0 }, { 0.0, 0.0 } };

    for (auto [value, shown] : cases)
    {
        usb.setProgress (value, "Read completed.", juce::Colour (0xffcbcbcb));
        EXPECT_DOUBLE_EQ (usb.progress, shown) << value;
    }
    EXPECT_EQ (usb.getProgressText(), "Read completed.");
    EXPECT_EQ (usb.progressBar->findColour (juce::ProgressBar::backgroundColourId), juce::Colour (0xffcbcbcb));
}

TEST (LinkFraming, ControllerStartsIdleAndPlacesItsBar)
{
    QZ_usbController usb (std::make_shared<SimHidInterface>());
    EXPECT_EQ (usb.device.load(), nullptr);
    EXPECT_EQ (usb.busFree.load(), 0);
    EXPECT_EQ (usb.liveReadActive.load(), 0);
    EXPECT_EQ (usb.readRetries, 0);
    EXPECT_EQ (usb.writeRetries, 0);
    EXPECT_EQ (usb.progressBar->getParentComponent(), &usb);

    // setSize lays out the child bar synchronously, so its bounds can be checked at once.
    usb.setSize (300, 60);
    EXPECT_EQ (usb.progressBar->getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
}

// A report is told by its length; a 64-byte one (a device that pads every report) by its length byte,
// at both ends of each kind's range.
TEST (LinkFraming, ReportKindsByLengthAndByTheLengthByteOfPaddedReports)
{
    using LinkFraming::ReportKind;
    struct Case
    {
        int length;
        uint8_t lengthByte;
        ReportKind kind;
    };
    // Length 12 also depends on the length byte: up to 0x0B it is an event, from 0x0C data. A
    // padded report with length byte 0 counts as data.
    const Case cases[] = {
        { 0, 0x00, ReportKind::none },           { 1, 0x01, ReportKind::acknowledgement },
        { 2, 0x3F, ReportKind::acknowledgement }, { 4, 0x00, ReportKind::acknowledgement },
        { 5, 0x04, ReportKind::unknown },         { 11, 0x0B, ReportKind::unknown },
        { 12, 0x04, ReportKind::event },          { 12, 0x0B, ReportKind::event },
        { 12, 0x0C, ReportKind::data },           { 12, 0x3F, ReportKind::data },
        { 13, 0x0B, ReportKind::data },
        { 63, 0x0B, ReportKind::data },           { 64, 0x00, ReportKind::data },
        { 64, 0x01, ReportKind::acknowledgement }, { 64, 0x03, ReportKind::acknowledgement },
        { 64, 0x04, ReportKind::event },          { 64, 0x0B, ReportKind::event },
        { 64, 0x0C, ReportKind::data },           { 64, 0x26, ReportKind::data },
        { 64, 0x3F, ReportKind::data },
    };
    for (const auto& c : cases)
    {
        uint8_t report[64] = {};
        report[0] = c.lengthByte;
        EXPECT_EQ (LinkFraming::reportKind (report, c.length), c.kind)
            << c.length << " bytes, length byte " << (int) c.lengthByte;
    }
}
