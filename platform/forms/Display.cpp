/*
 * Replaces Qt's fatal message while the QApplication is being made. DisplayCheck's constructor
 * stores the command and title in file-level variables and installs duringOpen, keeping the
 * previous handler. Until Opened runs, a fatal message prints NoDisplayText and exits with status
 * 1, and every other message is copied into the held list. Opened, which the destructor also
 * calls, restores the previous handler, replays the held messages through qt_message_output and
 * frees the list.
 */
#include "Display.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace forms {

namespace {

// Owns copies of the context's strings, so that a held message can be replayed after the handler
// has returned.
struct Held {
    QtMsgType type;
    int line;
    QString text;
    QByteArray file, function, category;
};

QtMessageHandler previous = nullptr;
QByteArray commandName, titleText;
QList<Held> *held = nullptr;

void duringOpen(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        const QByteArray message =
            NoDisplayText(QString::fromLocal8Bit(commandName), QString::fromLocal8Bit(titleText)).toLocal8Bit();
        std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
        std::fflush(stderr);
        // Nothing of the program has started: no destructor has anything to save, and
        // Qt's own clean-up would meet a half-made application object.
        _exit(1);
    }
    if (held) held->append({type, context.line, text, context.file, context.function, context.category});
}

} // namespace

QString NoDisplayText(const QString &command, const QString &title) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    QString why;
    // An unset platform, or one starting with "xcb", is the X11 plugin, so DISPLAY is blamed;
    // QT_QPA_PLATFORM=wayland takes the first reason.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        why = QStringLiteral("the window system \"%1\" (QT_QPA_PLATFORM) could not be started")
                  .arg(QString::fromLocal8Bit(platform));
    else if (display.isEmpty())
        why = QStringLiteral("there is no display (DISPLAY is not set)");
    else
        why = QStringLiteral("the display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(display));
    return QStringLiteral("%1: cannot open a window: %2.\n"
                          "%3 is a desktop program and needs a graphical display. Without one, run it on a\n"
                          "virtual X server (Debian package xvfb):\n"
                          "  xvfb-run -a %1\n")
        .arg(command, why, title);
}

DisplayCheck::DisplayCheck(const char *command, const char *title) {
    commandName = command;
    titleText = title;
    held = new QList<Held>;
    previous = qInstallMessageHandler(duringOpen);
}

DisplayCheck::~DisplayCheck() { Opened(); }

void DisplayCheck::Opened() {
    // A null held list means Opened has already run, so the destructor after an explicit Opened
    // replays nothing a second time.
    if (!held) return;
    qInstallMessageHandler(previous);
    QList<Held> *messages = held;
    held = nullptr;
    for (const Held &m : *messages) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    delete messages;
}

} // namespace forms
