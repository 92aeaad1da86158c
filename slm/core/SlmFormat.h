#pragma once
// The ".slm" record file's format: its lines as pure functions and the Open key's reader
// on the file's bytes. Writing the files: SlmFile.h; the columns: RecordColumns.h.
//
// A record file is text, every line ended by CR LF:
//     No.s<TAB>Date Time<TAB>SPL                        header (no TAB at the end)
//     12<TAB>2026/12/09 08:58:07<TAB>85.3<TAB>            one line per record
//     *Time: FAST   Frequency: A   Range: 30-90          settings
//     **Max : 92.4 dB ----2026/12/09 08:58:07            maximum
//     ***Min : 40.1 dB ----2026/12/09 08:58:01           minimum
// The files the list windows save carry their caption row in place of the header
// (with a TAB after each word).

#include "slm/core/RecordColumns.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QIODevice;

namespace slm {

// Between the parts of a settings text: three spaces, or ";   " in a file that the
// Save key closed.
inline const QString SettingsSeparator = QStringLiteral("   ");
inline const QString SaveKeySeparator = QStringLiteral(";   ");

// Records per part of a recording, and rows of the live list per auto-save.
constexpr std::int64_t RecordsPerPart = 349950;
constexpr std::int64_t RowsPerAutoSave = 116600;
// Records a list window holds at most, however it is filled: the Open key reads no more
// of a file, the set decoder no more of a set (the largest memory holds a set of
// 8 355 000), so that what the data list saves opens whole. Past it the grids would
// cost gigabytes and repaint slowly.
constexpr std::int64_t MaxListRecords = 4000000;
// What a list window says when it shows the first `bound` records of `source` (a path,
// a set) and no more.
QString TooManyRecordsMessage(const QString &source, std::int64_t bound = MaxListRecords);

// The columns' captions, TAB between them.
QString SlmHeaderLine();
// A grid row as the files hold it: every cell followed by a TAB.
QString SlmRowLine(const QStringList &cells);
// Number, time stamp and level, each followed by a TAB; the level may be empty. The
// live list takes its rows in this form too.
QString SlmRecordLine(std::int64_t number, const QString &stamp, const QString &level);
// "Time: " weighting, separator, "Frequency: " weighting, separator, "Range: " bottom
// "-" top, where bottom is top - 60. An unset top (NaN, before the meter named its
// range) writes as nothing and counts as 0 below it, as an empty value does.
QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeTop,
                     const QString &separator);
// The same with a bottom of its own, as a data set names it; an unset one writes as
// nothing.
QString SettingsText(const QString &timeWeighting, const QString &freqWeighting, double rangeBottom, double rangeTop,
                     const QString &separator);
// "Max : 92.4 dB ----2026/12/09 08:58:07" with word "Max" (or "Min").
QString ExtremeText(const QString &word, const QString &level, const QString &stamp);
// The marks that begin the three trailer lines: settings, maximum, minimum.
enum SlmTrailerLine : int { trailerSettings, trailerMaximum, trailerMinimum, SlmTrailerLineCount };
inline constexpr std::array<const char *, SlmTrailerLineCount> SlmTrailerMarks{"*", "**", "***"};
// The three trailer lines: "*" settings, "**" maximum, "***" minimum.
QStringList SlmTrailerLines(const QString &settings, const QString &maxText, const QString &minText);
// The same as the file holds them, each ended by CR LF.
QByteArray SlmTrailer(const QString &settings, const QString &maxText, const QString &minText);
// A line as the file holds it: Latin-1, ended by CR LF.
QByteArray SlmFileLine(const QString &line);

// Whether two ranges are the same setting (two unset ranges are).
bool SameRange(double a, double b);

// A running maximum and minimum: `value` replaces `max` when greater and `min` when
// smaller; equal values do not, so the first value to reach an extreme holds it. Says
// which of the two it replaced.
struct ExtremeChange {
    bool Max = false, Min = false;
};
ExtremeChange TakeExtreme(double value, double &max, double &min);

// The running maximum and minimum of a record file or of the live list, with their
// texts. A level that is not empty replaces the maximum when greater and the minimum
// when smaller; equal values do not, so the earliest record holds an extreme. They
// start at 0 and 130, so 0 never becomes the first maximum nor 130 the first minimum.
void TakeExtremes(const QString &level, const QString &stamp, double &max, QString &maxText, double &min,
                  QString &minText);

// The path of split part n of a recording to `path`: "-n" before the first "." of the
// file name (rec.slm gives rec-1.slm), or at the end of a name without "." (rec gives
// rec-1). Dots in the folder do not count.
QString SplitPartPath(const QString &path, std::int64_t part);
// The auto-save file name of the live list: month, day, hour, minute, second, ".slm".
QString AutoSaveName(const QDateTime &moment);

