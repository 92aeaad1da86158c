#pragma once
// The live poll's pick of one frame (one tick of Timer1), on bytes: the input is
// dropped, then the port is looked at after each wait of 0.01 s, twenty waits at most.
// Six bytes or more are read and their last six kept: framed 02 ... 03 they are the
// frame, unless they are the idle frame (an answer to another reader's probe, with no
// reading); anything else starts the pick again. Twenty waits without six bytes mean
// the link is lost, even when the sixth came in the twentieth; what came is dropped.

#include "slm/core/MeterLink.h"

#include <QByteArray>

namespace slm {

inline constexpr int LiveFrameWaits = 20;
inline constexpr double LiveFrameWaitSeconds = 0.01;

class LiveFramePick {
public:
    // `waiting`: the bytes the port holds now.
    MeterStep next(int waiting);
    // After Read: what the port held.
    void receive(const QByteArray &bytes);
    // After Done: whether the link was found lost, else the frame.
    bool lost() const { return lost_; }
    const QByteArray &frame() const { return frame_; }

private:
    enum class State { Start, Wait, Waited, Read, Done };
    State state_ = State::Start;
    int waits_ = 0;
    bool lost_ = false;
    QByteArray frame_;
};

} // namespace slm
