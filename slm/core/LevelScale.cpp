#include "slm/core/LevelScale.h"

#include "platform/vb/core/Functions.h"

#include <QLocale>

namespace slm {

QString LevelLabel(double value, bool zeroBeforePoint) {
    // The runtime's text of the number: 15 digits, a huge one as "-1E+308".
    QString s = vb::CStr(value);
    const QString point = QLocale::system().decimalPoint();
    if (point != ".") s.replace(point, ".");
    if (!zeroBeforePoint) {
        if (s.startsWith("0."))
            s.remove(0, 1);
        else if (s.startsWith("-0."))
            s.remove(1, 1);
    }
    if (!s.contains('.') && !s.contains('E')) s += ".0";
    return value >= 0 ? " " + s : s;
}

} // namespace slm
