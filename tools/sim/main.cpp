// vornel-sim: the machine's math without a screen.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Simulation.h"

namespace {

// Each output line is a win type and its count. The output is the same plain text with or without
// --json, because main does not pass that flag here.
int PrintLines() {
    for (const auto& [type, count] : vornel::sim::CountLineTypes()) {
        std::printf("%d %d\n", type, count);
    }
    return 0;
}

// Needs bet and threads to be nonzero, since both are used as divisors; the range checks in main
// ensure this.
int DrawSpins(std::uint64_t spins, int bet, int lucky, std::uint64_t seed, unsigned threads,
              bool json) {
    // A steady clock cannot jump backwards, so the interval is never negative. It covers all of
    // DrawOutcomes, including building the win table and starting and joining the threads, so a
    // short run shows a lower rate than a long one.
    const auto start = std::chrono::steady_clock::now();
    const vornel::sim::SpinStats stats =
        vornel::sim::DrawOutcomes(spins, bet, lucky, seed, threads);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The percentage comes before the bet here, the reverse of DrawOutcomes. Both are ints, so
    // swapping them would still compile.
    const double exact = vornel::sim::ExactReturn(lucky, bet);
    // An interval too short for the clock to measure gives a rate of 0 instead of a division by
    // zero.
    const double rate = seconds > 0 ? static_cast<double>(spins) / seconds : 0.0;

    if (json) {
        nlohmann::json out;
        out["spins"] = spins;
        out["bet"] = bet;
        out["lucky"] = lucky;
        out["seed"] = seed;
        out["threads"] = threads;
        // Return is per credit staked, not per spin: 1000 spins at bet 2 that pay 1800 credits
        // give 1800 / 2 / 1000 = 0.9.
        out["measured_rtp"] = stats.ReturnPerCredit(bet);
        out["rtp_standard_error"] = stats.StandardError(bet);
        out["exact_rtp"] = exact;
        out["hit_rate"] = stats.HitRate();
        nlohmann::json types = nlohmann::json::object();
        // JSON keys must be strings, and the library's default object sorts them as text, so a key
        // "10" would come before "5". The text table below keeps numeric order.
        for (const auto& [type, count] : stats.types) types[std::to_string(type)] = count;
        out["types"] = types;
        out["outcomes_per_second"] = rate;
        out["outcomes_per_second_per_thread"] = rate / threads;
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    std::printf("spins %llu, bet %d, lucky %d %%, seed %llu\n",
                static_cast<unsigned long long>(spins), bet, lucky,
                static_cast<unsigned long long>(seed));
    std::printf("measured payout per credit  %.4f  (standard error %.4f)\n",
                stats.ReturnPerCredit(bet), stats.StandardError(bet));
    std::printf("exact payout per credit     %.4f\n", exact);
    std::printf("hit rate                    %.4f\n", stats.HitRate());
    std::printf("type      count    share\n");
    // DrawOutcomes stores an entry for each type in wintype::kAll, so a type that never came up
    // still gets a row with count 0.
    for (const auto& [type, count] : stats.types) {
        std::printf("%4d %10llu  %7.4f\n", type, static_cast<unsigned long long>(count),
                    spins ? static_cast<double>(count) / static_cast<double>(spins) : 0.0);
    }
    std::printf("outcomes per second         %.3g  (%u threads, %.3g each)\n", rate, threads,
                rate / threads);
    return 0;
}

// Takes neither threads nor a lucky percentage: each spin depends on the balance and streak state
// left by the one before, and Play decides the percentage spin by spin.
int PlaySpins(std::uint64_t spins, std::int64_t credits, int bet, std::uint64_t seed, bool json) {
    const vornel::sim::PlayStats stats = vornel::sim::Play(spins, credits, bet, seed);
    if (json) {
        // The library builds an object from this list only because each element is a pair that
        // starts with a string; one element of another shape would turn it into an array.
        nlohmann::json out{{"spins", spins},
                           {"credits", credits},
                           {"bet", bet},
                           {"seed", seed},
                           {"final_credit", stats.finalCredit},
                           {"streak_spins", stats.streakSpins},
                           {"ran_out", stats.ranOut},
                           {"total_won", stats.totalWon}};
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    // Once the balance has run out, this reflects only the play since the last restart, not the
    // gain or loss of the whole run.
    std::printf("final balance     %lld\n", static_cast<long long>(stats.finalCredit));
    std::printf("spins in streaks  %llu\n", static_cast<unsigned long long>(stats.streakSpins));
    std::printf("ran out           %llu\n", static_cast<unsigned long long>(stats.ranOut));
    std::printf("credits won       %lld\n", static_cast<long long>(stats.totalWon));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vornel-sim: the slot machine's math, without a screen.", "vornel-sim"};
    bool lines = false, json = false;
    // For spins and play, 0 means the option was not given. PositiveNumber rejects an explicit 0,
    // so the dispatch at the end can rely on that.
    std::uint64_t spins = 0, play = 0, seed = 1;
    int bet = 1, lucky = 35;
    std::int64_t credits = 300;

    auto* linesOpt = app.add_flag("--lines", lines,
                                  "Print, per win type, how many of the 576 lines the strips "
                                  "can produce pay it: 'type count'");
    auto* spinsOpt =
        app.add_option("--spins", spins, "Draw this many outcomes")->check(CLI::PositiveNumber);
    auto* playOpt = app.add_option("--play", play,
                                   "Play this many spins as the game does (streak rules, "
                                   "balance); an empty balance starts again from --credits")
                        ->check(CLI::PositiveNumber);
    app.add_option("--bet", bet, "Bet per spin")->check(CLI::Range(1, 2))->capture_default_str();
    app.add_option("--lucky", lucky, "Lucky percentage for --spins")
        ->check(CLI::IsMember({35, 70}))
        ->capture_default_str();
    app.add_option("--credits", credits, "Starting balance for --play")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--seed", seed, "Seed of the generator")->capture_default_str();
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1. The
    // default varies by machine, so repeating totals elsewhere takes an explicit --threads as well
    // as the same seed. It is set before add_option because capture_default_str copies the current
    // value into the help.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    app.add_option("--threads", threads,
                   "Threads for --spins, each on its own stream of the seed (the same seed and "
                   "thread count give the same totals)")
        ->check(CLI::Range(1u, 1024u))
        ->capture_default_str();
    app.add_flag("--json", json, "Print one JSON object");
    // Exclusion works in both directions, so these two statements cover all three pairs of modes.
    linesOpt->excludes(spinsOpt)->excludes(playOpt);
    spinsOpt->excludes(playOpt);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError. app.exit prints the help or the error
        // and returns 0 only for the former; its other codes all become 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (lines) return PrintLines();
    if (spins > 0) return DrawSpins(spins, bet, lucky, seed, threads, json);
    if (play > 0) return PlaySpins(play, credits, bet, seed, json);
    // Reached when no mode was chosen. The message goes to stderr, keeping stdout for results, and
    // the status matches that of a parse error.
    std::fprintf(stderr, "vornel-sim: choose one of --lines, --spins N or --play N\n%s",
                 app.help().c_str());
    return 2;
}
