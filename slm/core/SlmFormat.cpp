/*
 * Builds the text of the ".slm" record file (header, record rows, settings and extreme texts, CR
 * LF trailer) and reads such files back in layers. SlmItemReader splits bytes into items ending at
 * a comma, CR or LF, either over a held byte array or over a buffer it refills from a device in 64
 * KiB chunks. ParseSlmItem sorts one item into a record, trailer text, Other or an error kind.
 * SlmReader skips the header item, counts records against a bound and stops at the first bad item
 * or failed read. ReadSlm drains an SlmReader into columns.
 */
#include "slm/core/SlmFormat.h"

#include "platform/vb/core/Functions.h"

#include <QDateTime>
#include <QIODevice>

#include <algorithm>

#include <cmath>

namespace slm {

QString SlmHeaderLine() {
    QStringList captions;
    for (const RecordColumnInfo &column : RecordColumns) captions << QLatin1String(column.Caption);
    return captions.join(QLatin1Char('\t'));
}

QString SlmRowLine(const QStringList &cells) {
    QString line;
    // Every cell, the last included, gets a trailing TAB, so {"1","a"} gives "1\ta\t" and an empty
    // list gives an empty string.
    for (const QString &cell : cells) line += cell + QLatin1Char('\t');
    return line;
}

QString SlmRecordLine(std::int64_t number, const QString &stamp, const QString &level) {
    static_assert(RecordColumnCount == 3, "a record line names each of its fields");
    return SlmRowLine({QString::number(number), stamp, level});
}

QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeTop,
                     const QString &separator) {
    // The bottom is top - 60, or -60 for a NaN top: top 90 writes "Range: 30-90", while NaN writes
    // "Range: -60-".
    return SettingsText(timeWeighting, freqWeighting, (std::isnan(rangeTop) ? 0 : rangeTop) - 60, rangeTop, separator);
}

QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeBottom, double rangeTop,
                     const QString &separator) {
    const auto text = [](double v) { return std::isnan(v) ? QString() : vb::CStr(v); };
    return "Time: " + timeWeighting + separator + "Frequency: " + freqWeighting + separator +
           "Range: " + text(rangeBottom) + "-" + text(rangeTop);
}

QString ExtremeText(const QString &word, const QString &level, const QString &stamp) {
    return word + " : " + level + " dB ----" + stamp;
}

QByteArray SlmFileLine(const QString &line) { return line.toLatin1() + "\r\n"; }

QStringList SlmTrailerLines(const QString &settings, const QString &maxText, const QString &minText) {
    return {SlmTrailerMarks[trailerSettings] + settings, SlmTrailerMarks[trailerMaximum] + maxText,
            SlmTrailerMarks[trailerMinimum] + minText};
}

QByteArray SlmTrailer(const QString &settings, const QString &maxText, const QString &minText) {
    QByteArray out;
    for (const QString &line : SlmTrailerLines(settings, maxText, minText)) out += SlmFileLine(line);
    return out;
}

// Needed because NaN == NaN is false.
bool SameRange(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Both tests are strict and independent, so one value can set both: with max 0 and min 130, a
// first value of 85.3 becomes max and min.
ExtremeChange TakeExtreme(double value, double &max, double &min) {
    ExtremeChange change;
    if (value > max) {
        max = value;
        change.Max = true;
    }
    if (value < min) {
        min = value;
        change.Min = true;
    }
    return change;
}

void TakeExtremes(const QString &level, const QString &stamp, double &max, QString &maxText, double &min,
                  QString &minText) {
    if (level.isEmpty()) return;
    // Only levels that are not empty reach the comparison, so an empty level leaves both extremes
    // and their texts as they were.
    const ExtremeChange change = TakeExtreme(vb::Val(level), max, min);
    if (change.Max) maxText = ExtremeText("Max", level, stamp);
    if (change.Min) minText = ExtremeText("Min", level, stamp);
}

QString SplitPartPath(const QString &path, std::int64_t part) {
    // With no '/', lastIndexOf gives -1 and the name starts at 0. For example, "/d.v2/rec.tar.slm"
    // with part 3 gives "/d.v2/rec-3.tar.slm".
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart);
    const QString suffix = "-" + QString::number(part);
    if (dot < 0) return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

QString AutoSaveName(const QDateTime &moment) { return vb::Format(moment, "mmddhhnnss") + ".slm"; }

// The whole input is already in the buffer, and eof_ is true, so fill never touches the null
// device.
SlmItemReader::SlmItemReader(const QByteArray &data) : buffer_(data), eof_(true) {}

// The buffer starts empty, so the first more() call reads from the device.
SlmItemReader::SlmItemReader(QIODevice &device) : device_(&device) {}

SlmItemReader::~SlmItemReader() = default;

namespace {
bool endsItem(char c) { return c == ',' || c == '\r' || c == '\n'; }
} // namespace

bool SlmItemReader::fill() {
    if (eof_) return false;
    constexpr qsizetype chunk = 1 << 16;
    // Bytes before pos_ are already consumed and are dropped, so the buffer holds at most the
    // unread tail plus one chunk.
    buffer_.remove(0, pos_);
    pos_ = 0;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunk);
    const qint64 n = device_->read(buffer_.data() + had, chunk);
    // A negative read marks failure. Both failure and a zero read latch eof_, so the device is
    // never read again.
    if (n < 0) failed_ = true;
    if (n <= 0) {
        eof_ = true;
        buffer_.resize(had);
        return false;
    }
    buffer_.resize(had + qsizetype(n));
    return true;
}

