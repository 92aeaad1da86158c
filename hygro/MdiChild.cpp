/*
 * Places a form inside an MDI area as a sub-window, keeps that frame within reach, tiles the
 * visible children, draws the program icon and runs event handlers behind one exception catcher.
 * ShowIn creates the frame and ties its activation to FormActivate. A close goes through
 * closeEvent, which asks CloseQuery and runs FormClose only once the close is allowed. Bounds,
 * Restore, BringToFront and Close act on the frame when there is one, and on the bare widget
 * otherwise. SleepMs and WaitWhile wait in a nested event loop, so window messages keep being
 * processed.
 */
#include "hygro/MdiChild.h"

#include "platform/forms/Application.h"
#include "platform/forms/Exceptions.h"
#include "platform/forms/Placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hygro {

TMdiChild::TMdiChild(QWidget *parent) : QWidget(parent) {}

void KeepReachable(QMdiSubWindow *frame) {
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    if (!area || frame->isMaximized() || !frame->isVisible()) return;
    const QRect room = area->viewport()->rect();
    if (room.isEmpty()) return;
    QRect g = frame->geometry();
    // Only the title bar has to stay visible vertically, so the lowest top allowed is the room's
    // bottom less the title height, capped at the frame's own height.
    const int title = std::min(g.height(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame));
    if (g.width() > room.width()) g.setWidth(room.width());
    // The frame has been narrowed to the room, so the upper bound is never below room.left(). With
    // a room 800 wide and a frame 300 wide at left 700, the upper bound is 500 and the frame moves
    // to 500.
    g.moveLeft(std::clamp(g.left(), room.left(), room.right() + 1 - g.width()));
    // std::max keeps clamp's upper bound at or above its lower bound when the room is shorter than
    // the title bar.
    g.moveTop(std::clamp(g.top(), room.top(), std::max(room.top(), room.bottom() + 1 - title)));
    if (g != frame->geometry()) frame->setGeometry(g);
}

void TileInside(QMdiArea *area) {
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : area->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows << w;
    if (windows.isEmpty()) return;
    const QRect room = area->viewport()->rect();
    const int n = int(windows.size());
    // For n = 5 this gives 3 columns and 2 rows. Row 0 holds three windows, and the last row holds
    // two, each half the width.
    const int cols = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + cols - 1) / cols;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows[i];
        // A maximised child is returned to normal first, so the geometry set below applies to a
        // normal frame.
        if (w->isMaximized()) w->showNormal();
        const int row = i / cols, col = i % cols;
        // The last row shares the width among the windows left for it.
        const int inRow = row == rows - 1 ? n - row * cols : cols;
        // Edges are computed as products divided afterwards, so neighbouring windows share an edge
        // with no rounding gap: a width of 800 split three ways gives edges at 0, 266, 533 and
        // 800.
        const int x0 = room.left() + col * room.width() / inRow, x1 = room.left() + (col + 1) * room.width() / inRow;
        const int y0 = room.top() + row * room.height() / rows, y1 = room.top() + (row + 1) * room.height() / rows;
        w->setGeometry(x0, y0, x1 - x0, y1 - y0);
    }
}

void TMdiChild::ShowIn(QMdiArea *area, Qt::WindowFlags frameFlags) {
    frame_ = area->addSubWindow(this, frameFlags);
    // Closing the frame deletes it together with the form. frame_ is a QPointer, so it becomes
    // null.
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    frame_->setWindowIcon(ProgramIcon());
    // A default QSize is invalid, so the frame fits the form unless SetInitialFrameSize was given
    // a valid size.
    if (initialFrameSize_.isValid())
        frame_->resize(initialFrameSize_);
    else
        frame_->adjustSize();
    // The connection has this form as its context, so it ends when the form is destroyed.
    // Activations of other frames are ignored.
    QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (w && w == frame_) RunHandler([this] { FormActivate(); });
    });
    // Placed by the MDI area, tiled, cascaded or set from stored bounds: kept in reach.
    forms::KeepPlacement(frame_, QStringLiteral("hygroFrameKeeper"),
                         [](QWidget *w) { KeepReachable(static_cast<QMdiSubWindow *>(w)); });
    frame_->show();
    // KeepReachable does nothing for a hidden frame, so the first check has to come after show().
    KeepReachable(frame_);
}

