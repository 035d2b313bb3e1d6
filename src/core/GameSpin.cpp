// Game: the spin's outcome (lucky streak and stop draws) and its evaluation.

#include "core/Game.h"
#include "core/PayTable.h"
#include "core/SpinOutcome.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Number.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

// The whole result is drawn and evaluated here before a reel moves. SpinReels only plays it out,
// and UpdateResult pays and stores it once the reels have settled.
void Game::StartSpin() {
    if (isSpinning) {
        // The same button stops the reels early when the player wants it so.
        if (quickSpin) StopReelsNow();
        return;
    }
    PlaySound(buttonSound, 1.0f, 0.0);

    if (_credit < 1 || _credit < _bet) {
        if (!isFreeView) ShowFreeCredits();
        return;
    }
    // No spin the store could not keep: the balance would run ahead of it.
    if (storeFailing && !StoreWorksAgain()) return;
    // UndoUnsavedSpin puts this balance back when the result cannot be stored, so it is taken
    // before the bet comes off.
    _creditBeforeSpin = _credit;
    _credit -= _bet;
    isSpinning = true;

    _spinCount = SecurityPrefs::GetInt("SpinCount", 0);

    // GetWin adds to _win without clearing it, so the previous spin's win has to go first.
    _win = 0;
    if (creditNumber != nullptr) creditNumber->SetNumber(_credit);
    if (winNumber != nullptr && winNumber->text) winNumber->text->text = text::FormatN0(_win);

    Random& random = engine_.random();
    // Decided once per spin, from the balance after the bet; every reel's draw below shares it.
    const int p = outcome::DecideLuckyPercent(_luckyTimer, _spinCount, _credit, _bet, random);

    for (int k = 0; k < REEL_COUNT; ++k) {
        const int len = static_cast<int>(REEL[k].size());
        _reelIndex[k] = outcome::DrawStop(p, len, random);
    }
    for (int k = 0; k < REEL_COUNT; ++k) _reelItem[k] = outcome::Window(REEL[k], _reelIndex[k]);

    _paylineWin.assign(PAYLINES, {0, 0, 0});
    GetWin(_reelItem, PAYLINES, _bet);

    SpinReels();
}

// Evaluates the first `payline` lines on the drawn windows, keeping type and lit cells per line
// for the title and the line effect. Payouts already include the bet, so they are summed as they
// are.
void Game::GetWin(const std::array<std::array<int, 3>, kReelCount>& reel_item, int payline,
                  int bet) {
    _winType.assign(static_cast<std::size_t>(payline), 0);
    if (_paylineWin.size() < static_cast<std::size_t>(payline)) {
        _paylineWin.resize(static_cast<std::size_t>(payline));
    }
    for (int i = 0; i < payline; ++i) {
        const PaylineRows& rows = PAYLINE[static_cast<std::size_t>(i)];
        const LineWin win =
            EvaluateLine(reel_item[0][rows[0]], reel_item[1][rows[1]], reel_item[2][rows[2]], bet);
        _winType[static_cast<std::size_t>(i)] = win.type;
        _paylineWin[static_cast<std::size_t>(i)] = win.lit;
        _win += win.payout;
    }
}

}  // namespace vornel
