// The program entry of Vadro: the splash, the main form and the report form.

#include "hygro/UAbout.h"
#include "hygro/UMain.h"
#include "hygro/UQRP.h"

#include "platform/forms/Application.h"
#include "platform/forms/Display.h"
#include "platform/win/Registry.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Printed without a display: a user asks what the program is before it has a window.
void printUsage() {
    const QString settings = win::TRegistry::KeyFile(win::HKEY_LOCAL_MACHINE, hygro::RegistryKey);
    const QString text =
        QStringLiteral("usage: vadro [--help]\n"
                       "Vadro, for the humidity and temperature meters 582, 583, 585 and 586: finds the meter on a\n"
                       "serial port, polls it once a second, shows its panel and records its readings.\n"
                       "  --help   this text (Qt's own options, such as -display and -platform, work as usual)\n"
                       "Ports: the device paths in METER_PORTS (colon-separated, as METER_PORTS=/dev/ttyUSB0),\n"
                       "then the machine's serial ports.\n"
                       "Settings: %1\n"
                       "(under $XDG_CONFIG_HOME, by default ~/.config).\n"
                       "Chart template: %2\n"
                       "(written there; read from there, else from template/graph.ghf beside the program).\n"
                       "Panel pictures: RESOURCE/ beside the program.\n"
                       "It needs a graphical display; without one: xvfb-run -a vadro\n")
            .arg(settings, hygro::TfrmMain::ChartTemplatePath());
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char **argv) {
    // The plain Unix event loop unless the user chose otherwise: the meter's waits sleep
    // and wake in it hundreds of times a second, and glib's loop costs more a turn.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
    }
    forms::DisplayCheck display("vadro", "Vadro");
    QApplication app(argc, argv);
    display.Opened();
    forms::TApplication &application = *forms::Application;
    try {
        application.Initialize();
        application.SetTitle(QStringLiteral("Vadro"));
        // The splash is owned here; frmAbout only points at it while it is up.
        auto splash = std::make_unique<hygro::TfrmAbout>();
        hygro::frmAbout = splash.get();
        struct Forget {
            ~Forget() { hygro::frmAbout = nullptr; }
        } forget;
        hygro::frmAbout->BitBtn1->hide();
        hygro::frmAbout->show();
        hygro::frmAbout->repaint();
        QCoreApplication::processEvents();
        hygro::TfrmMain main;
        hygro::TfrmQRP report;
        hygro::frmQRP = &report;
        main.showMaximized();
        // The splash closed itself at the end of the start-up; it goes with it.
        hygro::frmAbout = nullptr;
        splash.reset();
        // Closed during the start-up: there is no window left to run for.
        if (main.isHidden()) return 0;
        const int rc = application.Run();
        hygro::frmQRP = nullptr;
        return rc;
    } catch (...) {
        application.HandleException(std::current_exception());
        return 0;
    }
}
