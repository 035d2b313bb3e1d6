/*
 * Classifies one line by testing the wins in a fixed order and returning at the first match, so a
 * line pays one win and the order of the tests is their priority. The helpers let the wild stand
 * in for other symbols, and x50 on the right reel multiplies most payouts.
 */
#include "core/PayTable.h"

namespace vornel {

namespace {

using namespace symbol;

// Left and middle reels: x or the wild. The right reel also takes the x50
// symbol for the sevens and bars (3 to 7), never for symbol 8.
constexpr bool SideMatches(int s, int x) {
    return s == x || s == kWild;
}
// The range test relies on the ids from kRedSeven to kSingleBar being consecutive.
constexpr bool RightMatches(int s, int x) {
    return s == x || s == kWild || (s == kMultiplier && x >= kRedSeven && x <= kSingleBar);
}
constexpr bool Matches(int a, int b, int c, int x) {
    return SideMatches(a, x) && SideMatches(b, x) && RightMatches(c, x);
}

constexpr bool IsSeven(int s) {
    return s == kRedSeven || s == kPurpleSeven || s == kWild;
}
constexpr bool IsBar(int s) {
    return s == kTripleBar || s == kDoubleBar || s == kSingleBar || s == kWild;
}
constexpr bool IsSpecial(int s) {
    return s == kWild || s == kEight;
}

}  // namespace

LineWin EvaluateLine(int a, int b, int c, int bet) {
    const int m = c == kMultiplier ? MULTIPLE : 1;
    auto all = [](int type, int payout) { return LineWin{type, payout, {1, 1, 1}}; };

    // Has to come before the triples, since three wilds would also match red sevens.
    if (a == kWild && b == kWild && c == kWild) return all(wintype::kTripleWild, 80 * bet);
    if (a == kWild && b == kWild && c == kMultiplier) {
        // The x50 is already in these amounts, so m is not applied.
        return all(wintype::kSuper, bet == 2 ? 12500 : 4000 * bet);
    }
    if (Matches(a, b, c, kRedSeven)) return all(wintype::kTripleRedSeven, 60 * bet * m);
    if (Matches(a, b, c, kPurpleSeven)) return all(wintype::kTriplePurpleSeven, 50 * bet * m);
    if (IsSeven(a) && IsSeven(b) && (IsSeven(c) || c == kMultiplier)) {
        return all(wintype::kAnySevens, 40 * bet * m);
    }
    if (Matches(a, b, c, kTripleBar)) return all(wintype::kTripleTripleBar, 30 * bet * m);
    if (Matches(a, b, c, kDoubleBar)) return all(wintype::kTripleDoubleBar, 20 * bet * m);
    if (Matches(a, b, c, kSingleBar)) return all(wintype::kTripleSingleBar, 10 * bet * m);
    // No m here, as x50 never completes this triple: 8, 8, x50 at bet 1 falls through to two
    // specials and pays 5 x 50 = 250.
    if (Matches(a, b, c, kEight)) return all(wintype::kTripleEight, 10 * bet);
    if (IsBar(a) && IsBar(b) && (IsBar(c) || c == kMultiplier)) {
        return all(wintype::kAnyBars, 5 * bet * m);
    }

    const std::array<int, 3> lit{IsSpecial(a) ? 1 : 0, IsSpecial(b) ? 1 : 0, IsSpecial(c) ? 1 : 0};
    // Never 3 at this point: any mix of three wilds and 8s has returned above.
    const int specials = lit[0] + lit[1] + lit[2];
    if (specials == 2) return {wintype::kTwoSpecials, 5 * bet * m, lit};
    if (specials == 1) return {wintype::kOneSpecial, 2 * bet * m, lit};

    if (a != kBlank && b != kBlank && c != kBlank) return all(wintype::kNoBlank, bet * m);
    // The default type 100 is above every winning code, so the minimum taken in ResultTitleName
    // prefers a win.
    return {};
}

}  // namespace vornel
