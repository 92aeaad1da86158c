/*
 * Reads the memory download's replies, cuts the collected memory image into data sets, and decodes
 * one set's header, records and extremes. Positions are 1-based through byteAt, which gives -1
 * past either end, so a short or damaged buffer yields missing bytes rather than out-of-range
 * reads. SplitMemoryImage gives each set's bytes and sampling time. DecodeDataSet keeps a set's
 * bytes and derives each record on demand through stampOf and tenthsOf.
 */
#include "slm/core/MeterMemory.h"

#include "slm/core/Meter.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace slm {

namespace {

// Byte at 1-based position `pos`, -1 outside the data.
int byteAt(const QByteArray &b, qint64 pos) { return pos >= 1 && pos <= b.size() ? int(quint8(b[int(pos - 1)])) : -1; }

// True when the four bytes at 1-based pos equal SetMarker. A marker running past the end fails
// because byteAt gives -1.
bool markerAt(const QByteArray &b, qint64 pos) {
    return byteAt(b, pos) == SetMarker[0] && byteAt(b, pos + 3) == SetMarker[3] && byteAt(b, pos + 1) == SetMarker[1] &&
           byteAt(b, pos + 2) == SetMarker[2];
}

} // namespace

bool IsPointerReply(const QByteArray &reply) {
    return byteAt(reply, 6) == 0x03 && byteAt(reply, 1) == 0x02 && byteAt(reply, 2) == 0xAA;
}

double PointerFromReply(const QByteArray &reply) {
    if (reply.size() < 5) return 0;
    // For b3 1, b4 2 and b5 3 the pointer is 65535 + 512 + 3 = 66050.
    return byteAt(reply, 3) * 65535.0 + byteAt(reply, 4) * 256.0 + byteAt(reply, 5);
}

double DataLength(double p) {
    if (p == 16) return 0;
    double length = p - 14;
    // Below the data's start there is nothing to fetch either.
    if (length <= 0) return 0;
    // An odd length loses its last byte so only whole two-byte records are fetched: p 101 gives
    // 87, then 86.
    if (std::fmod(length, 2) == 1) length -= 1;
    return length;
}

double RemainingK(double memorySizeK, double p) {
    const double bytes = memorySizeK * 1024;
    // The last 256 bytes count as full. For 64 K (65536 bytes) and p 1000 the result is 64535 /
    // 1024, about 63.0 K; from p 65280 on it is 0.
    if (p >= bytes - 256) return 0;
    return (bytes - 1 - p) / 1024;
}

QString FormatOneDecimal(double value) {
    QString s = QString::number(value, 'f', 1);
    const QString point = QLocale::system().decimalPoint();
    // Qt's 'f' format always writes '.', so it is swapped for the system's point.
    if (point != ".") s.replace('.', point);
    return s;
}

QString RemainLabel(const QString &t) {
    const int comma = t.indexOf(',');
    // A whole number gets ".0". With a comma, one digit after it is kept; a trailing comma gives
    // ".0" and a leading one "0.". A text holding '.' passes as it is: "48.0" gives "48.0 K".
    if (comma < 0 && !t.contains('.')) return t + ".0 K";
    if (comma >= 0) {
        if (comma == t.size() - 1) return t.left(comma) + ".0 K";
        if (comma == 0) return "0." + t.mid(1, 1) + " K";
        return t.left(comma) + "." + t.mid(comma + 1, 1) + " K";
    }
    return t + " K";
}

ImageStart JudgeImageStart(const QByteArray &image) {
    if (image.isEmpty()) return ImageStart::Empty;
    // Byte 1 is the image's leading byte, and bytes 2-4 must be the first three marker bytes. A
    // missing byte before any mismatch means more must come.
    for (int pos = 2; pos <= 4; ++pos) {
        const int b = byteAt(image, pos);
        if (b < 0) return ImageStart::Partial;
        if (b != SetMarker[pos - 2]) return ImageStart::Wrong;
    }
    return ImageStart::Good;
}

