#pragma once
// What a step costs in resident memory at its peak: the process's high-water mark is
// reset before it (clear_refs 5) and read after it. The memory tests and benchmarks
// share these.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

// Kilobytes of a "VmRSS:" or "VmHWM:" line of /proc/self/status.
inline long statusKb(const char *field) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

inline double statusMb(const char *field) { return double(statusKb(field)) / 1024.0; }

// Sets the high-water mark of the resident set back to the resident set.
inline void resetPeak() {
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Megabytes the resident set rose to above where it stood while `step` ran.
template <class F> double peakGrowthMb(F &&step) {
    const long before = statusKb("VmRSS:");
    resetPeak();
    step();
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

} // namespace testsupport