void TMdiChild::SetBounds(int left, int top, int width, int height) {
    // Before ShowIn, or once the frame is gone, the widget itself is placed.
    if (frame_)
        frame_->setGeometry(left, top, width, height);
    else
        setGeometry(left, top, width, height);
}

QRect TMdiChild::Bounds() const { return frame_ ? frame_->geometry() : geometry(); }

void TMdiChild::Restore() {
    if (!frame_) return;
    // Restoring one that is already on show must not take the focus from the window
    // the user works in.
    if (frame_->isMinimized()) {
        frame_->showNormal();
        if (QMdiArea *area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
    } else if (frame_->isMaximized()) {
        QMdiArea *area = frame_->mdiArea();
        // The active window is recorded before showNormal, which can change it, and is put back
        // afterwards.
        QMdiSubWindow *active = area ? area->activeSubWindow() : nullptr;
        frame_->showNormal();
        if (area && active && active != area->activeSubWindow()) area->setActiveSubWindow(active);
    }
}

void TMdiChild::BringToFront() {
    if (!frame_) return;
    if (frame_->isMinimized()) frame_->showNormal();
    if (QMdiArea *area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
}

// Returns whether the close was accepted.
bool TMdiChild::Close() { return frame_ ? frame_->close() : close(); }

bool TMdiChild::CloseQuery() {
    bool canClose = true;
    // An exception thrown before the handler sets the flag leaves it true, so the close goes
    // ahead.
    RunHandler([&] { FormCloseQuery(canClose); });
    return canClose;
}

void TMdiChild::closeEvent(QCloseEvent *event) {
    // A refused close is ignored: the window stays and FormClose does not run.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    RunHandler([&] { FormClose(); });
    event->accept();
}

QIcon ProgramIcon() {
    // The static is built once, on the first call, and each later call returns that same icon.
    static QIcon icon = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A drop beside a thermometer.
        QPainterPath drop;
        drop.moveTo(11, 3);
        drop.cubicTo(18, 13, 20, 17, 20, 21);
        // This is the lower half circle, drawn clockwise from 0 to -180 degrees. It joins the
        // right-hand curve to the left-hand one that closes the drop at its tip.
        drop.arcTo(QRectF(2, 12, 18, 18), 0, -180);
        drop.cubicTo(2, 17, 4, 13, 11, 3);
        p.fillPath(drop, QColor(0x2f, 0x6f, 0xb8));
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        p.setBrush(Qt::white);
        // The tube is white, the bulb is red, and a red column joins the bulb to the tube.
        p.drawRoundedRect(QRectF(22, 2, 6, 22), 3, 3);
        p.setBrush(QColor(0xc0, 0x20, 0x20));
        p.drawEllipse(QRectF(20, 21, 10, 10));
        p.fillRect(QRectF(24, 10, 2, 13), QColor(0xc0, 0x20, 0x20));
        return QIcon(pm);
    }();
    return icon;
}

void RunHandler(const std::function<void()> &handler) {
    try {
        handler();
    } catch (...) {
        // The application object shows the exception. Without one, the exception is rethrown here
        // to find out whether it carries text.
        if (forms::Application)
            forms::Application->HandleException(std::current_exception());
        else
            try {
                // A bare throw rethrows the exception being handled, which is only valid inside
                // this catch.
                throw;
            } catch (const std::exception &e) {
                fprintf(stderr, "%s\n", e.what());
            } catch (...) {
                // Neither a std::exception nor an application to show it: there is no text to print.
            }
    }
}

void SleepMs(qint64 ms) {
    QEventLoop loop;
    QTimer timer;
    // A precise timer keeps the one-millisecond waits that WaitWhile asks for close to a
    // millisecond.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // 0 becomes 1 and 5000 becomes 1000, so the value always fits an int.
    timer.start(int(std::clamp<qint64>(ms, 1, 1000)));
    loop.exec();
}

bool WaitWhile(const std::function<bool()> &busy, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (busy()) {
        // busy is tested at least once. The deadline is checked before every sleep, so the wait
        // ends once limitMs has passed with busy still true.
        if (t.elapsed() >= limitMs) return false;
        SleepMs(1);
    }
    return true;
}

} // namespace hygro
