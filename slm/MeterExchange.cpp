/*
 * Carries out the meter's exchanges on the port: RunLineStep does one step, RunExchange repeats it
 * until the exchange reports Done, and the handshake and command send are built on that.
 */
#include "slm/MeterExchange.h"

#include "slm/Rs232.h"

namespace slm {

bool RunLineStep(vb::MSComm &COM, const MeterStep &step, const std::function<void(const QByteArray &)> &received) {
    switch (step.kind) {
        case MeterStep::Discard:
            // With an input length of 0, the Input below takes everything the port holds, so this
            // step empties the buffer.
            COM.SetInputLen(0);
            COM.Input();
            return false;
        case MeterStep::Read: received(COM.Input()); return false;
        case MeterStep::Send: COM.SetOutput(step.bytes); return false;
        // Only the waits return true, so RunExchange asks its stop test just after window events
        // have had a chance to run.
        case MeterStep::Delay: Delay(step.seconds); return true;
        case MeterStep::Events: vb::DoEvents(step.ms); return true;
        default: return false;
    }
}

bool ResyncMeter(vb::MSComm &COM, double probeSeconds, const std::function<bool()> &abandon) {
    const auto stop = [&] { return vb::Ended() || (abandon && abandon()); };
    // An ended program or abandoning caller never starts the handshake.
    if (stop()) return false;
    Handshake handshake(probeSeconds);
    return RunExchange(COM, handshake, stop);
}

bool SendMeterCommand(vb::MSComm &COM, const QByteArray &command) {
    // When the handshake fails, the command is not written.
    if (!ResyncMeter(COM)) return false;
    COM.SetOutput(command);
    return true;
}

} // namespace slm
