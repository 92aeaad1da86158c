#pragma once
// The meter's exchanges of slm/core on the port COM, with the program's waits: the
// exchange says what to do, this does it.

#include "slm/core/MeterLink.h"

#include "platform/vb/MSComm.h"

#include <functional>

namespace slm {

// Does one line step on COM: drops or reads what the port holds (what was read goes to
// `received`), writes, or waits. True after a wait: window events have run, and the
// caller asks whether its exchange can go on.
bool RunLineStep(vb::MSComm &COM, const MeterStep &step, const std::function<void(const QByteArray &)> &received);

// Runs `exchange` (one that only speaks on the line) on COM to its end: true then;
// false as soon as `stop`, asked after every wait, says so.
template <class Exchange> bool RunExchange(vb::MSComm &COM, Exchange &exchange, const std::function<bool()> &stop) {
    const auto received = [&](const QByteArray &bytes) { exchange.receive(bytes); };
    for (;;) {
        const MeterStep step = exchange.next(COM.InBufferCount());
        if (step.kind == MeterStep::Done) return true;
        if (RunLineStep(COM, step, received) && stop()) return false;
    }
}

// The handshake. Returns true once the meter answered; false when the program is
// ending (End was called inside a wait), in which case the caller must return at once,
// or when `abandon`, asked after every probe, says the caller no longer waits.
bool ResyncMeter(vb::MSComm &COM, double probeSeconds = 0.2, const std::function<bool()> &abandon = {});

// The handshake, then one write of the four-byte command.
bool SendMeterCommand(vb::MSComm &COM, const QByteArray &command);

} // namespace slm
