/*
 * Busy-waits on the seconds-of-day clock, running window events until the core's rules say the
 * deadline has passed.
 */
#include "slm/Rs232.h"

#include <cmath>

namespace slm {

void Delay(double seconds) {
    const float start = vb::SecondsOfDay();
    const float deadline = DelayDeadline(start, float(seconds));
    for (;;) {
        const float now = vb::SecondsOfDay();
        const int leftMs = int(std::ceil((deadline - now) * 1000.0f));
        // Events run before the first check, so even a zero wait processes them once.
        vb::DoEvents(leftMs > 0 ? leftMs : 0);
        const float clock = vb::SecondsOfDay();
        if (DelayOver(start, deadline, clock)) break;
    }
}

} // namespace slm
