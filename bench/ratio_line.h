#pragma once
// The line every benchmark prints for each of its figures, one a line on
// stdout, which scripts/bench collects into its table:
//   ratio <key> <value> <what is compared with what>

#include <cstdio>

namespace bench {

// A window that goes no longer than one frame at 60 Hz without painting
// shows no pause at all; the no-paint figures are given against it.
constexpr double kFrameMs = 16.0;

inline void PrintRatio(const char *key, double value, const char *compared)
{
    // Large figures need no decimals; the others three.
    std::printf(value >= 100 ? "ratio %s %.0f %s\n" : "ratio %s %.3f %s\n", key, value, compared);
    std::fflush(stdout);
}

} // namespace bench
