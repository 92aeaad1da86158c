#pragma once
// The clock rules of the code module Rs232's wait (Delay, slm/Rs232.h), apart from the
// events it processes.

namespace slm {

// The deadline of a wait of `seconds` begun at `clock` (seconds of the day). A wait
// that would end after midnight ends at `seconds` instead, which the clock is already
// past: such a wait ends at once.
float DelayDeadline(float clock, float seconds);
// Whether a wait begun at `start` towards `deadline` is over at `clock`. The clock
// falling below the start means midnight passed while events were processed.
bool DelayOver(float start, float deadline, float clock);

} // namespace slm
