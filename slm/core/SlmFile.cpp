/*
 * Builds the text of record files: a caption header, tab-ended record lines, then "*", "**" and
 * "***" lines for settings, maximum and minimum, each written as Latin-1 with CRLF. Reading runs
 * the other way: SlmItemReader splits bytes into bounded items at commas and line ends, and
 * ParseSlmItem classes each item. SlmReader skips the header, applies the record bound and keeps
 * why reading stopped, for ReadSlm or Message. Writing goes through SlmRecordFile, which appends
 * and syncs one line at a time, or SlmSaveFile, which buffers a whole save and syncs at Close.
 */
#include "slm/core/SlmFile.h"

#include "platform/forms/RegularFile.h"
#include "platform/vb/Runtime.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slm {

QString SlmHeaderLine() { return QStringLiteral("No.s\tDate Time\tSPL"); }

// Every cell is followed by a tab, the last one too. So a record line holds three tabs, which
// ParseSlmItem requires.
QString SlmRowLine(const QStringList &cells) {
    QString line;
    for (const QString &cell : cells) line += cell + QLatin1Char('\t');
    return line;
}

QString SlmRecordLine(std::int64_t number, const QString &stamp, const QString &level) {
    return SlmRowLine({QString::number(number), stamp, level});
}

QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeTop,
                     const QString &separator) {
    // The bottom is taken as 60 below the top: a top of 130 gives "Range: 70-130".
    return SettingsText(timeWeighting, freqWeighting, (std::isnan(rangeTop) ? 0 : rangeTop) - 60, rangeTop, separator);
}

QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeBottom, double rangeTop,
                     const QString &separator) {
    // A NaN bound prints as nothing.
    const auto text = [](double v) { return std::isnan(v) ? QString() : vb::CStr(v); };
    return "Time: " + timeWeighting + separator + "Frequency: " + freqWeighting + separator +
           "Range: " + text(rangeBottom) + "-" + text(rangeTop);
}

QString ExtremeText(const QString &word, const QString &level, const QString &stamp) {
    return word + " : " + level + " dB ----" + stamp;
}

// toLatin1 turns characters outside Latin-1 into '?'; the reader decodes with fromLatin1, its
// inverse.
QByteArray SlmFileLine(const QString &line) { return line.toLatin1() + "\r\n"; }

QStringList SlmTrailerLines(const QString &settings, const QString &maxText, const QString &minText) {
    // ParseSlmItem tells the trailer lines apart by these star prefixes.
    return {"*" + settings, "**" + maxText, "***" + minText};
}

QByteArray SlmTrailer(const QString &settings, const QString &maxText, const QString &minText) {
    QByteArray out;
    for (const QString &line : SlmTrailerLines(settings, maxText, minText)) out += SlmFileLine(line);
    return out;
}

// NaN compares unequal to itself, so two unset ranges are checked for explicitly.
bool SameRange(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The comparisons are strict, so a value equal to the current extreme changes nothing. One value
// can set both, as the first does when max and min start at 0 and 150.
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
    // An empty level is skipped instead of being read as 0 by Val.
    if (level.isEmpty()) return;
    const ExtremeChange change = TakeExtreme(vb::Val(level), max, min);
    if (change.Max) maxText = ExtremeText("Max", level, stamp);
    if (change.Min) minText = ExtremeText("Min", level, stamp);
}

QString SplitPartPath(const QString &path, std::int64_t part) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    // The dot is searched from the file name's start, so dots in directories do not count. The
    // part number goes before the name's first dot: "d/run.a.slm" with part 2 gives
    // "d/run-2.a.slm", and "d/run" gives "d/run-2".
    const qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart);
    const QString suffix = "-" + QString::number(part);
    if (dot < 0) return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

// VB format: month, day, hour, minutes (nn) and seconds, two digits each.
QString AutoSaveName(const QDateTime &moment) { return vb::Format(moment, "mmddhhnnss") + ".slm"; }

// The whole data is the buffer and eof_ is set, so fill never touches device_.
SlmItemReader::SlmItemReader(const QByteArray &data) : buffer_(data), eof_(true) {}

SlmItemReader::SlmItemReader(QIODevice &device) : device_(&device) {}

SlmItemReader::~SlmItemReader() = default;

namespace {
// A comma ends an item just as a line end does, so a field holding a comma splits its line into
// items.
bool endsItem(char c) { return c == ',' || c == '\r' || c == '\n'; }
} // namespace

