/*
 * Each guard saves a variable's old value, overwrites it and puts it back when destroyed. The
 * environment belongs to the whole process, so guards on one variable must end in reverse order,
 * as nested scopes do.
 */
#pragma once

// Runs a test in a named time zone (TZ), or with an environment variable set,
// restoring what was there before.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vornel::testing {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) before_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (before_) {
            ::setenv(name_.c_str(), before_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    // Empty means the variable was not set, which is restored by unsetting it, unlike a variable
    // set to "".
    std::optional<std::string> before_;
};

class ScopedTimeZone {
  public:
    // tzset makes the C library take up the new TZ for later local time conversions; the
    // destructor calls it again after restoring.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) before_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (before_) {
            ::setenv("TZ", before_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> before_;
};

}  // namespace vornel::testing
