#include "Runtime.h"

#include "platform/forms/Placement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QMargins>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vb {

void DoEvents(int maxWaitMs) {
    if (!QCoreApplication::instance()) return;
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Sleep in the event loop: what is waiting is handled first and ends the call
    // without a sleep; otherwise the wake-up timer bounds the wait, any event ends it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace {
double screenDpiX() {
    if (auto *s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchX();
    return 96.0;
}
double screenDpiY() {
    if (auto *s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchY();
    return 96.0;
}
bool ended = false;
} // namespace

int TwipsToPixelsX(int twips) { return int(std::lround(twips * screenDpiX() / 1440.0)); }
int TwipsToPixelsY(int twips) { return int(std::lround(twips * screenDpiY() / 1440.0)); }
int PixelsToTwipsX(int pixels) { return int(std::lround(pixels * 1440.0 / screenDpiX())); }
int PixelsToTwipsY(int pixels) { return int(std::lround(pixels * 1440.0 / screenDpiY())); }

namespace {

// Puts a form's frame where MoveForm asked once the window manager has framed it. Until
// then Qt knows no frame: a position given before that places the client area.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget *form, QPoint target) : QObject(form), target_(target) {
        setObjectName(QStringLiteral("vbFramePlacer"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
            case QEvent::UpdateRequest: break;
            default: return false;
        }
        auto *form = static_cast<QWidget *>(watched);
        if (done_ || !form->isVisible() || form->frameGeometry() == form->geometry()) return false;
        done_ = true;
        form->removeEventFilter(this);
        if (form->frameGeometry().topLeft() != target_)
            form->move(target_); // a framed window's move() places the frame
        deleteLater();
        return false;
    }

private:
    QPoint target_;
    bool done_ = false;
};

// The frame of a window that is framed already: the margins that one not yet shown will get.
QMargins framedMargins(const QWidget *except) {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w != except && w->isVisible() && w->frameGeometry() != w->geometry()) {
                const QRect f = w->frameGeometry(), g = w->geometry();
                return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
            }
    return {};
}

} // namespace

void KeepOnScreen(QWidget *form) {
    if (!form || !form->isWindow() || !form->isVisible() || form->isMaximized() || form->isFullScreen()) return;
    const QScreen *screen = form->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = FormGeometry(form);
    const int title = std::max(form->geometry().top() - frame.top(), 20);
    const int grip = std::min(frame.width(), 100);
    const QPoint to(std::clamp(frame.left(), room.left() - frame.width() + grip, room.right() + 1 - grip),
                    std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - title)));
    if (to == frame.topLeft()) return;
    // Framed, move() places the frame; not framed yet, the client, where the frame will start.
    form->move(to);
}

void MoveForm(QWidget *form, int left, int top) {
    if (!form) return;
    // A window manager that places a window late, by its client area, once left a form
    // with its title bar at y = -20.
    forms::KeepPlacement(form, QStringLiteral("vbScreenKeeper"), KeepOnScreen);
    delete form->findChild<FramePlacer *>(QStringLiteral("vbFramePlacer"), Qt::FindDirectChildrenOnly);
    const QPoint target(left, top);
    if (form->isVisible() && form->frameGeometry() != form->geometry()) {
        form->move(target); // framed: move() places the frame
        return;
    }
    // Not framed yet: the client goes where the frame will start, and moves down and
    // right by the frame once the window manager has put one round it. Without a window
    // manager (or offscreen) there is no frame and the client stays there.
    form->move(target);
    new FramePlacer(form, target);
}

QRect FormGeometry(const QWidget *form) {
    if (!form) return {};
    if (!form->isWindow()) return form->geometry();
    if (form->isVisible() && form->frameGeometry() != form->geometry()) return form->frameGeometry();
    // Not framed yet: its frame will be as wide as the others'.
    const QMargins m = framedMargins(form);
    const QRect g = form->geometry();
    return QRect(g.left() - m.left(), g.top() - m.top(), g.width() + m.left() + m.right(),
                 g.height() + m.top() + m.bottom());
}

void End() {
    ended = true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (QWidget *w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::exit(0);
}

bool Ended() { return ended; }
void ResetEnded() { ended = false; }

Timer::Timer(QObject *parent, int intervalMs) : QObject(parent), interval_(intervalMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void Timer::SetInterval(int ms) {
    interval_ = ms;
    apply();
}

void Timer::SetEnabled(bool on) {
    enabled_ = on;
    apply();
}

void Timer::apply() {
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

void Timer::tick() {
    if (running_ || !enabled_) return;
    running_ = true;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{running_};
    if (OnTimer) OnTimer();
}

} // namespace vb
