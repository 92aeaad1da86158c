// The live-frame decoders, the reply checks, the period texts and the BCD helpers.

#include "slm/core/Meter.h"
#include "slm/core/Rs232.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slm;

namespace {

// Each TEST_F gets its own fixture, so the tests that call AssignMeterState start from a default
// MeterState and not from another test's leftovers.
class MeterDecode : public ::testing::Test {
protected:
    MeterState m; // the live poll's, fresh for each test
};

TEST_F(MeterDecode, LevelTextKeepsTheMetersOwnFormat) {
    // The two level bytes form one number in tenths: 0x02,0x8E is 0x028E = 654, so 65.4; 0x04,0xB0
    // is 1200, so 120.0; 0xFF,0xFF is 65535, so 6553.5. Below 1 the text has no leading zero, as
    // ".5" shows.
    struct Case {
        int high, low;
        const char *text;
        double value;
    };
    const Case cases[] = {
        {0, 0, ".0", 0},
        {0, 5, ".5", 0.5},
        {0, 7, ".7", 0.7},
        {0x02, 0x8E, "65.4", 65.4},
        {0x04, 0xB0, "120.0", 120.0},
        {0xFF, 0xFF, "6553.5", 6553.5},
    };
    for (const Case &c : cases) {
        const LevelReading level = DecodeLevel(c.high, c.low);
        EXPECT_EQ(level.Text, c.text) << c.high << "," << c.low;
        EXPECT_DOUBLE_EQ(level.Value, c.value);
        // Setting the sub-index to 3 before each assignment makes the level land in SubLevels[3],
        // and the check after the loop relies on that.
        m.SubIndex = 3;
        AssignMeterState(m, level);
        EXPECT_EQ(m.LevelText, c.text);
        EXPECT_DOUBLE_EQ(m.SubLevels[3], c.value);
    }
    EXPECT_EQ(m.SubLevels[2], 0); // only the entry of the sub-frame
}

TEST_F(MeterDecode, RangeCodesAndSubIndex) {
    // In 0x75 the low nibble 5 is the range code, giving 130 over 70, and the high nibble 7
    // becomes the sub-index.
    int status = 0x75;
    const RangeStatus r = DecodeRange(status);
    EXPECT_EQ(r.Top, 130);
    EXPECT_EQ(r.Bottom, 70);
    EXPECT_EQ(r.SubIndex, 7);
    EXPECT_EQ(status, 7); // divided by 16
    AssignMeterState(m, r);

    status = 0x06; // code 6 names no range: the shared one stays
    const RangeStatus none = DecodeRange(status);
    EXPECT_FALSE(none.Top);
    EXPECT_FALSE(none.Bottom);
    EXPECT_EQ(none.SubIndex, 0);
    AssignMeterState(m, none);
    EXPECT_EQ(m.RangeTop, 130);
    EXPECT_EQ(m.RangeBottom, 70);
    EXPECT_EQ(m.SubIndex, 0);

    // Codes 0 to 5 give tops of 80 to 130 in steps of 10, and each bottom is 60 below its top. The
    // 0x30 high nibble makes the sub-index 3 every time.
    const double tops[] = {80, 90, 100, 110, 120, 130};
    for (int code = 0; code < 6; ++code) {
        int s = 0x30 | code;
        AssignMeterState(m, DecodeRange(s));
        EXPECT_EQ(m.RangeTop, tops[code]);
        EXPECT_EQ(m.RangeBottom, tops[code] - 60);
        EXPECT_EQ(m.SubIndex, 3);
    }
}

TEST_F(MeterDecode, ModeBitsAndWeightings) {
    // The low two bits pick the time weighting, as these cases show: 0 is FAST (0x1C), 1 is SLOW
    // (0x61), 2 is IMP (0x82) and 3 is none (0x03). DecodeMode also rewrites status, which is left
    // at 0 here and at 1 for 0x82.
    int status = 0x61;
    const ModeStatus slow = DecodeMode(status);
    EXPECT_EQ(slow.TimeWeighting, "SLOW");
    EXPECT_TRUE(slow.HasTimeFlags);
    EXPECT_FALSE(slow.FastFlag);
    EXPECT_TRUE(slow.SlowFlag);
    EXPECT_FALSE(slow.ImpFlag);
    EXPECT_EQ(slow.WeightCFlag, 1);
    EXPECT_EQ(slow.FreqWeighting, "C");
    EXPECT_EQ(slow.OverFlag, 1);
    EXPECT_EQ(slow.UnderFlag, 0);
    EXPECT_EQ(status, 0);

    status = 0x82; // IMP, A, UNDER
    AssignMeterState(m, DecodeMode(status));
    EXPECT_EQ(m.TimeWeighting, "IMP");
    EXPECT_TRUE(m.ImpFlag);
    EXPECT_FALSE(m.SlowFlag);
    EXPECT_EQ(m.FreqWeighting, "A");
    EXPECT_EQ(m.OverFlag, 0);
    EXPECT_EQ(m.UnderFlag, 1);
    EXPECT_EQ(status, 1);

    status = 0x03; // code 3: no annunciator change, the text empties
    const ModeStatus none = DecodeMode(status);
    EXPECT_FALSE(none.HasTimeFlags);
    // With HasTimeFlags false, the assignment empties the text but leaves the IMP flag that the
    // previous status set.
    AssignMeterState(m, none);
    EXPECT_EQ(m.TimeWeighting, "");
    EXPECT_TRUE(m.ImpFlag);
    EXPECT_FALSE(m.FastFlag);

    status = 0x1C; // unused bits 2-4 change nothing
    AssignMeterState(m, DecodeMode(status));
    EXPECT_EQ(m.TimeWeighting, "FAST");
    EXPECT_TRUE(m.FastFlag);
    EXPECT_FALSE(m.ImpFlag);
    EXPECT_EQ(m.WeightCFlag + m.OverFlag + m.UnderFlag, 0);
}

TEST_F(MeterDecode, HandshakeLooksOnlyAtTheLastSixBytes) {
    // Only the trailing six bytes are compared. Garbage before the idle frame passes, while an
    // idle frame followed by a live one fails, and so do fewer than six bytes.
    const QByteArray idle = IdleFrame();
    const QByteArray live = vb::Bytes({0x02, 0x31, 0x20, 0x02, 0x8E, 0x03});
    EXPECT_TRUE(EndsInIdleFrame(idle));
    EXPECT_TRUE(EndsInIdleFrame(live + idle));
    EXPECT_FALSE(EndsInIdleFrame(idle + live));
    EXPECT_FALSE(EndsInIdleFrame(idle.left(5)));
    EXPECT_FALSE(EndsInIdleFrame(QByteArray()));
    EXPECT_TRUE(EndsInIdleFrame(QByteArray("garbage\xff") + idle));
}

TEST_F(MeterDecode, FramingAndSizeReplies) {
    // A frame needs 0x02 first and 0x03 last. The five-byte case fails even with both markers, so
    // the length counts too.
    EXPECT_TRUE(IsFramed(vb::Bytes({2, 0, 0, 0, 0, 3})));
    EXPECT_FALSE(IsFramed(vb::Bytes({3, 0, 0, 0, 0, 2})));
    EXPECT_FALSE(IsFramed(vb::Bytes({2, 0, 0, 0, 3})));

    // A reply of 02 1B 1B 1B n 03 gives n times 64, so 4 gives 256 and 0 gives 0. Any other shape
    // gives 64: a byte other than 1B, a seventh byte, or no bytes at all.
    EXPECT_EQ(MemorySizeFromReply(vb::Bytes({2, 0x1B, 0x1B, 0x1B, 4, 3})), 256);
    EXPECT_EQ(MemorySizeFromReply(vb::Bytes({2, 0x1B, 0x1B, 0x1B, 0, 3})), 0);
    EXPECT_EQ(MemorySizeFromReply(vb::Bytes({2, 0x1B, 0x00, 0x1B, 4, 3})), 64);
    EXPECT_EQ(MemorySizeFromReply(vb::Bytes({2, 0x1B, 0x1B, 0x1B, 4, 3, 2})), 64);
    EXPECT_EQ(MemorySizeFromReply(QByteArray()), 64);
}

TEST_F(MeterDecode, RunMeanIsCutToOneDecimal) {
    // The eight values are averaged and cut, not rounded, to one decimal: 481/8 = 60.125 gives
    // "60.1", and 4.1/8 = 0.5125 gives "0.5". A zero among the values gives no text at all.
    EXPECT_EQ(RunMeanText({60, 60, 60, 60, 60, 60, 60, 61}), "60.1");
    EXPECT_EQ(RunMeanText({70, 70, 70, 70, 70, 70, 70, 70}), "70.0");
    EXPECT_EQ(RunMeanText({65.4, 65.4, 65.4, 65.4, 65.4, 65.4, 65.4, 65.4}), "65.4");
    EXPECT_EQ(RunMeanText({.5, .5, .5, .5, .5, .5, .5, .6}), "0.5");
    EXPECT_EQ(RunMeanText({60, 60, 60, 0, 60, 60, 60, 60}), std::nullopt);
}

TEST_F(MeterDecode, BarIsClampedToTheRange) {
    // The level is clamped between the bottom (30) and the top (90) of the range.
    EXPECT_EQ(BarValue(95.2, 90, 30), 90);
    EXPECT_EQ(BarValue(12.0, 90, 30), 30);
    EXPECT_EQ(BarValue(55.5, 90, 30), 55.5);
}

TEST_F(MeterDecode, ClockFieldsAsBcd) {
    // Each clock field goes out as two BCD digits after the command letter 'W' (0x57) or 'X'
    // (0x58), with only the last two digits of the year: 2026-12-09 becomes 26 12 09.
    const QDateTime at(QDate(2026, 12, 9), QTime(10, 7, 5));
    EXPECT_EQ(SetDateCommand(at), vb::Bytes({0x57, 0x26, 0x12, 0x09}));
    EXPECT_EQ(SetTimeCommand(at), vb::Bytes({0x58, 0x10, 0x07, 0x05}));
    const QDateTime eve(QDate(2025, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(SetDateCommand(eve), vb::Bytes({'W', 0x25, 0x12, 0x31}));
    EXPECT_EQ(SetTimeCommand(eve), vb::Bytes({'X', 0x23, 0x59, 0x59}));
    EXPECT_EQ(BcdText(0x08), "08");
    EXPECT_EQ(BcdText(0x59), "59");
    // BcdText prints the byte as two hex digits, so a byte that is not BCD still gives text
    // instead of failing.
    EXPECT_EQ(BcdText(0xAB), "AB");

    // A clock reply must be framed, six bytes long, with 0xAA as its second byte.
    EXPECT_TRUE(IsClockReply(vb::Bytes({2, 0xAA, 0x26, 0x12, 0x09, 3})));
    EXPECT_FALSE(IsClockReply(vb::Bytes({2, 0xAB, 0x26, 0x12, 0x09, 3})));
    EXPECT_FALSE(IsClockReply(vb::Bytes({2, 0xAA, 0x26, 0x12, 0x09})));
}

TEST_F(MeterDecode, PeriodTexts) {
    struct Case {
        const char *answer;
        const char *h, *m, *s;
        double total;
    };
    // Hours are taken mod 24 and minutes and seconds mod 60, so 25:61:61 gives 01:01:01 and 3661
    // s. With only two fields they are hours and seconds, so "10:30" is 36030 s. Non-digits read
    // as 0.
    const Case cases[] = {
        {"1:2:3", "01", "02", "03", 3723},     {"25:61:00", "01", "01", "00", 3660},
        {"25:61:61", "01", "01", "01", 3661},  {"10:30", "10", "00", "30", 36030},
        {"10:20", "10", "00", "20", 36020},    {"00:00:10", "00", "00", "10", 10},
        {"x:y:z", "00", "00", "00", 0},        {"5:", "05", "00", "00", 18000},
        {"48:120:59", "00", "20", "59", 1259}, // 120 keeps its last two digits before the mod
    };
    for (const Case &c : cases) {
        auto p = ParsePeriod(c.answer);
        ASSERT_TRUE(p) << c.answer;
        EXPECT_EQ(p->Hours, c.h) << c.answer;
        EXPECT_EQ(p->Minutes, c.m) << c.answer;
        EXPECT_EQ(p->Seconds, c.s) << c.answer;
        EXPECT_EQ(p->Total(), c.total) << c.answer;
    }
    // Without a colon no period is parsed, and the prompt's caller asks again.
    EXPECT_FALSE(ParsePeriod("1030"));
    EXPECT_FALSE(ParsePeriod(""));
}

TEST_F(MeterDecode, DelayNearMidnight) {
    // A 0.2 s wait begun less than 0.2 s before midnight ends at once.
    const float start = 86399.9f;
    // When start plus delay passes the 86400 seconds of a day, the deadline comes out as 0.2
    // rather than a time past midnight.
    const float deadline = DelayDeadline(start, 0.2f);
    EXPECT_FLOAT_EQ(deadline, 0.2f);
    EXPECT_TRUE(DelayOver(start, deadline, start));

    EXPECT_FLOAT_EQ(DelayDeadline(100.0f, 0.5f), 100.5f);
    EXPECT_FALSE(DelayOver(100.0f, 100.5f, 100.2f));
    // A wait counts as over once the time reaches the deadline, with equality included.
    EXPECT_TRUE(DelayOver(100.0f, 100.5f, 100.5f));
    // Midnight passing while events were processed ends the wait instead of holding
    // it until the next evening.
    EXPECT_TRUE(DelayOver(86399.85f, 86399.95f, 0.01f));
}

} // namespace
