// Game: the spin from the first reel start to the paid and stored result, and
// the two bet buttons.
//
//   t = 0           reel 0 starts (reels 1, 2 at 0.2 s and 0.4 s)
//   0.6 - 0.87 s    reel 0's stop takes effect; it reports its remaining gap
//   gap + 5..7 steps later (0.03 s each) the next reel's stop takes effect
//   last stop       + 3 x 0.1 s settle wait -> StopSpin -> UpdateResult
//   a win           count-up of the credit counter; its end clears isSpinning

#include <algorithm>
#include <string>
#include <utility>

#include "core/Game.h"
#include "platform/log/PlatformLog.h"
#include "core/PayTable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Effect.h"
#include "presentation/Number.h"
#include "presentation/PopAnimation.h"
#include "reels/Reel.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

namespace {
constexpr double kStepTime = 0.03;
}

void Game::SpinReels() {
    Random& random = engine_.random();
    if (isSound && reelSource && !reelSound.empty()) {
        reelSource->clip = reelSound[static_cast<std::size_t>(
            random.Range(0, static_cast<int>(reelSound.size())))];
        reelSource->Play();
    }
    for (int k = 0; k < REEL_COUNT && k < static_cast<int>(_reels.size()); ++k) {
        _reels[k]->SpinReel(k * 0.2);
        _reelStatus[k] = 1;
    }
    if (!_reels.empty()) _reels[0]->StopReel(random.Range(20, 30) * kStepTime, _reelIndex[0]);
}

void Game::OnReelBroken(int gap, int index) {
    if (index > 1) return;
    Random& random = engine_.random();
    int a = random.Range(5, 8);
    if (index == 1) {
        const PaylineRows& rows = PAYLINE.at(0);
        if (_reelItem[0][rows[0]] == symbol::kMultiplier &&
            _reelItem[1][rows[1]] == symbol::kMultiplier) {
            a += random.Range(20, 30);
        }
    }
    _reels.at(index + 1)->StopReel((gap + a) * kStepTime, _reelIndex[index + 1]);
}

void Game::OnReelStopped(int tag) {
    PlaySound(stopSound, 1.0f, 0.0);
    _reelStatus[tag] = 0;
    if (std::any_of(_reelStatus.begin(), _reelStatus.end(), [](int s) { return s == 1; })) return;
    if (isSound && reelSource) reelSource->Stop();
    AdjustReel(0);
}

void Game::StopReelsNow() {
    // In reel order, as they stop by themselves: each stop that takes effect
    // here draws what OnReelBroken draws, and the last one starts the settling.
    // A reel at rest already ignores it.
    for (int k = 0; k < REEL_COUNT && k < static_cast<int>(_reels.size()); ++k) {
        _reels[k]->StopNow(_reelIndex[k]);
    }
}

void Game::AdjustReel(int index) {
    if (index > 2) {
        StopSpin();
        return;
    }
    engine_.scheduler().WaitSeconds(0.1, node().lifetime(),
                                    [this, index] { AdjustReel(index + 1); });
}

std::string Game::ResultTitleName() const {
    const int t =
        _winType.empty() ? wintype::kNone : *std::min_element(_winType.begin(), _winType.end());
    if (t == 1) return "super";
    if (t == 2) return "triplewild";
    if (t >= 3 && t <= 5) return "triple";
    if (t >= 6 && t <= 9) return "awesome";
    return _win >= 5 * _bet ? "awesome" : "";
}

void Game::StopSpin() {
    if (_win >= 1) PlaySound(winSound, 0.3f, 0.0);
    if (!UpdateResult()) return;
    if (_win < 1) {
        isSpinning = false;
        return;
    }
    isRunLineEffect = true;
    RunLineEffect(0);
    if (_win / _bet >= 5) {
        for (Effect* cover : _reelCovers) cover->RunEffect("Images/reel_cover_on");
    }
    const std::string title = ResultTitleName();
    if (!title.empty() && _resultTitle && gameView != nullptr) {
        Node& clone = gameView->AddChild(_resultTitle());
        clone.localPosition = {SAFE_POSITION.x, SAFE_POSITION.y, 0.0f};
        if (auto* pop = clone.GetBehaviour<PopAnimation>()) pop->ShowUp(title);
    }
}

