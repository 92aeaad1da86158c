/*
 * Converts between Qt dates and the chart's day-count x values, widens the temperature axis around
 * readings, and reads table cells, short dates and clock times back into numbers. For dates,
 * formatFields gives the order of the fields and tokens splits the text into digit and letter
 * runs. ParseShortDate drops letter runs that name no month and then pairs the fields and runs one
 * to one. TableDateTimeReader and TableDateTimeWriter keep the locale, the format and the last
 * date seen, so consecutive rows that share a date are not parsed or formatted again.
 */
#include "hygro/core/ChartMaths.h"

#include <QRegularExpression>

#include <cfloat>
#include <cmath>
#include <vector>

namespace hygro {

namespace {

// Day 0 of the chart's count; DateTimeToDays and DaysToDateTime both measure from it, so 31
// December 1899 at noon is 1.5.
const QDate DayZero(1899, 12, 30);

// Date parts that a format can name; ParseShortDate accepts either a number or a month name in a
// Month or MonthName slot alike.
enum class Field { Day, Month, MonthName, Year };

// The fields of a Qt date format in order; quoted literals and separators skipped.
std::vector<Field> formatFields(const QString &format) {
    std::vector<Field> fields;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        // A quote opens a literal; an unclosed one consumes the rest of the format.
        if (c == QLatin1Char('\'')) {
            const int close = format.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? int(format.size()) : close + 1;
            continue;
        }
        // Measures a run of one repeated letter, so "dd" is one field and "MMM" one name field;
        // "dd.MM.yyyy" gives Day, Month, Year.
        int run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        // Runs of three or more d are day names and give no field; separators and other letters
        // are skipped a whole run at a time.
        if (c == QLatin1Char('d') && run <= 2)
            fields.push_back(Field::Day);
        else if (c == QLatin1Char('M'))
            fields.push_back(run <= 2 ? Field::Month : Field::MonthName);
        else if (c == QLatin1Char('y'))
            fields.push_back(Field::Year);
        // Day names (ddd, dddd) carry nothing the date needs; the text's name is skipped.
        i += run;
    }
    return fields;
}

// A maximal run of digits or of letters from the text, flagged by which it is.
struct Token {
    QString text;
    bool digits;
};

// Splits text into digit and letter runs and drops everything else; "5.Mar 2024" gives 5, Mar,
// 2024, and "Mar2024" splits where letters turn into digits.
std::vector<Token> tokens(const QString &text) {
    std::vector<Token> out;
    for (int i = 0; i < text.size();) {
        const bool digit = text[i].isDigit();
        const bool letter = text[i].isLetter();
        if (!digit && !letter) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < text.size() && (digit ? text[j].isDigit() : text[j].isLetter())) ++j;
        out.push_back({text.mid(i, j - i), digit});
        i = j;
    }
    return out;
}

// Returns the first month from January whose short or long, formatted or standalone name matches
// case-insensitively, else 0.
int monthOfName(const QString &name, const QLocale &locale) {
    for (int m = 1; m <= 12; ++m) {
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            // Abbreviations may end in a dot, which the tokens leave out.
            QString n = locale.monthName(m, f);
            QString s = locale.standaloneMonthName(m, f);
            if (n.endsWith(QLatin1Char('.'))) n.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
            if (name.compare(n, Qt::CaseInsensitive) == 0 || name.compare(s, Qt::CaseInsensitive) == 0) return m;
        }
    }
    return 0;
}

} // namespace

double DateTimeToDays(const QDateTime &t) { return DateTimeToDays(t.date(), t.time()); }

