#pragma once

// What a fuzz target asserts about a parser's result. Unlike assert() it stays
// on in optimised builds: a broken promise is a crash for libFuzzer to keep.

#include <cstdio>
#include <cstdlib>
#include <string_view>

// With sanitizers, their report channel, which scripts/fuzz keeps open when
// it closes the game's standard error (-close_fd_mask=2).
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace vornel::fuzz {

[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    char message[512];
    std::snprintf(message, sizeof message, "%s:%d: broken promise: %s", file, line, what);
    std::fprintf(stderr, "%s\n", message);
    if (__sanitizer_report_error_summary != nullptr) __sanitizer_report_error_summary(message);
    std::abort();
}

inline std::string_view AsText(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vornel::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::vornel::fuzz::Broken(#condition, __FILE__, __LINE__))
