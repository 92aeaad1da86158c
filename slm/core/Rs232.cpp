/*
 * Gives a wait's end in seconds of the day and tests it, treating a clock below the start as
 * midnight passing.
 */
#include "slm/core/Rs232.h"

namespace slm {

float DelayDeadline(float clock, float seconds) {
    float deadline = clock + seconds;
    if (deadline >= 86400.0f) deadline = seconds;
    return deadline;
}

bool DelayOver(float start, float deadline, float clock) { return clock >= deadline || clock < start; }

} // namespace slm
