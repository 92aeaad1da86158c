// Both programs as a user meets them on a terminal: --help without a display, and a
// start without one, which must say what is missing rather than abort.

#include "support/TestSupport.h"

#include "platform/win/Registry.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    QProcess::ExitStatus status;
    int code;
    QString out, err;
};

// The program with the environment of a terminal that has no display: the window system
// left to Qt's default, which needs one.
Outcome start(const QString &program, const QStringList &args, const QString &display = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(testsupport::binDir()) + QLatin1Char('/') + program, args);
    // A deadline for a hung program, not a wait for a state.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
    }
    return {p.exitStatus(), p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

const QStringList programs = {QStringLiteral("vadro"), QStringLiteral("palix")};

TEST(Programs, HelpNeedsNoDisplay) {
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        const Outcome r = start(program, {QStringLiteral("--help")});
        ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: ") + program)) << r.out.toStdString();
        for (const char *part : {"--help", "METER_PORTS", "Settings:", "xvfb-run -a "})
            EXPECT_TRUE(r.out.contains(QLatin1String(part))) << part << "\n" << r.out.toStdString();
    }
    // The settings file is named as the program finds it.
    const Outcome vadro = start(QStringLiteral("vadro"), {QStringLiteral("--help")});
    EXPECT_TRUE(
        vadro.out.contains(win::TRegistry::KeyFile(win::HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Vadro"))))
        << vadro.out.toStdString();
    EXPECT_TRUE(start(QStringLiteral("palix"), {QStringLiteral("--help")}).out.contains(QLatin1String("--port COMn")));
}

// Without a display, or with one that cannot be reached, the program says so and how
// to run it on a virtual X server, and ends with status 1: no abort, no core.
TEST(Programs, WithoutADisplaySayWhatIsMissing) {
    const struct {
        QString display;
        const char *why;
    } cases[] = {
        {QString(), "DISPLAY is not set"},
        {QStringLiteral(":64999"), "the display \":64999\" cannot be reached"},
    };
    for (const QString &program : programs) {
        for (const auto &c : cases) {
            SCOPED_TRACE(program.toStdString() + " DISPLAY=" + c.display.toStdString());
            const Outcome r = start(program, {}, c.display);
            ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.startsWith(program + QStringLiteral(": cannot open a window: "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(c.why))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("xvfb-run -a ") + program)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QLatin1String("Reinstalling"))) << r.err.toStdString();
        }
    }
}

} // namespace