bool SlmItemReader::fill() {
    if (eof_) return false;
    constexpr qsizetype chunk = 1 << 16;
    // Bytes before pos_ are consumed; dropping them keeps the buffer to the current item's tail
    // plus one chunk.
    buffer_.remove(0, pos_);
    pos_ = 0;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunk);
    const qint64 n = device_->read(buffer_.data() + had, chunk);
    // A read error is noted for Failed() and then handled like the end of the data.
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
    // The previous item's terminator is consumed here, lazily, so that AtEnd and Next both start
    // at the next item.
    if (!pending_) return;
    pending_ = false;
    // The rest of a cut item is passed over without being kept.
    while (cut_) {
        const char *d = buffer_.constData();
        while (pos_ < buffer_.size() && !endsItem(d[pos_])) ++pos_;
        if (pos_ < buffer_.size() || !fill()) break;
    }
    if (!more()) return;
    // One terminator is taken, and a CR directly followed by LF counts as one, so CRLF lines give
    // no empty item between them.
    if (buffer_.at(pos_++) == '\r' && more() && buffer_.at(pos_) == '\n') ++pos_;
}

bool SlmItemReader::AtEnd() {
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
        // room is what the bound still allows. The scan stops at a terminator, at the buffer's end
        // or when room runs out.
        const qsizetype room = MaxItemLength - item.size();
        const qsizetype stop = std::min(buffer_.size(), pos_ + room);
        while (end < stop && !endsItem(d[end])) ++end;
        item.append(d + pos_, end - pos_);
        pos_ = end;
        // The terminator is left in place for finishItem.
        if (pos_ < buffer_.size() && endsItem(d[pos_])) break;
        if (item.size() >= MaxItemLength) {
            // Reaching the bound exactly at a terminator is not a cut; only an item going on past
            // MaxItemLength is.
            cut_ = more() && !endsItem(buffer_.at(pos_));
            break;
        }
        // At the end of the data the item is returned as it stands, possibly empty.
        if (!fill()) break;
    }
    pending_ = true;
    return QString::fromLatin1(item);
}

SlmItem ParseSlmItem(const QString &item, bool cut) {
    SlmItem out;
    const qsizetype t1 = item.indexOf(QLatin1Char('\t'));
    // Items holding a tab are records. Fewer than three tabs make the item Broken, or TooLong when
    // the reader cut it, since the missing tabs may lie in the dropped part.
    if (t1 >= 0) {
        const qsizetype t2 = item.indexOf(QLatin1Char('\t'), t1 + 1);
        const qsizetype t3 = t2 < 0 ? -1 : item.indexOf(QLatin1Char('\t'), t2 + 1);
        if (t3 < 0) {
            out.kind = cut ? SlmItem::TooLong : SlmItem::Broken;
            return out;
        }
        // These are the field lengths between the tabs: for "12\tS\t65.4\t" they are 2, 1 and 4.
        // Whatever follows the third tab is ignored.
        const qsizetype lengths[3] = {t1, t2 - t1 - 1, t3 - t2 - 1};
        const qsizetype bounds[3] = {MaxNumberLength, MaxStampLength, MaxLevelLength};
        for (int i = 0; i < 3; ++i)
            if (lengths[i] > bounds[i]) {
                out.kind = SlmItem::LongField;
                out.Field = i;
                return out;
            }
        out.kind = SlmItem::Record;
        out.Number = item.left(t1);
        out.Stamp = item.mid(t1 + 1, lengths[1]);
        out.Level = item.mid(t2 + 1, lengths[2]);
        return out;
    }
    if (cut) {
        out.kind = SlmItem::TooLong;
        return out;
    }
    // "***" is tested first because such a line also contains "**" and "*". The prefix is then cut
    // off by position.
    if (item.contains(QLatin1String("***"))) {
        out.kind = SlmItem::Minimum;
        out.Text = item.mid(3);
    } else if (item.contains(QLatin1String("**"))) {
        out.kind = SlmItem::Maximum;
        out.Text = item.mid(2);
    } else if (item.contains(QLatin1Char('*'))) {
        out.kind = SlmItem::Settings;
        out.Text = item.mid(1);
    }
    // An item matching none of these keeps SlmItem's default kind.
    return out;
}

QString TooManyRecordsMessage(const QString &source, std::int64_t bound) {
    return QStringLiteral("%1 holds more than %2 records; the first %2 are shown.").arg(source, QString::number(bound));
}

