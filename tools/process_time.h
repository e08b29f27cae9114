#pragma once
// Processor time this process has used so far, in seconds, for the benchmarks' "per cpu
// second" figures. std::clock gives it on Linux, but on Windows it counts wall time since
// the start, so there the system's process times are read.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <ctime>
#endif

namespace hollmar::tools {

inline double processCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    const auto ticks = [](const FILETIME& t) {
        return double((unsigned long long)(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;  // 100 ns units
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

}  // namespace hollmar::tools
