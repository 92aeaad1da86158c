/*
 * Decodes the meter's live six-byte frames and replies into plain values and copies them into a
 * MeterState. It also builds the clock commands and reads the Leq period text. A live frame is
 * handled by DecodeRange and DecodeMode on its status bytes and DecodeLevel on its level bytes,
 * and each result goes to the matching AssignMeterState overload. The level overload files its
 * value under the SubIndex the range overload stored last, so the range goes in first. RunMeanText
 * then averages the eight SubLevels once every entry is non-zero.
 */
#include "slm/core/Meter.h"

#include <cmath>

namespace slm {

const QByteArray &IdleFrame() {
    // Built once on first use and returned by reference, so EndsInIdleFrame compares against the
    // same bytes every time.
    static const QByteArray idle = vb::Bytes({0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x03});
    return idle;
}

RangeStatus DecodeRange(int &status) {
    RangeStatus out;
    // Bits 0-2 are the range code. Dividing by 16 drops them and bit 3, leaving bits 4-6 as the
    // sub-frame index. For status 0x25 (37) the code is 5, status becomes 2, SubIndex is 2 and the
    // range is 70 to 130.
    const int code = status % 8;
    status = status / 16;
    out.SubIndex = status % 8;
    static constexpr double tops[] = {80, 90, 100, 110, 120, 130};
    if (code >= 0 && code <= 5) {
        out.Top = tops[code];
        out.Bottom = tops[code] - 60;
    }
    return out;
}

ModeStatus DecodeMode(int &status) {
    ModeStatus out;
    // The time code sits in bits 0-1. Dividing by 32 skips bits 2-4, so bits 5, 6 and 7 give the
    // C-weighting, over and under flags. For status 0xA1 (161): code 1 (SLOW), status 5 after the
    // division, C set, over clear, under set.
    const int code = status % 4;
    status = status / 4 / 2 / 2 / 2;
    out.WeightCFlag = status % 2;
    status = status / 2;
    out.OverFlag = status % 2;
    status = status / 2;
    out.UnderFlag = status % 2;
    out.HasTimeFlags = code <= 2;
    switch (code) {
        case 0:
            out.TimeWeighting = "FAST";
            out.FastFlag = true;
            break;
        case 1:
            out.TimeWeighting = "SLOW";
            out.SlowFlag = true;
            break;
        case 2:
            out.TimeWeighting = "IMP";
            out.ImpFlag = true;
            break;
        default: break;
    }
    out.FreqWeighting = out.WeightCFlag != 0 ? "C" : "A";
    return out;
}

QString LevelTextOf(unsigned tenths) {
    const QString s = QString::number(tenths);
    // The last digit becomes the decimal: 1205 gives "120.5", and 0 gives ".0" because the left
    // part is empty.
    return s.left(s.size() - 1) + "." + s.right(1);
}

LevelReading DecodeLevel(int high, int low) {
    LevelReading out;
    // Both bytes are masked to 0-255 so sign-extended chars still give the right tenths: 0x02 and
    // 0x8E give 654, the text "65.4" and the value 65.4.
    out.Text = LevelTextOf(unsigned(high & 0xFF) * 256u + unsigned(low & 0xFF));
    out.Value = vb::Val(out.Text);
    return out;
}

void AssignMeterState(MeterState &meter, const RangeStatus &range) {
    if (range.Top) meter.RangeTop = *range.Top;
    if (range.Bottom) meter.RangeBottom = *range.Bottom;
    meter.SubIndex = range.SubIndex;
}

void AssignMeterState(MeterState &meter, const ModeStatus &mode) {
    meter.TimeWeighting = mode.TimeWeighting;
    if (mode.HasTimeFlags) {
        meter.FastFlag = mode.FastFlag;
        meter.SlowFlag = mode.SlowFlag;
        meter.ImpFlag = mode.ImpFlag;
    }
    meter.WeightCFlag = mode.WeightCFlag;
    meter.OverFlag = mode.OverFlag;
    meter.UnderFlag = mode.UnderFlag;
    meter.FreqWeighting = mode.FreqWeighting;
}

void AssignMeterState(MeterState &meter, const LevelReading &level) {
    meter.LevelText = level.Text;
    // Masking with 7 keeps the index inside the eight SubLevels whatever SubIndex holds.
    meter.SubLevels[size_t(meter.SubIndex & 7)] = level.Value;
}

bool EndsInIdleFrame(const QByteArray &received) { return received.size() >= 6 && received.endsWith(IdleFrame()); }

bool IsFramed(const QByteArray &frame) { return frame.size() == 6 && frame[0] == STX && frame[5] == ETX; }

double MemorySizeFromReply(const QByteArray &reply) {
    // Only the size and bytes 1-3 are checked. 02 1B 1B 1B 04 03 gives 256 K, and any other reply
    // gives the default 64 K.
    if (reply.size() != 6) return 64;
    if (quint8(reply[1]) == 0x1B && quint8(reply[2]) == 0x1B && quint8(reply[3]) == 0x1B)
        return quint8(reply[4]) * 64.0;
    return 64;
}

std::optional<QString> RunMeanText(const std::array<double, 8> &levels) {
    double sum = 0;
    for (double v : levels) {
        // A zero entry means that sub-frame has not arrived yet, so no mean is given.
        if (v == 0) return std::nullopt;
        sum += v;
    }
    // CStr may write the system's decimal comma. Both forms are cut after one decimal without
    // rounding: 65.4375 gives "65.4", and a whole mean of 65 gives "65.0".
    const QString text = vb::CStr(sum / 8);
    const int comma = text.indexOf(',');
    if (comma >= 0) return text.left(comma) + "." + text.mid(comma + 1, 1);
    const int point = text.indexOf('.');
    if (point >= 0) return text.left(point + 2);
    return text + ".0";
}

double BarValue(double level, double top, double bottom) {
    if (level > top) return top;
    if (level < bottom) return bottom;
    return level;
}

// The decimal digits are read as hex: 23 becomes "&H23", that is 0x23 (35), and the mask keeps one
// byte.
int BcdByte(int value) { return int(vb::Val("&H" + QString::number(value))) & 0xFF; }

// Hex of 0x08 is "8", so the "0" pad and Right(2) give "08".
QString BcdText(int byte) { return vb::Right("0" + vb::Hex(unsigned(byte & 0xFF)), 2); }

QByteArray SetDateCommand(const QDateTime &moment) {
    const QDate d = moment.date();
    // Only the year's last two digits go out, as BCD like the month and day.
    return vb::Bytes({'W', BcdByte(d.year() % 100), BcdByte(d.month()), BcdByte(d.day())});
}

QByteArray SetTimeCommand(const QDateTime &moment) {
    const QTime t = moment.time();
    return vb::Bytes({'X', BcdByte(t.hour()), BcdByte(t.minute()), BcdByte(t.second())});
}

bool IsClockReply(const QByteArray &reply) {
    // Only the first six bytes are checked; any bytes after them are ignored.
    return reply.size() >= 6 && reply[0] == STX && reply[5] == ETX && quint8(reply[1]) == 0xAA;
}

namespace {
// VB's Mod: both sides rounded to whole numbers first.
double vbMod(double a, double b) {
    const double x = vb::RoundHalfEven(a), y = vb::RoundHalfEven(b);
    return std::fmod(x, y);
}
// Val reads the leading number and CStr writes it back, so "5" gives "05", "" gives "00" and "123"
// keeps only "23".
QString twoDigits(const QString &field) { return vb::Right("00" + vb::CStr(vb::Val(field)), 2); }
QString wrapped(const QString &field, double limit) {
    const double v = vb::Val(field);
    // A value at or over the limit wraps: hours "25" give "01" and minutes "75" give "15".
    if (v < limit) return field;
    return vb::Right("0" + vb::CStr(vbMod(v, limit)), 2);
}
} // namespace

// Val of each two-character field, so "01", "30" and "15" give 5415 seconds.
double LeqPeriodText::Total() const { return vb::Val(Hours) * 3600 + vb::Val(Minutes) * 60 + vb::Val(Seconds); }

std::optional<LeqPeriodText> ParsePeriod(const QString &answer) {
    // Positions are 1-based as in VB; for "1:5:30", p1 is 2 and p2 is 4. With no second colon
    // InStr gives 0 and p2 equals p1. The minutes field is then empty ("00"), and the seconds are
    // the two characters after the first colon.
    const int p1 = vb::InStr(1, answer, ":");
    if (p1 == 0) return std::nullopt;
    const int p2 = p1 + vb::InStr(1, vb::Mid(answer, p1 + 1), ":");
    LeqPeriodText t;
    t.Hours = wrapped(twoDigits(answer.left(p1 - 1)), 24);
    // The slice is p2 - p1 characters long, so it may end with the second ":". Val stops at it, so
    // "5:" gives "05".
    t.Minutes = wrapped(twoDigits(vb::Mid(answer, p1 + 1, p2 - p1)), 60);
    t.Seconds = wrapped(twoDigits(vb::Mid(answer, p2 + 1, 2)), 60);
    return t;
}

} // namespace slm
