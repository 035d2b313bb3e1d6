#pragma once

// A generator that hands out scripted values and records every draw asked of
// it, so a test can state the exact draws of a spin. Running out of script or a
// scripted value outside the asked range fails the test.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Random.h"

namespace vornel::testing {

class ScriptedRandom final : public Random {
  public:
    struct Draw {
        int lo, hi, value;
        friend bool operator==(const Draw&, const Draw&) = default;
    };

    void Script(std::initializer_list<int> values) { script_.insert(script_.end(), values); }

    int Range(int lo, int hi) override {
        if (script_.empty()) {
            ADD_FAILURE() << "unscripted draw R(" << lo << ", " << hi << ")";
            draws_.push_back({lo, hi, lo});
            return lo;
        }
        const int v = script_.front();
        script_.pop_front();
        EXPECT_TRUE(v >= lo && v < hi)
            << "scripted " << v << " outside R(" << lo << ", " << hi << ")";
        draws_.push_back({lo, hi, v});
        return v;
    }

    // The draws so far as "R(lo,hi)=v" texts, easy to read in a failure.
    std::vector<std::string> Log() const {
        std::vector<std::string> out;
        for (const Draw& d : draws_) {
            out.push_back("R(" + std::to_string(d.lo) + "," + std::to_string(d.hi) +
                          ")=" + std::to_string(d.value));
        }
        return out;
    }
    std::size_t left() const { return script_.size(); }
    void ClearLog() { draws_.clear(); }

  private:
    std::deque<int> script_;
    std::vector<Draw> draws_;
};

}  // namespace vornel::testing