SlmReader::SlmReader(QIODevice &device, std::int64_t maxRecords)
    : items_(device), device_(&device), maxRecords_(maxRecords) {}

SlmReader::SlmReader(const QByteArray &data, std::int64_t maxRecords) : items_(data), maxRecords_(maxRecords) {}

std::optional<SlmItem> SlmReader::Next() {
    // Loops again only past the header; every other item is returned or ends the reading.
    while (!ended_) {
        if (items_.AtEnd()) {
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
                // Records past the bound are still read and handed back as PastBound, so the rest
                // of the file, trailer included, is parsed.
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
        // itemsRead_ counts the header and each returned item, so Message's number itemsRead_ + 1
        // is the item at which reading stopped.
        ++itemsRead_;
        return item;
    }
    // ended_ makes every later call return nullopt at once.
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
            const char *captions[3] = {"No.s", "Date Time", "SPL"};
            const qsizetype bounds[3] = {MaxNumberLength, MaxStampLength, MaxLevelLength};
            why = QStringLiteral("Line %1 of %2 holds a \"%3\" field longer than %4 characters; the reading ends "
                                 "before it.")
                      .arg(line, name, QLatin1String(captions[longField_]), QString::number(bounds[longField_]));
            break;
        }
        case SlmStop::Failed:
            why = QStringLiteral("Line %1 of %2 could not be read (%3); the reading ends before it.")
                      .arg(line, name, device_ ? device_->errorString() : QString());
            break;
        case SlmStop::Broken:
        // A broken line gives no text of its own; only the bound's note, if any, is returned.
        case SlmStop::None: break;
    }
    // The bound's note comes after the stop reason, on its own line.
    if (pastBound_ > 0) {
        if (!why.isEmpty()) why += "\r\n";
        why += TooManyRecordsMessage(name, maxRecords_);
    }
    return why;
}

SlmContents ReadSlm(const QByteArray &data, std::int64_t maxRecords) {
    SlmContents out;
    SlmReader reader(data, maxRecords);
    // A later trailer line of a kind replaces an earlier one, and PastBound items add nothing.
    while (const std::optional<SlmItem> item = reader.Next()) {
        switch (item->kind) {
            case SlmItem::Record:
                out.Numbers << item->Number;
                out.Stamps << item->Stamp;
                out.Levels << item->Level;
                break;
            case SlmItem::Settings: out.Settings = item->Text; break;
            case SlmItem::Maximum: out.Maximum = item->Text; break;
            case SlmItem::Minimum: out.Minimum = item->Text; break;
            default: break;
        }
    }
    out.ItemsRead = reader.ItemsRead();
    out.RecordsPastBound = reader.RecordsPastBound();
    out.Stop = reader.Stop();
    out.Complete = out.Stop == SlmStop::None;
    return out;
}

// ---- SlmRecordFile --------------------------------------------------------------------

namespace {

[[noreturn]] void fail(int err) { throw vb::FileErrorFromErrno(err); }

// A file of the user's to write: only a regular file, or a new one; a pipe or a device is
// refused before it is opened (its open would block, or wake a program at its other end).
int openForWriting(const QString &path, int flags) {
    // A path naming something other than a regular file gives VB error 75; any other failure
    // becomes the file error for its errno.
    forms::FileOpen result = forms::FileOpen::Failed;
    int err = 0;
    QString error;
    const int fd = forms::OpenRegularFd(path, O_WRONLY | O_CREAT | flags, &result, &err, &error);
    if (result == forms::FileOpen::NotAFile) throw vb::RuntimeError(75, error);
    if (fd < 0) fail(err);
    return fd;
}

} // namespace

SlmRecordFile::~SlmRecordFile() { Close(); }

void SlmRecordFile::Create(const QString &path) {
    // Close clears path_, so it must run before the new path is stored.
    Close();
    path_ = path;
    replace_ = true;
    open(true);
}

void SlmRecordFile::open(bool replace) {
    // replace_ stays true until an open gets past fstat. So after a failed Create, the next
    // WriteLine truncates again instead of appending.
    const int fd = openForWriting(path_, replace ? O_TRUNC : O_APPEND);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    fd_ = fd;
    // The size at open is the point the file is truncated back to after a failed write.
    size_ = std::int64_t(st.st_size);
    replace_ = false;
    // An empty file, new or truncated, gets the header first. If that write fails, the descriptor
    // is closed and fd_ cleared before the error goes on.
    if (size_ == 0) {
        try {
            append(SlmFileLine(SlmHeaderLine()));
        } catch (...) {
            ::close(fd_);
            fd_ = -1;
            throw;
        }
    }
}

