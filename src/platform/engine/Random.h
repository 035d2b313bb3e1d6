#pragma once

#include <cstdint>

namespace vornel {

// The platform's one shared random generator. Range(lo, hi) is a uniform
// integer with lo <= value < hi; when hi <= lo it returns lo.
class Random {
  public:
    virtual ~Random() = default;
    virtual int Range(int lo, int hi) = 0;
};

// PCG32 (XSH RR) with Lemire's multiply-shift range reduction: fast and
// statistically sound, seeded for reproducible games and simulations.
class Pcg32 {
  public:
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 0x5851f42d4c957f2dULL) {
        inc_ = (stream << 1u) | 1u;
        state_ = 0;
        Next();
        state_ += seed;
        Next();
    }

    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;

    // A generator at a given point of a stream (as state() and increment() read it).
    static Pcg32 At(std::uint64_t state, std::uint64_t increment) {
        Pcg32 rng(0);
        rng.state_ = state;
        rng.inc_ = increment | 1u;
        return rng;
    }

    std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * kMultiplier + inc_;
        return Output(old);
    }

    // The number a state gives, without stepping.
    static std::uint32_t Output(std::uint64_t state) {
        const auto xorshifted = static_cast<std::uint32_t>(((state >> 18u) ^ state) >> 27u);
        const auto rot = static_cast<std::uint32_t>(state >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    std::uint64_t state() const { return state_; }
    std::uint64_t increment() const { return inc_; }
    void Seek(std::uint64_t state) { state_ = state; }

    // Uniform in [0, bound), without modulo bias.
    std::uint32_t Below(std::uint32_t bound) {
        std::uint64_t m = std::uint64_t{Next()} * bound;
        auto low = static_cast<std::uint32_t>(m);
        if (low < bound) {
            const std::uint32_t threshold = (0u - bound) % bound;
            while (low < threshold) {
                m = std::uint64_t{Next()} * bound;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::uint32_t>(m >> 32u);
    }

    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
        return static_cast<int>(static_cast<std::int64_t>(lo) + Below(span));
    }

  private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

class SeededRandom final : public Random {
  public:
    explicit SeededRandom(std::uint64_t seed) : pcg_(seed) {}
    int Range(int lo, int hi) override { return pcg_.Range(lo, hi); }

  private:
    Pcg32 pcg_;
};

}  // namespace vornel
