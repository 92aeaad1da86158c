// Qt Designer itself with our plugin, on the test form: a picture for a person to look
// at (build/screenshots/designer-form.png), never compared. It needs Designer and an X
// display, so it runs only when METER_SCREENSHOTS is set and the program runs on xcb
// (scripts/screenshots runs it under Xvfb).

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include "support/TestSupport.h"

namespace {

bool xdotool(const QStringList &arguments) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), arguments);
    return x.waitForFinished(5000) && x.exitCode() == 0;
}

// Designer's main window, once it is mapped.
bool designerWindowShown() { return xdotool({"search", "--onlyvisible", "--name", "Qt Designer"}); }

// The screen once it has been drawn on, differs from `before` and has stayed the same
// over a run of grabs (Designer fills its property editor a moment after a selection).
QImage settledScreen(const QImage &before = QImage()) {
    QImage last, now;
    int same = 0;
    auto drawn = [](const QImage &image) {
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (image.pixel(x, y) != image.pixel(0, 0)) return true;
        return false;
    };
    testsupport::waitUntil(
        [&] {
            last = now;
            now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            same = drawn(now) && now != before && now == last ? same + 1 : 0;
            return same >= 20;
        },
        std::chrono::seconds(30));
    return now;
}

} // namespace

TEST(DesignerScreenshot, ChartOnAFormInQtDesigner) {
    if (qEnvironmentVariableIsEmpty("METER_SCREENSHOTS") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "set METER_SCREENSHOTS and run on an X display (scripts/screenshots)";
    // Qt 6's Designer; `designer` on the path may be Qt 5's chooser.
    const QString program = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/designer");
    if (!QFileInfo(program).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no Qt Designer or xdotool: scripts/setup designer";

    // Designer in one docked window, with settings of its own.
    const QString config = QString::fromStdString(testsupport::makeTempDir());
    QDir().mkpath(config + QStringLiteral("/QtProject"));
    QFile settings(config + QStringLiteral("/QtProject/designer.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[UI]\ncurrentMode=1\n");
    settings.close();

    QProcess designer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"),
               QFileInfo(QStringLiteral(METER_DESIGNER_PLUGIN)).absolutePath() + QStringLiteral("/.."));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    designer.setProcessEnvironment(env);
    designer.start(program, {QStringLiteral(METER_TEST_FORM)});
    ASSERT_TRUE(designer.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil(designerWindowShown, std::chrono::seconds(30)));

    // The whole screen for Designer (there is no window manager); the chart selected in
    // the object inspector, so that the property editor shows its properties. The
    // places clicked are those of Designer 6.4 on a 1400 x 900 screen.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QImage now = settledScreen();
    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", "Qt Designer", "windowsize", "%@",
                         QString::number(screen.width()), QString::number(screen.height())}));
    now = settledScreen(now);
    ASSERT_TRUE(xdotool({"mousemove", "960", "196", "click", "1"}));
    now = settledScreen(now);
    // Some of its own properties: the property editor's filter.
    ASSERT_TRUE(xdotool({"mousemove", "1094", "355", "click", "1", "type", "Plot"}));
    now = settledScreen(now);
    const QString dir = QString::fromStdString(testsupport::binDir()) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(now.save(dir + QStringLiteral("/designer-form.png")));
    designer.terminate();
    designer.waitForFinished();
}
