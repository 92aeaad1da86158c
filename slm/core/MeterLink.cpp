/*
 * Runs the resynchronisation handshake as a state machine. Each next() call, given the port's byte
 * count, moves one state and returns the step for the caller to carry out; receive() supplies the
 * bytes after a Read step.
 */
#include "slm/core/MeterLink.h"

#include "slm/core/Meter.h"

namespace slm {

MeterStep Handshake::next(int waiting) {
    switch (state_) {
        case State::Start: state_ = State::Probe; return MeterStep::discard();
        case State::Probe: state_ = State::Probed; return MeterStep::send(QByteArray(1, '\0'));
        case State::Probed: state_ = State::Judge; return MeterStep::delay(probe_);
        case State::Judge:
            // Fewer than six bytes cannot hold the idle frame, so another probe goes out and the
            // wait repeats.
            if (waiting < 6) {
                state_ = State::Probed;
                return MeterStep::send(QByteArray(1, '\0'));
            }
            state_ = State::Read;
            return MeterStep::read();
        case State::Read:
            // Only the last six bytes count; anything else starts it again.
            if (EndsInIdleFrame(read_)) {
                state_ = State::Done;
                return MeterStep::report(MeterStep::Done);
            }
            read_.clear();
            state_ = State::Probe;
            return MeterStep::discard();
        case State::Done: break;
    }
    return MeterStep::report(MeterStep::Done);
}

} // namespace slm
