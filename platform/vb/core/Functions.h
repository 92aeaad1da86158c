#pragma once
// The forms runtime's functions on values, as Palix uses them: truth values, the
// runtime error, Val, the number, date and text helpers and the seconds-of-day clock.
// Qt Core only, so that Palix's pure logic (slm/core) uses them without a window.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace vb {

// 16-bit truth values of the runtime: true is -1.
using Boolean = std::int16_t;
constexpr Boolean True = -1;
constexpr Boolean False = 0;

// A trappable runtime error (what On Error catches): number and description.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString &description);
    int Number() const { return number_; }
    QString Description() const { return QString::fromStdString(what()); }

private:
    int number_;
};

// The runtime's error for a file operation that failed with errno `err`, as its file
// I/O raises them: 61 "Disk full", 70 "Permission denied", 76 "Path not found",
// 75 "Path/File access error", any other 57 "Device I/O error".
RuntimeError FileErrorFromErrno(int err);

// The numeric value of the number at the start of the text: blanks, tabs and line
// feeds are skipped anywhere, then an optional sign, digits with one decimal point and
// an optional exponent (E or D), or &H / &O prefixed hexadecimal and octal. 0 when
// there is no number.
double Val(const QString &text);

// Rounds half to the even neighbour, as the runtime's integer conversions do.
double RoundHalfEven(double value);

// A number as text in the system's number format (up to 15 significant digits,
// decimal separator of the locale, no trailing zeros).
QString CStr(double value);

// Date/time formats with the tokens yyyy, yy, mm, dd, hh, nn, ss; "mm" right after an
// hour token stands for minutes. Other characters are copied.
QString Format(const QDateTime &moment, const QString &format);

// Upper-case hexadecimal without leading zeros.
QString Hex(unsigned value);

// Left/Right/Mid on byte strings and texts, clamped to the data like the runtime's.
QByteArray RightB(const QByteArray &bytes, int count);
QString Right(const QString &text, int count);
QString Mid(const QString &text, int start, int count = -1);
// 1-based position of `what` in `text` from `start`, 0 when absent.
int InStr(int start, const QString &text, const QString &what);

// A byte string from byte values.
QByteArray Bytes(std::initializer_list<int> values);

// The runtime's Timer function: seconds since midnight, single precision, from the
// PC clock.
float SecondsOfDay();

} // namespace vb
