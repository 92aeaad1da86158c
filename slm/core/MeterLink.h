#pragma once
// The meter's exchanges as state machines on bytes: each says what to do next on the
// line (drop or read what the port holds, write, wait) and when it is done; the
// program runs them on its port with its waits (slm/MeterExchange.h). No port, no wait
// and no window here.
//
// Their waits are the program's fixed waits and counted rounds, never time-outs: an
// exchange learns that a wait is over by being asked for its next step.

#include <QByteArray>

namespace slm {

struct MeterStep {
    enum Kind {
        Discard, // read everything the port holds and drop it
        Read,    // read everything the port holds and hand it to receive()
        Send,    // write `bytes`
        Delay,   // wait `seconds` as the program's Delay does, window events going on
        Events,  // let window events run, sleeping at most `ms` until one comes
        // The memory download's questions and news for its window (MemoryDownload.h).
        AskLine,  // has another handler spoken to the meter since the last ask?
        Size,     // the memory size is known
        Found,    // the pointer is known and there is data to fetch
        Progress, // more of the image has come
        Done,
    };
    Kind kind = Done;
    QByteArray bytes;
    double seconds = 0;
    int ms = 0;

    static MeterStep discard() { return {Discard, {}, 0, 0}; }
    static MeterStep read() { return {Read, {}, 0, 0}; }
    static MeterStep send(const QByteArray &bytes) { return {Send, bytes, 0, 0}; }
    static MeterStep delay(double seconds) { return {Delay, {}, seconds, 0}; }
    static MeterStep events(int ms) { return {Events, {}, 0, ms}; }
    static MeterStep report(Kind kind) { return {kind, {}, 0, 0}; }
};

// The resynchronisation handshake: the input is dropped, then a NUL byte goes out and
// `probeSeconds` pass, again while the port holds fewer than six bytes; then all of
// them are read, and unless the last six are the idle frame it starts again. No
// time-out: the caller decides, after each wait, whether it still waits.
class Handshake {
public:
    explicit Handshake(double probeSeconds = 0.2) : probe_(probeSeconds) {}

    // `waiting`: the bytes the port holds now.
    MeterStep next(int waiting);
    // After Read: what the port held.
    void receive(const QByteArray &bytes) { read_ = bytes; }
    bool done() const { return state_ == State::Done; }

private:
    enum class State { Start, Probe, Probed, Judge, Read, Done };
    State state_ = State::Start;
    double probe_;
    QByteArray read_;
};

} // namespace slm
