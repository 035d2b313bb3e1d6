/*
 * SetTimer stores the target, label, callback and texts, then either finishes at once or writes
 * the first text; Update takes over from there, frame by frame. _status steers both: Update works
 * only while it is 1, and Reset does nothing while it is 0. Label writes go through Label(), so a
 * label that has gone is skipped while the countdown and its callback carry on.
 */
#include "freecredits/Timer.h"

#include "platform/engine/Node.h"

namespace vornel {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

std::int64_t NowTicks(const WallClock& clock) {
    return clock.UtcNowTicks().time_since_epoch().count();
}

// Keeps the last two decimal digits of a value that must not be negative: 7 gives "07".
void TwoDigits(std::string& out, std::int64_t value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string Timer::FormatSpan(Ticks span, std::string_view format) {
    // Whole seconds, the rest cut off: 37,259,999,999 ticks are 3725 s, which "hh\:mm\:ss" shows
    // as "01:02:05".
    const std::int64_t seconds = span.count() / kTicksPerSecond;
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c == '\\' && i + 1 < format.size()) {
            out += format[++i];
        } else if (format.substr(i, 2) == "hh") {
            TwoDigits(out, seconds / 3600 % 24);
            ++i;
        } else if (format.substr(i, 2) == "mm") {
            TwoDigits(out, seconds / 60 % 60);
            ++i;
        } else if (format.substr(i, 2) == "ss") {
            TwoDigits(out, seconds % 60);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

Node* Timer::Label() const {
    // The lifetime handle is tested before _text is dereferenced, because the raw pointer stays
    // non-null after its node is gone.
    if (_text == nullptr || textLife_.expired() || !_text->text) return nullptr;
    return _text;
}

void Timer::Write(std::string_view value) {
    if (Node* label = Label()) label->text->text = std::string(value);
}

void Timer::SetTimer(UtcTicks target, Node* text, Callback callback, std::string_view prefix,
                     std::string_view format) {
    _target = target;
    // The same label again (Reset) keeps its lifetime handle: it may be gone.
    if (text != _text) {
        _text = text;
        textLife_ = text != nullptr ? text->lifetime() : std::weak_ptr<const void>{};
    }
    _callback = std::move(callback);
    _prefix = std::string(prefix);
    _format = std::string(format);

    const std::int64_t now = NowTicks(clock_);
    const std::int64_t left = _target.time_since_epoch().count() - now;
    if (left <= 0) {
        // Set before Finish: a callback that sets the timer again leaves _status at 1, which a
        // later write here would undo.
        _status = -1;
        Finish();
        return;
    }
    _ticks = now;
    _status = 1;
    Write(_prefix + FormatSpan(Ticks{left}, _format));
}

void Timer::Finish() {
    // A copy: the callback may set the timer again, replacing the stored one.
    if (const Callback callback = _callback) callback();
}

void Timer::Reset(UtcTicks target) {
    if (_status == 0) return;
    // Copies: SetTimer overwrites the members it is given.
    Callback callback = _callback;
    const std::string prefix = _prefix;
    const std::string format = _format;
    SetTimer(target, _text, std::move(callback), prefix, format);
}

void Timer::Update(const FrameTime&) {
    if (_status < 1) return;
    // Compares whole clock seconds, not elapsed time: a refresh at 5.9 s is followed by the next
    // one at 6.0 s.
    if (_ticks / kTicksPerSecond >= NowTicks(clock_) / kTicksPerSecond) return;
    _ticks = NowTicks(clock_);
    const std::int64_t left = _target.time_since_epoch().count() - _ticks;
    if (left <= 0) {
        Write("");
        _status = -1;
        Finish();
        return;
    }
    Write(_prefix + FormatSpan(Ticks{left}, _format));
}

}  // namespace vornel
