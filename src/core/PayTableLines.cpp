/*
 * Builds the pay table shown to a player from the machine's own arithmetic. A fixed table gives
 * each win type its wording and three example symbols, the count of line types decides which of
 * them are listed, and EvaluateLine supplies the payout at each bet. The return figure comes from
 * the exact computation at the plain percentage.
 */
#include "core/PayTableLines.h"

#include <map>
#include <stdexcept>

#include "core/MachineMath.h"
#include "core/PayTable.h"
#include "core/SpinOutcome.h"

namespace vornel {

namespace {

using namespace symbol;

struct Example {
    int type;
    const char* name;
    std::array<int, 3> symbols;
};

// The wording and an example per type; the numbers come from the evaluator.
constexpr std::array<Example, 13> kExamples{{
    {wintype::kSuper, "WILD, WILD and x50", {kWild, kWild, kMultiplier}},
    {wintype::kTripleWild, "Three WILDs", {kWild, kWild, kWild}},
    {wintype::kTripleRedSeven, "Three red 7s", {kRedSeven, kRedSeven, kRedSeven}},
    {wintype::kTriplePurpleSeven, "Three purple 7s", {kPurpleSeven, kPurpleSeven, kPurpleSeven}},
    {wintype::kAnySevens, "Any three 7s", {kRedSeven, kPurpleSeven, kRedSeven}},
    {wintype::kTripleTripleBar, "Three triple bars", {kTripleBar, kTripleBar, kTripleBar}},
    {wintype::kTripleDoubleBar, "Three double bars", {kDoubleBar, kDoubleBar, kDoubleBar}},
    {wintype::kTripleSingleBar, "Three single bars", {kSingleBar, kSingleBar, kSingleBar}},
    {wintype::kTripleEight, "Three cherries", {kEight, kEight, kEight}},
    {wintype::kAnyBars, "Any three bars", {kTripleBar, kDoubleBar, kSingleBar}},
    {wintype::kTwoSpecials, "Two cherries or WILDs", {kEight, kEight, kBlank}},
    {wintype::kOneSpecial, "One cherry or WILD", {kEight, kBlank, kBlank}},
    {wintype::kNoBlank, "Any three symbols", {kRedSeven, kTripleBar, kDoubleBar}},
}};

}  // namespace

std::vector<PayTableLine> PayTableLines() {
    const std::map<int, int> produced = CountLineTypes();
    std::vector<PayTableLine> lines;
    // The result keeps the order of kExamples, so moving a row there moves it in the pay table.
    for (const Example& e : kExamples) {
        const auto it = produced.find(e.type);
        if (it == produced.end() || it->second == 0) continue;  // the strips never pay it
        PayTableLine line{e.type, e.name, e.symbols, {}};
        for (int bet = 1; bet <= 2; ++bet) {
            const LineWin win = EvaluateLine(e.symbols[0], e.symbols[1], e.symbols[2], bet);
            // Checked at both bets and before the payout is stored, so one mismatch ends the whole
            // call and no partial table is returned.
            if (win.type != e.type) {
                throw std::logic_error(std::string("the pay table's example for \"") + e.name +
                                       "\" no longer pays it");
            }
            // Bet 1 fills index 0 and bet 2 index 1, the two slots payout has.
            line.payout[bet - 1] = win.payout;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

double PayTableReturn(int bet) {
    // 35, the percentage DecideLuckyPercent returns when no streak is running or starting.
    return ExactReturn(outcome::kPlainPercent, bet);
}

}  // namespace vornel
