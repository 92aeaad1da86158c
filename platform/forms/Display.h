#pragma once
// What a desktop program says when it cannot open a window. Without a display Qt's
// platform plugin ends the process with abort() (a core dump) and advice to reinstall
// the program; the programs say instead that they need a display and how to run
// without one, and exit with status 1.

#include <QString>

namespace forms {

// Lives across the construction of the QApplication; Opened() once it stands. Until
// then Qt's fatal message (no platform plugin could start) becomes this text on stderr
// and exit status 1, and Qt's warnings are held back: they are shown after Opened() and
// dropped when the window cannot open, since they name what failed only in Qt's terms.
class DisplayCheck {
public:
    // `command` as in "xvfb-run -a <command>", `title` as the program calls itself.
    DisplayCheck(const char *command, const char *title);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck &) = delete;
    DisplayCheck &operator=(const DisplayCheck &) = delete;

    void Opened();
};

// The lines a program without a display prints (also part of its --help): what was
// missing and the command that runs it on a virtual X server.
QString NoDisplayText(const QString &command, const QString &title);

} // namespace forms