// ---- reading ----------------------------------------------------------------------
// The Open key reads a record file item by item, as the runtime's Input # does: an
// item ends at a comma or at a line end (CR LF, CR or LF), so a line that holds a comma
// is two items. Items count as the file's lines.
//
// The file is read through a buffer, never mapped, so a file cut short meanwhile only
// ends sooner: its last item is whatever was there, a cut record then a Broken one.
// No item is held longer than MaxItemLength characters: a longer one comes back cut
// to that length with Cut() set; the rest of it is passed over, unread when the
// reading ends there.
class SlmItemReader {
public:
    static constexpr qsizetype MaxItemLength = 4096;

    explicit SlmItemReader(const QByteArray &data);
    explicit SlmItemReader(QIODevice &device);
    ~SlmItemReader();
    SlmItemReader(const SlmItemReader &) = delete;
    SlmItemReader &operator=(const SlmItemReader &) = delete;

    bool AtEnd();
    QString Next();
    // The last item was longer than MaxItemLength.
    bool Cut() const { return cut_; }
    // The device failed to read; the reading ended there.
    bool Failed() const { return failed_; }

private:
    bool fill();
    bool more() { return pos_ < buffer_.size() || fill(); }
    // Passes over the rest of the last item and its line end.
    void finishItem();
    QIODevice *device_ = nullptr;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false, failed_ = false, cut_ = false, pending_ = false;
};

// What one item is. Items with a TAB are records cut at their first TABs, one field
// before each (what follows the last is ignored); an item with fewer TABs is Broken, a
// record with a field longer than its column's MaxLength is LongField (Field says
// which column). Items without TAB: one holding "***" is the minimum text (from its
// 4th character on), else one holding "**" the maximum text (from the 3rd), else one
// holding "*" the settings text (from the 2nd); the rest is Other. A cut item (see
// SlmItemReader) that is not a whole record within its first MaxItemLength characters
// is TooLong. PastBound is a record that the reader passes over (SlmReader).
struct SlmItem {
    enum Kind { Record, Settings, Maximum, Minimum, Other, Broken, TooLong, LongField, PastBound } kind = Other;
    std::array<QString, RecordColumnCount> Fields; // Record
    QString Text;                                  // Settings, Maximum, Minimum
    int Field = -1;                                // LongField
};
SlmItem ParseSlmItem(const QString &item, bool cut = false);

// Why a reading ended before the file's end: a line with one or two TABs (Broken), one
// too long to hold (TooLong), a record field too long (LongField), or a failed read.
enum class SlmStop { None, Broken, TooLong, LongField, Failed };

// A record file read by the Open key's rules, one item at a time: the first item (the
// header) is passed over, then each item is given as it is read. A Broken, TooLong or
// LongField item, or a failed read, ends the reading (Stop says why; an item cut by
// the failure is dropped). Records past `maxRecords` come as PastBound, without their
// fields, and the reading goes on to the trailer.
class SlmReader {
public:
    explicit SlmReader(QIODevice &device, std::int64_t maxRecords = MaxListRecords);
    explicit SlmReader(const QByteArray &data, std::int64_t maxRecords = MaxListRecords);

    // The next item after the header; nullopt once the reading has ended.
    std::optional<SlmItem> Next();

    // Items read, the header included; the one that ended the reading not.
    std::int64_t ItemsRead() const { return itemsRead_; }
    std::int64_t Records() const { return records_; }
    // Records passed over past the bound.
    std::int64_t RecordsPastBound() const { return pastBound_; }
    SlmStop Stop() const { return stop_; }
    // The reading reached the file's end with every record it holds.
    bool Whole() const { return stop_ == SlmStop::None && pastBound_ == 0; }
    // What to tell the user about the reading of `name`, empty when nothing: why it
    // ended before the end (a Broken line says nothing), that records were left out.
    QString Message(const QString &name) const;

private:
    SlmItemReader items_;
    QIODevice *device_ = nullptr;
    std::int64_t maxRecords_;
    std::int64_t itemsRead_ = 0, records_ = 0, pastBound_ = 0;
    SlmStop stop_ = SlmStop::None;
    int longField_ = -1;
    bool ended_ = false;
};

// A whole file as the Open key reads it (SlmReader): the records' fields by column, the
// last settings, maximum and minimum texts. Complete is false when the reading ended
// early, Stop says why.
struct SlmContents {
    std::array<QStringList, RecordColumnCount> Columns;
    QString Settings, Maximum, Minimum;
    std::int64_t ItemsRead = 0;
    std::int64_t RecordsPastBound = 0;
    bool Complete = true;
    SlmStop Stop = SlmStop::None;
};
SlmContents ReadSlm(const QByteArray &data, std::int64_t maxRecords = MaxListRecords);

} // namespace slm