void SlmItemReader::finishItem() {
    if (!pending_) return;
    pending_ = false;
    // The rest of a cut item is passed over without being kept.
    while (cut_) {
        const char *d = buffer_.constData();
        while (pos_ < buffer_.size() && !endsItem(d[pos_])) ++pos_;
        // The loop stops once an ender lies inside the buffer or no more data comes. Otherwise
        // fill has reset pos_ to 0, and the scan goes on over the new bytes.
        if (pos_ < buffer_.size() || !fill()) break;
    }
    if (!more()) return;
    // One ender is consumed, with CR LF taken as one even when the LF arrives in the next chunk.
    // "a,b\r\n" therefore gives items "a" and "b".
    if (buffer_.at(pos_++) == '\r' && more() && buffer_.at(pos_) == '\n') ++pos_;
}

bool SlmItemReader::AtEnd() {
    // Skipping the previous item's line end first keeps "x\r\n" at end after "x", instead of
    // leaving a CR that would look like another item.
    finishItem();
    return !more();
}

QString SlmItemReader::Next() {
    finishItem();
    QByteArray item;
    cut_ = false;
    // Up to the item's end or the bound, whichever comes first.
    for (;;) {
        const char *d = buffer_.constData();
        qsizetype end = pos_;
        const qsizetype room = MaxItemLength - item.size();
        // The scan is bounded by both the buffered bytes and the room left under MaxItemLength.
        const qsizetype stop = std::min(buffer_.size(), pos_ + room);
        while (end < stop && !endsItem(d[end])) ++end;
        item.append(d + pos_, end - pos_);
        pos_ = end;
        // pos_ is left on the ender for finishItem to consume on the next call.
        if (pos_ < buffer_.size() && endsItem(d[pos_])) break;
        if (item.size() >= MaxItemLength) {
            // An item of exactly MaxItemLength characters that is followed by an ender or by the
            // end of the data is not cut.
            cut_ = more() && !endsItem(buffer_.at(pos_));
            break;
        }
        // Fill may reallocate the buffer, so the loop fetches its data pointer again.
        if (!fill()) break;
    }
    // This marks that the next Next or AtEnd call must first skip the rest of this item.
    pending_ = true;
    return QString::fromLatin1(item);
}

SlmItem ParseSlmItem(const QString &item, bool cut) {
    SlmItem out;
    if (item.contains(QLatin1Char('\t'))) {
        // Each field ends at its TAB; what follows the last one is ignored.
        qsizetype start = 0;
        for (int c = 0; c < RecordColumnCount; ++c) {
            const qsizetype tab = item.indexOf(QLatin1Char('\t'), start);
            if (tab < 0) {
                out.kind = cut ? SlmItem::TooLong : SlmItem::Broken;
                return out;
            }
            // For example, "12\t2026/12/09 08:58:07\t85.3\t" gives three fields, and the text
            // after the third TAB is ignored. A field longer than its column's MaxLength stops
            // parsing at that column.
            if (tab - start > RecordColumns[size_t(c)].MaxLength) {
                out.kind = SlmItem::LongField;
                out.Field = c;
                return out;
            }
            out.Fields[size_t(c)] = item.mid(start, tab - start);
            start = tab + 1;
        }
        out.kind = SlmItem::Record;
        return out;
    }
    if (cut) {
        out.kind = SlmItem::TooLong;
        return out;
    }
    // The longest mark first: "***" holds "**" and "*".
    for (int line = SlmTrailerLineCount - 1; line >= 0; --line) {
        const QLatin1String mark(SlmTrailerMarks[size_t(line)]);
        if (item.contains(mark)) {
            out.kind = line == trailerMinimum   ? SlmItem::Minimum
                       : line == trailerMaximum ? SlmItem::Maximum
                                                : SlmItem::Settings;
            // The text is taken from the mark's length on, so "**Max : 92.4 dB" gives "Max : 92.4
            // dB". An item with no mark stays Other.
            out.Text = item.mid(mark.size());
            break;
        }
    }
    return out;
}

