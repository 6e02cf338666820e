#pragma once
// The process's peak resident memory since the last reset, so that each size of a benchmark
// reports its own peak rather than the largest one run before it in the same process.

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>

namespace bench {

// Starts a new peak from the memory resident now (Linux: /proc/self/clear_refs, "5").
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident memory since the last reset, in megabytes (VmHWM).
inline double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Resident memory now, in megabytes (VmRSS).
inline double residentMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// CPU time of the calling thread, in seconds: steadier than the wall clock on a busy machine.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace bench