bool Game::UpdateResult() {
    _credit += _win;
    if (creditNumber != nullptr) {
        creditNumber->SetNumberWithAnimation(
            _credit,
            [this] {
                // The count-up has reached the new balance: the spin is over.
                if (!isSpinning) return;
                isSpinning = false;
                isRunLineEffect = false;
                const bool due =
                    engine_.random().Range(0, 100) <= 1 && !isReview && _spinCount > 50;
                ShowReviewAlert(due);
            },
            [this] { PlaySound(creditSound, 1.0f, 0.0); });
    }
    if (winNumber != nullptr && winNumber->text) winNumber->text->text = text::FormatN0(_win);

    const std::int64_t total = SecurityPrefs::GetLong("WinAll", 0) + _win;
    // Stored before any counting, so a count-up cut off keeps the new balance;
    // as one batch, so a kill never keeps the balance without the rest.
    if (!KeepTogether({{"Credit", std::to_string(_credit)},
                       {"WinAll", std::to_string(total)},
                       {"Bet", std::to_string(_bet)},
                       {"SpinCount", std::to_string(SecurityPrefs::GetInt("SpinCount", 0) + 1)},
                       {"Reel", std::to_string(_reelIndex[0]) + "|" +
                                    std::to_string(_reelIndex[1]) + "|" +
                                    std::to_string(_reelIndex[2])}})) {
        UndoUnsavedSpin();
        return false;
    }

    if (_win >= 1 && IsSignedIn()) {
        for (int t : _winType) {
            if (t >= 1 && t <= 8)
                ReportAchievement(achievementID[static_cast<std::size_t>(t - 1)], 100.0);
        }
        ReportScore(total);
    }
    return true;
}

void Game::UndoUnsavedSpin() {
    // Nothing of the spin stays in memory that the store does not hold.
    _credit = _creditBeforeSpin;
    _win = 0;
    if (creditNumber != nullptr) creditNumber->SetNumber(_credit);
    if (winNumber != nullptr && winNumber->text) winNumber->text->text = text::FormatN0(0);
    isSpinning = false;
    isRunLineEffect = false;
}

void Game::ShowStoreAlert(const std::string& why) {
    storeFailing = true;
    ShowAlert("Progress Not Saved",
              // SQLite's own words for SQLITE_FULL: the file's path may hold "full".
              why.find("database or disk is full") != std::string::npos
                  ? "Progress cannot be saved: the disk is full."
                  : "Progress cannot be saved: the game's data cannot be written.",
              "OK", nullptr, "");
}

bool Game::KeepTogether(
    std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string why;
    if (KeepOrLog(values, &why)) return true;
    ShowStoreAlert(why);
    return false;
}

bool Game::Keep(std::initializer_list<std::pair<std::string_view, std::string>> values,
                std::string* why) {
    // A start the store could not keep goes first, with the deadlines as they
    // are now: a store with entries but no launch count would be set aside at
    // the next start as one written with other keys.
    if (unkeptLaunch_ > 0) {
        if (!SecurityPrefs::SetTogether({{"hourly", text::FormatDateTime(hourly)},
                                         {"daily", text::FormatDateTime(daily)},
                                         {"video", text::FormatDateTime(video)},
                                         {"OpenCount", std::to_string(unkeptLaunch_)}},
                                        why)) {
            return false;
        }
        unkeptLaunch_ = 0;
    }
    return SecurityPrefs::SetTogether(values, why);
}

bool Game::KeepOrLog(std::initializer_list<std::pair<std::string_view, std::string>> values,
                     std::string* why) {
    std::string reason;
    if (Keep(values, &reason)) return true;
    platform_log::Error("not kept: " + reason);
    if (why != nullptr) *why = std::move(reason);
    return false;
}

bool Game::StoreWorksAgain() {
    std::string why;
    if (!Keep({{"Bet", std::to_string(_bet)}}, &why)) {
        ShowStoreAlert(why);
        return false;
    }
    storeFailing = false;
    return true;
}

void Game::RunLineEffect(int payline) {
    if (!isRunLineEffect) return;
    const std::array<int, 3>& lit = _paylineWin.at(static_cast<std::size_t>(payline));
    if (std::none_of(lit.begin(), lit.end(), [](int v) { return v != 0; })) return;
    const PaylineRows& rows = PAYLINE.at(static_cast<std::size_t>(payline));
    for (int k = 0; k < REEL_COUNT && k < static_cast<int>(_reels.size()); ++k) {
        if (lit[k] != 0) _reels[k]->RunEffect(rows[k] - 1);
    }
    engine_.scheduler().WaitSeconds(0.5, node().lifetime(), [this] { RunLineEffect(0); });
}

void Game::OnMaxBet() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1.0f, 0.0);
    if (_credit <= 0) {
        if (!isFreeView) ShowFreeCredits();
        return;
    }
    if (!ChangeBet(static_cast<std::int32_t>(std::min<std::int64_t>(MAXBET, _credit)))) return;
    StartSpin();
}

void Game::OnBetOne() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1.0f, 0.0);
    ChangeBet(_bet % 2 + 1);
}

bool Game::ChangeBet(std::int32_t bet) {
    // The bet on screen is the stored one: a store that cannot keep the new
    // one (a full disk) keeps the old one, and the player is told.
    if (!KeepTogether({{"Bet", std::to_string(bet)}})) return false;
    _bet = bet;
    if (betNumber != nullptr && betNumber->text) betNumber->text->text = std::to_string(_bet);
    return true;
}

}  // namespace vornel