double DateTimeToDays(QDate date, QTime time) {
    // Whole days from DayZero plus the time of day as a fraction; 6:00 adds 21600000 / 86400000 =
    // 0.25, and dates before DayZero have a negative whole part.
    return double(DayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDateTime(double days) {
    // floor, not truncation, keeps the fraction in 0 ... 1 for negative values: -0.25 gives whole
    // -1, fraction 0.75, so 18:00 on 29 December 1899.
    double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    // Rounding can reach a full day, e.g. a fraction of 0.9999999999 gives 86400000 ms; that day
    // is carried into the date because QTime cannot hold 24:00.
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    // Wall-clock time, as the value holds it: no daylight-saving shift on the way.
    return QDateTime(DayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

float TemperatureAxisTop(float v) {
    // For a negative value the 10 % moves the top toward zero: 150 gives 165 + 20 = 185, while -50
    // gives -45 + 20 = -25, which is raised to 140.
    float t = float(v > 0 ? double(v) * 1.1 : double(v) * 0.9);
    t = float(double(t) + 20.0);
    // Past single precision the engine would drop the range for 0 ... 1.
    if (!std::isfinite(t)) return FLT_MAX;
    return t < 140.0f ? 140.0f : t;
}

float TemperatureAxisBottom(float v) {
    // Mirrors the top: 30 gives 27 - 20 = 7, lowered to -40; -100 gives -110 - 20 = -130.
    float b = float(v > 0 ? double(v) * 0.9 : double(v) * 1.1);
    b = float(double(b) - 20.0);
    if (!std::isfinite(b)) return -FLT_MAX;
    return b > -40.0f ? -40.0f : b;
}

std::optional<float> StrToFloat(const QString &text, const QLocale &locale) {
    // With a ',' locale both "1,5" and "1.5" pass, because only the locale's point is replaced.
    QString t = text.trimmed();
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".")) t.replace(point, QStringLiteral("."));
    // Admits forms such as "5.", ".5" and "1e3", and rejects "nan", "inf", hex and grouped digits
    // before any conversion.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Values that are finite as a double but beyond single precision, e.g. 1e39, give none instead
    // of becoming infinity in the cast.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return std::nullopt;
    return float(v);
}

std::optional<float> TableCellValue(const QString &text, bool *overLimit) {
    if (overLimit) *overLimit = false;
    // Only these exact texts are markers; "ol" or " OL" fall through to StrToFloat, which rejects
    // them.
    if (text == QLatin1String("OL") || text == QLatin1String("-OL")) {
        if (overLimit) *overLimit = true;
        return text.startsWith(QLatin1Char('-')) ? -OverLimitValue : OverLimitValue;
    }
    // Read with the system locale's decimal point.
    const auto v = StrToFloat(text);
    // A hand-edited or damaged cell: the meter never sends more than 6553.5.
    if (v && std::fabs(*v) > OverLimitValue) {
        if (overLimit) *overLimit = true;
        // "7000" becomes 6553.5 with overLimit set, while "6553.5" itself stays a reading.
        return *v < 0 ? -OverLimitValue : OverLimitValue;
    }
    return v;
}

std::optional<QDate> ParseShortDate(const QString &text, const QString &format, const QLocale &locale,
                                    int currentYear) {
    const std::vector<Field> fields = formatFields(format);
    std::vector<Token> parts = tokens(text);
    // A day name in the text (a format with ddd) is not a field.
    std::erase_if(parts, [&](const Token &t) { return !t.digits && monthOfName(t.text, locale) == 0; });
    // Exactly three fields must pair with exactly three remaining runs, so a format without a
    // year, or a text with an extra number, gives none.
    if (fields.size() != 3 || parts.size() != fields.size()) return std::nullopt;
    int day = 0, month = 0, year = 0;
    bool twoDigitYear = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Token &p = parts[i];
        // A month name in a day or year slot fails the whole date.
        if (!p.digits) {
            if (fields[i] != Field::Month && fields[i] != Field::MonthName) return std::nullopt;
            month = monthOfName(p.text, locale);
            continue;
        }
        // Ten or more digits can exceed int, so such runs are rejected before toInt.
        if (p.text.size() > 9) return std::nullopt;
        const int v = p.text.toInt();
        switch (fields[i]) {
            case Field::Day: day = v; break;
            case Field::Month:
            case Field::MonthName: month = v; break;
            case Field::Year:
                year = v;
                // Only one- or two-digit years are windowed below; "024" stays year 24.
                twoDigitYear = p.text.size() <= 2;
                break;
        }
    }
    if (twoDigitYear) {
        // The window is the 100 years starting 50 before currentYear: with 2024 the base is 1974,
        // so "73" gives 1973, which is below the base and becomes 2073, and "74" gives 1974.
        const int base = currentYear - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
    }
    // QDate rejects impossible dates such as 31 February and a day or month of 0.
    const QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QTime> ParseTime(const QString &text) {
    // Read by hand: a table of 100 000 rows asks for 100 000 of these.
    const QString t = text.trimmed();
    // Hours, minutes and optional seconds; count is the index of the field being filled.
    int fields[3] = {0, 0, 0};
    int count = 0, digits = 0;
    for (QChar c : t) {
        // Only ASCII digits count, and a third digit in one field fails the time.
        if (c.isDigit() && c.unicode() < 128) {
            if (++digits > 2) return std::nullopt;
            fields[count] = fields[count] * 10 + (c.unicode() - '0');
        } else if (c == QLatin1Char(':') && digits > 0 && count < 2) {
            ++count;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    // A final digit and at least one colon are required: "12" and "12:" fail, and "7:5" gives
    // 07:05:00.
    if (digits == 0 || count < 1) return std::nullopt;
    // QTime rejects hours above 23 and minutes or seconds above 59.
    const QTime time(fields[0], fields[1], fields[2]);
    if (!time.isValid()) return std::nullopt;
    return time;
}

// The format and the year for the two-digit window are fixed when the reader is made.
TableDateTimeReader::TableDateTimeReader()
    : locale_(QLocale::system()),
      format_(locale_.dateFormat(QLocale::ShortFormat)),
      year_(QDate::currentDate().year()) {}

std::optional<double> TableDateTimeReader::read(const QString &dateText, const QString &timeText) {
    // A null lastText_ means no date has been read yet; a null dateText is stored as an empty,
    // non-null string, which compares equal to a later null.
    if (lastText_.isNull() || dateText != lastText_) {
        lastText_ = dateText.isNull() ? QStringLiteral("") : dateText;
        // A failed date is cached too, so rows that repeat a bad date give none without parsing it
        // again.
        lastDate_ = ParseShortDate(dateText, format_, locale_, year_);
    }
    // The time is parsed on every call; only the date is cached.
    const auto time = ParseTime(timeText);
    if (!lastDate_ || !time) return std::nullopt;
    // No QDateTime on the way: a local one asks the system for its time zone each time.
    return DateTimeToDays(*lastDate_, *time);
}

TableDateTimeWriter::TableDateTimeWriter() : locale_(QLocale::system()) {}

QString TableDateTimeWriter::date(const QDate &date) {
    // Invalid dates give an empty text and leave the cache as it is.
    if (!date.isValid()) return {};
    // lastDate_ starts invalid, so the first valid date is always formatted.
    if (date != lastDate_) {
        lastText_ = locale_.toString(date, QLocale::ShortFormat);
        lastDate_ = date;
    }
    return lastText_;
}

QString TableDateTimeWriter::clock(const QTime &time) {
    if (!time.isValid()) return {};
    // Two digits per field by hand; a valid QTime keeps each field below 100, so 9:05:07 gives
    // "09:05:07".
    const int f[3] = {time.hour(), time.minute(), time.second()};
    const QChar text[8] = {QChar(u'0' + f[0] / 10), QChar(u'0' + f[0] % 10), u':',
                           QChar(u'0' + f[1] / 10), QChar(u'0' + f[1] % 10), u':',
                           QChar(u'0' + f[2] / 10), QChar(u'0' + f[2] % 10)};
    return QString(text, 8);
}

std::optional<double> TableDateTime(const QString &dateText, const QString &timeText) {
    // A fresh reader for each call looks up the locale and format every time; TableDateTimeReader
    // is the one for many rows.
    return TableDateTimeReader().read(dateText, timeText);
}

QString InvalidDateTimeMessage(const QString &text) {
    return QStringLiteral("'%1' is not a valid date and time").arg(text);
}

// Either failure lists its text, top first, and then clears both values, so a half-valid pair
// gives no range.
ScaleEntries ResolveScale(const QString &maxText, const QString &minText) {
    ScaleEntries e;
    e.max = StrToFloat(maxText);
    e.min = StrToFloat(minText);
    if (!e.max) e.invalid << maxText;
    if (!e.min) e.invalid << minText;
    if (!e.invalid.isEmpty()) {
        e.max.reset();
        e.min.reset();
        return e;
    }
    // Swapped before clamping, so "-600" and "4000", in either order, give -500 ... 3000.
    if (*e.min > *e.max) std::swap(*e.min, *e.max);
    if (*e.max > 3000.0f) e.max = 3000.0f;
    if (*e.min < -500.0f) e.min = -500.0f;
    return e;
}

int TruncToInt(double v) {
    // NaN gives 0; values at or beyond either int limit, infinities included, saturate; all others
    // truncate toward zero, so -2.7 gives -2.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // Written as -2147483647 - 1 because 2147483648 is not an int literal.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

} // namespace hygro
