/*
 * Implements the header's value helpers with Qt Core and the C library only: mapping errno to
 * runtime errors, parsing numbers for Val, rounding, turning numbers into text, a token-based date
 * formatter, 1-based string helpers and a clock. The functions share no state. Val first removes
 * whitespace everywhere, then takes either the &-prefixed integer branch or the decimal branch
 * that feeds strtod.
 */
#include "platform/vb/core/Functions.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace vb {

RuntimeError::RuntimeError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), number_(number) {}

RuntimeError FileErrorFromErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return RuntimeError(61, "Disk full");
        case EACCES:
        case EPERM:
        case EROFS: return RuntimeError(70, "Permission denied");
        case ENOENT:
        case ENOTDIR: return RuntimeError(76, "Path not found");
        case EISDIR: return RuntimeError(75, "Path/File access error");
        default: return RuntimeError(57, "Device I/O error");
    }
}

namespace {

bool isSkipped(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int digitValue(QChar c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c.unicode() - '0';
    else if (c >= 'a' && c <= 'f')
        d = c.unicode() - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c.unicode() - 'A' + 10;
    // A digit at or above the base counts as no digit: '8' in base 8 gives -1 and ends the
    // literal.
    return d < base ? d : -1;
}

} // namespace

double Val(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isSkipped(c)) s += c;

    // An & followed by H, O or a digit picks the base; "&17" is octal read from index 1, and any
    // other letter after & gives 0.
    if (s.size() >= 2 && s[0] == '&') {
        int base = 0;
        int i = 1;
        QChar p = s[1].toUpper();
        if (p == 'H') {
            base = 16;
            i = 2;
        } else if (p == 'O') {
            base = 8;
            i = 2;
        } else if (p.isDigit())
            base = 8;
        if (base == 0) return 0;
        // The runtime reads these as 16-bit (or 32-bit when longer) signed values.
        std::int64_t v = 0;
        int digits = 0;
        // At most 11 digits are read, so v stays below 16^11 and cannot overflow int64.
        for (; i < s.size() && digits < 11; ++i, ++digits) {
            int d = digitValue(s[i], base);
            if (d < 0) break;
            v = v * base + d;
        }
        // Short literals wrap as 16-bit: "&HFFFF" is 65535 in 4 digits and gives -1, while
        // "&H0FFFF" has 5 digits and gives 65535. Larger values wrap to 32 bits, so "&HFFFFFFFF"
        // gives -1.
        if (v <= 0xFFFF && digits <= (base == 16 ? 4 : 6)) return double(std::int16_t(std::uint16_t(v)));
        return double(std::int32_t(std::uint32_t(v)));
    }

    int i = 0;
    QByteArray num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += char(s[i++].unicode());
    bool any = false;
    // Only ASCII digits are taken, because isDigit also accepts other Unicode digits that strtod
    // would not read.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        num += char(s[i++].unicode());
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        num += '.';
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
            num += char(s[i++].unicode());
            any = true;
        }
    }
    // A sign or point with no digits is no number: "-." gives 0.
    if (!any) return 0;
    // D is accepted as an exponent letter and written as e; an exponent with no digits is dropped,
    // so "12E" gives 12.
    if (i < s.size() && (s[i].toUpper() == 'E' || s[i].toUpper() == 'D')) {
        int j = i + 1;
        QByteArray exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += char(s[j++].unicode());
        bool expDigits = false;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128 && exp.size() < 8) {
            exp += char(s[j++].unicode());
            expDigits = true;
        }
        if (expDigits) num += exp;
    }
    double v = std::strtod(num.constData(), nullptr);
    // Overflow such as "1E400" makes strtod return infinity, which becomes 0.
    return std::isfinite(v) ? v : 0;
}

double RoundHalfEven(double value) {
    double r = std::round(value);
    // Only exact halves go to even: 2.5 gives 2*round(1.25) = 2, 3.5 gives 2*round(1.75) = 4, and
    // -2.5 gives -2.
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    return r;
}

QString CStr(double value) {
    QString s = QString::number(value, 'g', 15);
    // 1e20 comes out as "1e+20" and becomes "1E+20"; 1.5e-7 comes out as "1.5e-07", its zeros are
    // stripped to "7", then it is padded back to "1.5E-07".
    if (s.contains('e')) {
        // The runtime writes exponents as E+nn.
        int e = s.indexOf('e');
        QString mant = s.left(e), exp = s.mid(e + 1);
        QChar sign = exp.startsWith('-') ? '-' : '+';
        if (exp.startsWith('-') || exp.startsWith('+')) exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith('0')) exp.remove(0, 1);
        if (exp.size() < 2) exp.prepend('0');
        s = mant + "E" + sign + exp;
    }
    const QString point = QLocale::system().decimalPoint();
    // The point is swapped after the exponent is rewritten, so a comma locale gives "1,5E-07".
    if (point != ".") s.replace('.', point);
    return s;
}

QString Format(const QDateTime &moment, const QString &format) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        QStringView rest = QStringView(format).mid(i);
        // Tokens are matched case-insensitively at each position, with yyyy tested before yy.
        if (rest.startsWith(u"yyyy", Qt::CaseInsensitive)) {
            out += QString::number(d.year()).rightJustified(4, '0');
            i += 4;
            afterHour = false;
        } else if (rest.startsWith(u"yy", Qt::CaseInsensitive)) {
            out += two(d.year() % 100);
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(u"mm", Qt::CaseInsensitive)) {
            // Only hh sets afterHour, and literal characters leave it as it is, so in "hh:mm" the
            // mm after the colon still means minutes.
            out += afterHour ? two(t.minute()) : two(d.month());
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(u"nn", Qt::CaseInsensitive)) {
            out += two(t.minute());
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(u"dd", Qt::CaseInsensitive)) {
            out += two(d.day());
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(u"hh", Qt::CaseInsensitive)) {
            out += two(t.hour());
            i += 2;
            afterHour = true;
        } else if (rest.startsWith(u"ss", Qt::CaseInsensitive)) {
            out += two(t.second());
            i += 2;
            afterHour = false;
        } else {
            out += format[i];
            ++i;
        }
    }
    return out;
}

QString Hex(unsigned value) { return QString::number(value, 16).toUpper(); }

QByteArray RightB(const QByteArray &bytes, int count) {
    if (count <= 0) return {};
    return bytes.right(count);
}

QString Right(const QString &text, int count) {
    if (count <= 0) return {};
    return text.right(count);
}

QString Mid(const QString &text, int start, int count) {
    // Positions are 1-based; a start outside the text gives an empty result, and a negative count
    // takes the rest.
    if (start < 1 || start > text.size()) return {};
    return count < 0 ? text.mid(start - 1) : text.mid(start - 1, count);
}

int InStr(int start, const QString &text, const QString &what) {
    // A start one past the end is allowed, and there only an empty `what` is found.
    if (start < 1 || start > text.size() + 1) return 0;
    int at = text.indexOf(what, start - 1);
    return at < 0 ? 0 : at + 1;
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(int(values.size()));
    // Each value keeps its low 8 bits: 256 becomes 0 and -1 becomes 0xFF.
    for (int v : values) out += char(std::uint8_t(v));
    return out;
}

float SecondsOfDay() {
    // localtime_r, not QTime::currentTime: Qt re-reads the zone (a stat of the zone
    // file) on every call, and the wait loops ask for the clock every few milliseconds.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // These are milliseconds since local midnight. As a float, seconds near the day's end keep a
    // step of about 1/128 s.
    const long ms = (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 1000L + ts.tv_nsec / 1000000L;
    return float(ms) / 1000.0f;
}

} // namespace vb