QString TooManyRecordsMessage(const QString &source, std::int64_t bound) {
    // %2 appears twice and both places take the bound.
    return QStringLiteral("%1 holds more than %2 records; the first %2 are shown.").arg(source, QString::number(bound));
}

// device_ is kept only to report its errorString. The byte array form leaves it null.
SlmReader::SlmReader(QIODevice &device, std::int64_t maxRecords)
    : items_(device), device_(&device), maxRecords_(maxRecords) {}

SlmReader::SlmReader(const QByteArray &data, std::int64_t maxRecords) : items_(data), maxRecords_(maxRecords) {}

std::optional<SlmItem> SlmReader::Next() {
    while (!ended_) {
        if (items_.AtEnd()) {
            // A failure that hit before any item was begun ends the reading at AtEnd.
            if (items_.Failed()) stop_ = SlmStop::Failed;
            break;
        }
        const QString text = items_.Next();
        // The item the failure cut short is not the file's.
        if (items_.Failed()) {
            stop_ = SlmStop::Failed;
            break;
        }
        SlmItem item = ParseSlmItem(text, items_.Cut());
        if (itemsRead_ == 0) {
            // The header is any first item that is not too long to hold.
            if (!items_.Cut()) {
                ++itemsRead_;
                continue;
            }
            item.kind = SlmItem::TooLong;
        }
        switch (item.kind) {
            case SlmItem::Broken: stop_ = SlmStop::Broken; break;
            case SlmItem::TooLong: stop_ = SlmStop::TooLong; break;
            case SlmItem::LongField:
                stop_ = SlmStop::LongField;
                longField_ = item.Field;
                break;
            case SlmItem::Record:
                // Records past the bound are counted, and the reading goes on so the trailer lines
                // are still returned.
                if (records_ >= maxRecords_) {
                    ++pastBound_;
                    item = SlmItem{SlmItem::PastBound};
                } else {
                    ++records_;
                }
                break;
            default: break;
        }
        if (stop_ != SlmStop::None) break;
        ++itemsRead_;
        return item;
    }
    // ended_ latches, so later calls return nullopt without reading.
    ended_ = true;
    return std::nullopt;
}

QString SlmReader::Message(const QString &name) const {
    const QString line = QString::number(itemsRead_ + 1);
    QString why;
    switch (stop_) {
        case SlmStop::TooLong:
            why = QStringLiteral("Line %1 of %2 is longer than %3 characters; the reading ends before it.")
                      .arg(line, name, QString::number(SlmItemReader::MaxItemLength));
            break;
        case SlmStop::LongField: {
            const RecordColumnInfo &column = RecordColumns[size_t(longField_)];
            why = QStringLiteral("Line %1 of %2 holds a \"%3\" field longer than %4 characters; the reading ends "
                                 "before it.")
                      .arg(line, name, QLatin1String(column.Caption), QString::number(column.MaxLength));
            break;
        }
        case SlmStop::Failed:
            why = QStringLiteral("Line %1 of %2 could not be read (%3); the reading ends before it.")
                      .arg(line, name, device_ ? device_->errorString() : QString());
            break;
        case SlmStop::Broken:
        case SlmStop::None: break;
    }
    if (pastBound_ > 0) {
        // The bound notice follows the stop reason after CR LF. A Broken stop adds no reason of
        // its own.
        if (!why.isEmpty()) why += "\r\n";
        why += TooManyRecordsMessage(name, maxRecords_);
    }
    return why;
}

SlmContents ReadSlm(const QByteArray &data, std::int64_t maxRecords) {
    SlmContents out;
    SlmReader reader(data, maxRecords);
    while (const std::optional<SlmItem> item = reader.Next()) {
        switch (item->kind) {
            case SlmItem::Record:
                for (int c = 0; c < RecordColumnCount; ++c) out.Columns[size_t(c)] << item->Fields[size_t(c)];
                break;
            // A later trailer line of the same kind overwrites an earlier one, so the last one
            // wins.
            case SlmItem::Settings: out.Settings = item->Text; break;
            case SlmItem::Maximum: out.Maximum = item->Text; break;
            case SlmItem::Minimum: out.Minimum = item->Text; break;
            default: break;
        }
    }
    out.ItemsRead = reader.ItemsRead();
    out.RecordsPastBound = reader.RecordsPastBound();
    out.Stop = reader.Stop();
    // Complete ignores records past the bound, unlike SlmReader::Whole.
    out.Complete = out.Stop == SlmStop::None;
    return out;
}

} // namespace slm
