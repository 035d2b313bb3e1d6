#pragma once

// Start-up measurement: a launcher puts the wall-clock instant at which it
// started the program into VORNEL_LAUNCHED_AT, in seconds since the epoch with
// a fraction (bash: `VORNEL_LAUNCHED_AT=$EPOCHREALTIME exec PROGRAM`), and the
// program says how long after it its first frame was on screen. The bare
// window program of bench/startup/ reads it the same way, so the two figures
// differ only by what runs in between. Header only: that program links
// nothing of the game.

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vornel::launch_clock {

inline constexpr const char* kVariable = "VORNEL_LAUNCHED_AT";

// Milliseconds from the instant in VORNEL_LAUNCHED_AT to now; none when the
// variable is not set. One line on standard error (and none) for a value that
// is not such an instant.
inline std::optional<double> MillisecondsSinceLaunch() {
    const char* text = std::getenv(kVariable);
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double launched = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(launched) || launched <= 0.0) {
        std::fprintf(stderr, "%s=\"%.40s\" is not a time in seconds since the epoch: ignored\n",
                     kVariable, text);
        return std::nullopt;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double seconds =
        static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    return (seconds - launched) * 1000.0;
}

// "first frame on screen 48.21 ms after launch", on standard output, when the
// variable is set.
inline void ReportFirstFrame() {
    if (const auto ms = MillisecondsSinceLaunch()) {
        std::printf("first frame on screen %.2f ms after launch\n", *ms);
        std::fflush(stdout);
    }
}

}  // namespace vornel::launch_clock
