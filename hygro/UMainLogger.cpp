// The main form's data-logger command: opens the data-logger window, runs the
// download in the meter's transfer mode and hands the port back to the poll loop.

#include "hygro/UMain.h"

#include "hygro/UDataLogger.h"

#include "platform/forms/Dialogs.h"
#include "platform/win/Win32.h"
#include "serial/ComPort.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace hygro {

namespace {

// While the command runs no other may start (its waits let events through), yet the
// main window's close box must still come through, which a modal window would block:
// the window's own controls are switched off instead.
class CommandsOff {
public:
    CommandsOff(QMainWindow *main, QMdiArea *area) : area_(area), active_(area->activeSubWindow()) {
        widgets_ << main->menuWidget() << area << main->statusBar();
        for (QToolBar *bar : main->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly)) widgets_ << bar;
        for (const QPointer<QWidget> &w : widgets_)
            if (w) w->setEnabled(false);
    }
    ~CommandsOff() {
        for (const QPointer<QWidget> &w : widgets_)
            if (w) w->setEnabled(true);
        // A switched-off area lets its active child go.
        if (area_ && active_) area_->setActiveSubWindow(active_);
    }
    CommandsOff(const CommandsOff &) = delete;
    CommandsOff &operator=(const CommandsOff &) = delete;

private:
    QList<QPointer<QWidget>> widgets_;
    QPointer<QMdiArea> area_;
    QPointer<QMdiSubWindow> active_;
};

} // namespace

void TfrmMain::LoadData1Click() {
    // One download at a time; this keeps away any way in besides the switched-off commands.
    if (loggerRunning_) return;
    loggerRunning_ = true;
    if (frmDataLogger) {
        frmDataLogger->BringToFront();
    } else {
        auto *logger = new TfrmDataLogger();
        frmDataLogger = logger;
        logger->ShowIn(MdiArea);
        logger->Restore();
        logger->SetBounds(0, 0, MdiArea->width(), MdiArea->height() - 60);
    }
    {
        const CommandsOff off(this, MdiArea);
        runLoggerCommand();
    }
    loggerRunning_ = false;
    // The main window was closed meanwhile: the download has ended, the port is back.
    if (closeAfterLogger_) {
        closeAfterLogger_ = false;
        close();
    }
}

void TfrmMain::runLoggerCommand() {
    const QPointer<TfrmDataLogger> logger = frmDataLogger;
    int result = lrRefused;
    try {
        result = IdentByte == 13 ? logger->DownloadStreamMode(this) : logger->DownloadBlockMode(this);
    } catch (const serial::EComError &e) {
        // The port failed under the download (a device that vanished): the poll loop
        // gets the port back and the sets of the last download stay as they were.
        handBackLoggerPort();
        DownloadBusy = false;
        // The port was open when the download began: the device went away.
        const bool lost =
            win::DeviceGone(win::DWORD(e.ErrorCode())) || e.ErrorCode() == int(win::ERROR_DEVICE_NOT_CONNECTED);
        const QString reason =
            lost ? QStringLiteral("the meter's port %1 was closed or disconnected.").arg(Comm1->DeviceName())
                 : e.Message();
        forms::ShowMessage(
            QStringLiteral("The connection to the meter failed during the download: ") + reason +
            QStringLiteral(" Please check the cable and click DataLogger from menu to try again; the data "
                           "sets shown are kept."));
        return;
    } catch (...) {
        handBackLoggerPort();
        DownloadBusy = false;
        throw;
    }
    handBackLoggerPort();
    if (result == lrCancelled)
        DownloadBusy = false; // the user ended it: nothing to say
    else if (result != lrSuccess && result != lrRefused)
        TfrmDataLogger::ShowDownloadError(result);
    if (result == lrSuccess) LoggerDataUnsaved = true;
}

void TfrmMain::handBackLoggerPort() {
    // Also after a refusal. A port that cannot be reopened is left to the poll loop,
    // which shows the lost link.
    try {
        Comm1->SetActive(false);
    } catch (const forms::Exception &) {
        // Reopened just below; a close that fails leaves the port as it was.
    }
    Comm1->SetOnRxChar(forms::Bind(this, &TfrmMain::Comm1RxChar));
    Delay(LoggerReopenMs);
    try {
        Comm1->SetActive(true);
    } catch (const forms::Exception &) {
        // A port that cannot be reopened is left to the poll loop, which shows the lost link.
    }
    MainTimer->start();
}

} // namespace hygro
