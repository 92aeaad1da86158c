#pragma once
// The forms runtime's helpers as Palix uses them: those on values (Val, the format
// helpers, truth values, the seconds-of-day clock, the runtime error; core/Functions.h),
// DoEvents, twips, form placement, timers whose ticks never overlap and End.

#include "platform/vb/core/Functions.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

#include <functional>

namespace vb {

// Processes the waiting window events; when none are waiting, sleeps in the event
// loop until the next one arrives or `maxWaitMs` passes. Never spins.
void DoEvents(int maxWaitMs = 0);

// Twips (1/1440 inch) to pixels of the primary screen.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

// Places a top-level form so that its outer frame (title bar included) starts at the
// given screen position in pixels, as the runtime's Left and Top do. Qt knows a
// window's frame only once the window manager has framed it; before that move()
// places the client area, which leaves the title bar off screen at the top-left
// corner. A form not framed yet is put right when it is. From then on the form's title
// bar is kept on its screen (KeepOnScreen) wherever it is moved.
void MoveForm(QWidget *form, int left, int top);
// Moves a shown form back where it can be reached: the top of its frame not above its
// screen's work area nor so low that the title bar is off it, and at least a grip's
// width (100 pixels) of the title bar inside it on the left and right.
void KeepOnScreen(QWidget *form);
// Left, Top, Width and Height of a form as the runtime gives them, in pixels: its outer
// frame. For a form not framed yet, its client area grown by the frame the other
// windows have.
QRect FormGeometry(const QWidget *form);

// Ends the program: closes every window and leaves the event loop. Code after the
// call must return at once, as callers of End do.
void End();
bool Ended();
// Tests that run several programs in one process start each afresh.
void ResetEnded();

// A form timer. A tick that falls due while the previous one is still running (inside
// its event processing) does not start: ticks never overlap.
class Timer : public QObject {
public:
    explicit Timer(QObject *parent = nullptr, int intervalMs = 0);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Running() const { return running_; }

    std::function<void()> OnTimer;

private:
    void tick();
    void apply();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
    bool running_ = false;
};

} // namespace vb