std::vector<StoredSet> SplitMemoryImage(const QByteArray &received) {
    // Without its leading and trailing byte, and with the first marker again at the end.
    const qint64 n = received.size();
    // For a good image the appended bytes 2-5 of received are the first set's marker, so the last
    // set ends at a marker like the others.
    const QByteArray buf = received.mid(1, int(std::max<qint64>(0, n - 2))) + received.mid(1, 4);
    const qint64 N = buf.size();

    std::vector<StoredSet> sets;
    qint64 q = 1, s = 0;
    // q is 1-based in buf and needs four bytes left for a marker; s below is the 0-based offset of
    // the same set.
    while (q <= N - 4 && int(sets.size()) < MaxStoredSets) {
        if (!markerAt(buf, q)) {
            // Not the stated layout: look for the next marker byte by byte.
            ++q;
            continue;
        }
        s = q - 1;
        StoredSet set;
        // Header bytes 5 and 6 of the set, high byte first; a missing byte counts as 0.
        set.Sampling = std::max(0, byteAt(buf, s + 5)) * 256 + std::max(0, byteAt(buf, s + 6));
        // A set of j records is 50 + 2j bytes long. So the next marker is looked for at 1-based s
        // + 51 + 2j, with its last byte at s + 54 + 2j still inside buf.
        qint64 j = 1;
        while (s + 54 + 2 * j <= N && !markerAt(buf, s + 51 + 2 * j)) ++j;
        // No marker before the end of the data: the set holds the records that end
        // before the end mark.
        if (s + 54 + 2 * j > N) j = std::max<qint64>(1, (N - 4 - s - SetHeaderBytes) / 2);
        const qint64 len = SetHeaderBytes + 2 * j;
        set.Records = int(j);
        set.Bytes = buf.mid(int(s), int(len));
        sets.push_back(std::move(set));
        s += len;
        // q jumps to where the next marker should stand; if none is there, the byte-by-byte search
        // resumes.
        q += len;
    }
    return sets;
}

QString DecodedSet::stampOf(std::int64_t i) const {
    if (i == 1) return StartStamp;
    if (!start_.isValid()) return QString();
    // Record i is (i - 1) sampling steps after the start: with a 60 s step, record 3 is 120 s
    // later. Record 1 keeps the header's text even when its date is invalid.
    return vb::Format(start_.addSecs((i - 1) * step_), "yyyy/mm/dd hh:nn:ss");
}

std::optional<unsigned> DecodedSet::tenthsOf(std::int64_t i) const {
    // Record i's bytes follow the 50-byte header, high byte first: record 1 is at bytes 51 and 52.
    const int high = byteAt(bytes_, 2 * i + 49), low = byteAt(bytes_, 2 * i + 50);
    if (high < 0 || low < 0) return std::nullopt;
    return unsigned(high) * 256u + unsigned(low);
}

DecodedRecord DecodedSet::Record(std::int64_t i) const {
    DecodedRecord r;
    r.Stamp = stampOf(i);
    if (const std::optional<unsigned> tenths = tenthsOf(i))
        r.Level = LevelTextOf(*tenths);
    else
        r.Damaged = true;
    return r;
}

DecodedSet DecodeDataSet(const QByteArray &set, double sampling, int pcYear, std::int64_t maxRecords) {
    DecodedSet out;
    out.bytes_ = set;
    const qint64 length = set.size();
    out.HeaderDamaged = length < SetHeaderBytes;
    out.RangeCode = byteAt(set, 7);
    out.Weighting = byteAt(set, 8);

    auto field = [&](int pos) { return byteAt(set, pos) < 0 ? QString() : BcdText(byteAt(set, pos)); };
    // The century comes from the PC year's first two digits. Each BCD header byte 11-16 gives two
    // digits, and a missing byte gives an empty field. The stamp then falls short of 19 characters
    // and marks the header damaged.
    out.StartStamp = QString::number(pcYear).left(2) + field(11) + "/" + field(12) + "/" + field(13) + " " + field(14) +
                     ":" + field(15) + ":" + field(16);
    const QDate date = QDate::fromString(out.StartStamp.left(10), "yyyy/MM/dd");
    const QTime time = QTime::fromString(out.StartStamp.mid(11), "HH:mm:ss");
    // Stamps advance on the calendar alone, as the meter counts: no time zone, no
    // daylight saving.
    out.start_ = QDateTime(date, time, Qt::UTC);
    if (!out.start_.isValid() || out.StartStamp.size() != 19) out.HeaderDamaged = true;
    // The sampling time is rounded to whole seconds for addSecs.
    out.step_ = std::int64_t(std::llround(sampling));

    // A record of which a byte is missing still counts, and is shown as damaged.
    out.RecordCount = length > SetHeaderBytes ? (length - SetHeaderBytes + 1) / 2 : 0;
    // A negative maxRecords shows no records.
    out.Shown = std::min(out.RecordCount, std::max<std::int64_t>(0, maxRecords));
    double maxValue = 0, minValue = 150;
    for (std::int64_t i = 1; i <= out.RecordCount; ++i) {
        const std::optional<unsigned> tenths = out.tenthsOf(i);
        if (!tenths) {
            ++out.DamagedRecords;
            continue;
        }
        // TakeExtreme takes only strictly greater or smaller values, so the first record at an
        // extreme keeps its stamp. A level of 0 dB never replaces the starting maximum of 0.
        const ExtremeChange change = TakeExtreme(*tenths / 10.0, maxValue, minValue);
        if (change.Max) {
            out.MaxLevel = LevelTextOf(*tenths);
            out.MaxStamp = out.stampOf(i);
        }
        if (change.Min) {
            out.MinLevel = LevelTextOf(*tenths);
            out.MinStamp = out.stampOf(i);
        }
    }
    return out;
}

} // namespace slm