bool SlmRecordFile::stillAtPath() const {
    struct stat mine {
    }, there{};
    if (fstat(fd_, &mine) != 0) return false;
    if (stat(QFile::encodeName(path_).constData(), &there) != 0) return false;
    // The same device and inode means the path still names the open file; a removed, renamed or
    // replaced file fails this test.
    return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

void SlmRecordFile::append(const QByteArray &bytes) {
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // An interrupted write is retried, and a short write continues from where it stopped.
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += n;
    }
    // The line is kept only once the disk holds it.
    if (!err && fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    // EINVAL and EROFS from fdatasync are not counted as failures. On any failure the file is
    // truncated back to size_ so it ends on a whole line, and size_ does not move.
    if (err) {
        if (done > 0 && ftruncate(fd_, off_t(size_)) == 0) lseek(fd_, off_t(size_), SEEK_SET);
        fail(err);
    }
    size_ += done;
}

void SlmRecordFile::WriteLine(const QString &line) {
    // When Active() is false, the line is refused as VB error 52.
    if (!Active()) throw vb::RuntimeError(52, "Bad file name or number");
    if (fd_ >= 0 && !stillAtPath()) {
        // Removed or moved away: what it held is no longer where the user looks for it.
        // Say so; the next line goes into a file at the path again.
        ::close(fd_);
        fd_ = -1;
        throw vb::RuntimeError(53, "File not found");
    }
    // After a missing file, the next line reopens at the path. replace_ is false by then unless
    // the first open failed, and a new file gets its header.
    if (fd_ < 0) open(replace_);
    append(SlmFileLine(line));
}

void SlmRecordFile::Finish(const QByteArray &trailer) {
    if (!Active()) return;
    try {
        // Unlike WriteLine, a moved file is not reported here: the trailer goes into a file at the
        // path, which gets a header first if it is new.
        if (fd_ >= 0 && !stillAtPath()) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) open(replace_);
        append(trailer);
    } catch (const vb::RuntimeError &) {
        // The file is closed on every way out, including a thrown RuntimeError.
        Close();
        throw;
    }
    Close();
}

void SlmRecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    size_ = 0;
}

// ---- SlmSaveFile ----------------------------------------------------------------------

SlmSaveFile::~SlmSaveFile() {
    if (fd_ >= 0) ::close(fd_);
}

void SlmSaveFile::Open(const QString &path) {
    if (fd_ >= 0) ::close(fd_);
    buffer_.clear();
    // fd_ is cleared before opening so that a throw leaves the object closed.
    fd_ = -1;
    fd_ = openForWriting(path, O_TRUNC);
}

void SlmSaveFile::WriteLine(const QString &line) {
    if (fd_ < 0) throw vb::RuntimeError(52, "Bad file name or number");
    buffer_ += SlmFileLine(line);
    // Lines collect until 64 KiB are buffered, then go out in one drain.
    if (buffer_.size() >= 1 << 16) drain();
}

void SlmSaveFile::drain() {
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.constData() + done, size_t(buffer_.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // On a write error the descriptor is closed and the buffered lines are dropped; later
            // WriteLine calls report error 52.
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            buffer_.clear();
            fail(err);
        }
        done += n;
    }
    buffer_.clear();
}

void SlmSaveFile::Close() {
    if (fd_ < 0) return;
    drain();
    // A write the disk refuses late (space taken on the way out) is met here, not lost.
    int err = fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
    // A failing close is reported only if fdatasync did not already fail, and EINTR from close is
    // not counted.
    if (::close(fd_) != 0 && !err && errno != EINTR) err = errno;
    // fd_ is cleared before the throw, so the destructor does not close it again.
    fd_ = -1;
    if (err) fail(err);
}

void SaveGridFile(const QString &path, const std::function<std::optional<QStringList>(int)> &row,
                  const QStringList &after) {
    SlmSaveFile file;
    file.Open(path);
    // row is asked for 0, 1, 2 and so on until it returns nothing; the after lines follow the
    // rows.
    for (int r = 0;; ++r) {
        const std::optional<QStringList> cells = row(r);
        if (!cells) break;
        file.WriteLine(SlmRowLine(*cells));
    }
    for (const QString &line : after) file.WriteLine(line);
    file.Close();
}

} // namespace slm
