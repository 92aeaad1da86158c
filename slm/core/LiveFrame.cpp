/*
 * Steps the live poll's frame pick as a state machine, one MeterStep per call. The caller carries
 * out each step, passes in the port's waiting count, and after a read hands the bytes to receive.
 */
#include "slm/core/LiveFrame.h"

#include "slm/core/Meter.h"

namespace slm {

MeterStep LiveFramePick::next(int waiting) {
    switch (state_) {
        case State::Start:
            waits_ = 0;
            state_ = State::Wait;
            return MeterStep::discard();
        case State::Wait: state_ = State::Waited; return MeterStep::delay(LiveFrameWaitSeconds);
        case State::Waited:
            if (++waits_ >= LiveFrameWaits) {
                lost_ = true;
                state_ = State::Done;
                return MeterStep::discard();
            }
            if (waiting < 6) return MeterStep::delay(LiveFrameWaitSeconds);
            state_ = State::Read;
            return MeterStep::read();
        case State::Read:
            if (IsFramed(frame_) && frame_ != IdleFrame()) {
                state_ = State::Done;
                return MeterStep::report(MeterStep::Done);
            }
            // A rejected frame resets the wait count, so the whole pick may run past twenty waits
            // in total.
            frame_.clear();
            waits_ = 0;
            state_ = State::Wait;
            return MeterStep::discard();
        case State::Done: break;
    }
    return MeterStep::report(MeterStep::Done);
}

// Only the last six bytes are kept; if nine were read, bytes 3 to 8 remain.
void LiveFramePick::receive(const QByteArray &bytes) { frame_ = bytes.right(6); }

} // namespace slm
