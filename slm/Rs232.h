#pragma once
// Code module Rs232: the port choice, the start command, the start stamp and the
// event-processing wait. The wait's clock rules are slm/core/Rs232.h.

#include "slm/ProgramState.h"
#include "slm/core/Rs232.h"

namespace slm {

inline std::int16_t &PortNumber = Program.port.PortNumber;
inline QString &StampText = Program.port.StampText;
inline QByteArray &CmdStart = Program.port.CmdStart;

// Waits `seconds` seconds (fractions allowed), processing window events, at least once.
void Delay(double seconds);

} // namespace slm
