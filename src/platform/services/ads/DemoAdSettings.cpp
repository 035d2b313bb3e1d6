/*
 * Turns the text values of the [ads] settings into a DemoAdSettings and throws on a value that
 * does not fit its key. One table, AllKeys, gives each key its kind; Check uses it to test a
 * single value and Keys to list what each key takes. From goes through the keys in turn, passes
 * each value that is present through Check, converts it into the matching member, and last makes
 * sure that the ad ids were given. A new key therefore needs both a row in the table and a line in
 * From.
 */
#include "platform/services/ads/DemoAdSettings.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/settings/Settings.h"
#include "platform/text/RegionalFormat.h"

namespace vornel {
namespace {

// The kind selects the test in CheckValue and the wording in Takes. From picks the converter
// separately, so the two must agree: a key read with number() needs one of the three numeric
// kinds.
enum class Kind { Chance, Seconds, PositiveSeconds, Flag, Id, Words, List, Url };

// `words` is filled only for Kind::Words, as the full set of accepted values. An empty string
// among them makes the empty value acceptable.
struct Key {
    const char* name;
    Kind kind;
    std::vector<std::string> words = {};
};

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers. The order of the rows is the order of the lines from Keys().
const std::vector<Key>& AllKeys() {
    static const std::vector<Key> keys{
        {"banner_fill", Kind::Chance},
        {"interstitial_fill", Kind::Chance},
        {"rewarded_fill", Kind::Chance},
        {"second_interstitial_fill", Kind::Chance},
        {"second_rewarded_fill", Kind::Chance},
        {"latency", Kind::Seconds},
        {"show_failure", Kind::Chance},
        {"second_init_failure", Kind::Flag},
        {"consent_geography", Kind::Words, {"request", "eea", "not_eea"}},
        {"consent_status", Kind::Words, {"", "required", "obtained", "not_required"}},
        {"video_seconds", Kind::PositiveSeconds},
        {"interstitial_seconds", Kind::PositiveSeconds},
        {"banner_unit_id", Kind::Id},
        {"interstitial_unit_id", Kind::Id},
        {"rewarded_unit_id", Kind::Id},
        {"second_game_id_android", Kind::Id},
        {"second_game_id_ios", Kind::Id},
        {"second_test_mode", Kind::Flag},
        {"consent_test_devices", Kind::List},
        {"test_devices", Kind::List},
        {"house_ad_url", Kind::Url},
    };
    return keys;
}

// For Kind::Words the text is only a fallback: Keys and CheckValue put the key's real words in its
// place.
const char* Takes(const Key& k) {
    switch (k.kind) {
        case Kind::Chance:
            return "a number from 0 to 1";
        case Kind::Seconds:
            return "seconds, 0 or more";
        case Kind::PositiveSeconds:
            return "seconds, more than 0";
        case Kind::Flag:
            return "true or false";
        case Kind::Id:
            return "an id (not empty)";
        case Kind::List:
            return "ids separated by commas";
        case Kind::Url:
            return "an https:// or market:// address";
        case Kind::Words:
            break;
    }
    return "one of its words";
}

// None for infinities and NaN as well as for text that does not parse, so the range tests compare
// finite numbers only.
std::optional<double> Number(const std::string& v) {
    const auto parsed = text::ParseFloat(v);
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return static_cast<double>(*parsed);
}

// Empty means the value is good; otherwise the result says what the key takes, for Check to put
// into its message. The range tests look at `n` first, so a number that did not parse is never
// dereferenced.
std::string CheckValue(const Key& k, const std::string& v) {
    const std::string takes = Takes(k);
    switch (k.kind) {
        case Kind::Chance: {
            const auto n = Number(v);
            return n && *n >= 0 && *n <= 1 ? "" : takes;
        }
        case Kind::Seconds: {
            const auto n = Number(v);
            return n && *n >= 0 && *n <= 3600 ? "" : takes;
        }
        // Zero is refused here but passes for Kind::Seconds; both kinds accept 3600 itself and
        // nothing above it.
        case Kind::PositiveSeconds: {
            const auto n = Number(v);
            return n && *n > 0 && *n <= 3600 ? "" : takes;
        }
        case Kind::Flag:
            return v == "true" || v == "false" ? "" : takes;
        case Kind::Id:
            return v.empty() ? takes : "";
        // No text is refused: SplitList drops blank items, so an empty value simply becomes an
        // empty list.
        case Kind::List:
            return "";
        case Kind::Url:
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            return v.rfind("https://", 0) == 0 || v.rfind("market://", 0) == 0 ? "" : takes;
        // The match is exact, including case. For consent_status, "maybe" gives "empty, required,
        // obtained, not_required"; spelling out the empty word also makes the comma before the
        // next one appear.
        case Kind::Words: {
            std::string all;
            for (const auto& w : k.words) {
                if (v == w) return "";
                all += (all.empty() ? "" : ", ") + (w.empty() ? std::string("empty") : w);
            }
            return all;
        }
    }
    return takes;
}

std::vector<std::string> SplitList(const std::string& v) {
    std::vector<std::string> out;
    std::string item;
    // The added comma closes the last item, which would otherwise be left in `item` and lost. " a
    // b, ,c" gives "a b" and "c": outer spaces go, inner ones stay, and an item of nothing but
    // spaces is dropped.
    for (char c : v + ",") {
        if (c == ',') {
            const auto b = item.find_first_not_of(' ');
            const auto e = item.find_last_not_of(' ');
            if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

}  // namespace

std::string DemoAdSettings::Check(const std::string& key, const std::string& value) {
    for (const Key& k : AllKeys()) {
        if (key == k.name) {
            const std::string takes = CheckValue(k, value);
            return takes.empty() ? "" : "bad value \"" + value + "\" (it takes " + takes + ")";
        }
    }
    return "no such setting";
}

std::vector<std::string> DemoAdSettings::Keys() {
    std::vector<std::string> out;
    for (const Key& k : AllKeys()) {
        std::string takes = Takes(k);
        if (k.kind == Kind::Words) {
            takes.clear();
            for (const auto& w : k.words) {
                takes += (takes.empty() ? "" : ", ") + (w.empty() ? std::string("empty") : w);
            }
        }
        out.push_back(std::string(k.name) + ": " + takes);
    }
    return out;
}

DemoAdSettings DemoAdSettings::From(const Settings& settings) {
    DemoAdSettings s;
    // An absent key leaves the member's default. A present one is checked before `apply` runs:
    // banner_fill = 2 throws `setting ads.banner_fill: bad value "2" (it takes a number from 0 to
    // 1)`.
    auto get = [&](const char* key, auto apply) {
        const auto value = settings.Get("ads", key);
        if (!value) return;
        const std::string why = Check(key, *value);
        if (!why.empty()) throw std::runtime_error(std::string("setting ads.") + key + ": " + why);
        apply(*value);
    };
    // Number is dereferenced without a test because Check has already accepted the same text. The
    // setter holds a reference into `s`, which is fine as `get` uses it at once.
    auto number = [](double& target) {
        return [&target](const std::string& v) { target = *Number(v); };
    };
    auto text = [](std::string& target) { return [&target](const std::string& v) { target = v; }; };
    auto flag = [](bool& target) {
        return [&target](const std::string& v) { target = v == "true"; };
    };
    auto list = [](std::vector<std::string>& target) {
        return [&target](const std::string& v) { target = SplitList(v); };
    };
    get("banner_fill", number(s.bannerFill));
    get("interstitial_fill", number(s.interstitialFill));
    get("rewarded_fill", number(s.rewardedFill));
    get("second_interstitial_fill", number(s.secondInterstitialFill));
    get("second_rewarded_fill", number(s.secondRewardedFill));
    get("latency", number(s.latency));
    get("show_failure", number(s.showFailure));
    get("second_init_failure", flag(s.secondInitFailure));
    get("consent_geography", text(s.consentGeography));
    get("consent_status", text(s.consentStatus));
    get("video_seconds", number(s.videoSeconds));
    get("interstitial_seconds", number(s.interstitialSeconds));
    get("banner_unit_id", text(s.bannerUnitId));
    get("interstitial_unit_id", text(s.interstitialUnitId));
    get("rewarded_unit_id", text(s.rewardedUnitId));
    get("second_game_id_android", text(s.secondGameIdAndroid));
    get("second_game_id_ios", text(s.secondGameIdIos));
    get("second_test_mode", flag(s.secondTestMode));
    get("consent_test_devices", list(s.consentTestDevices));
    get("test_devices", list(s.testDevices));
    get("house_ad_url", text(s.houseAdUrl));
    // An id given as empty text has already failed in Check, so this catches the ids whose key was
    // absent and whose member still has its empty default.
    for (const auto& [key, value] : {std::pair{"banner_unit_id", &s.bannerUnitId},
                                     std::pair{"interstitial_unit_id", &s.interstitialUnitId},
                                     std::pair{"rewarded_unit_id", &s.rewardedUnitId},
                                     std::pair{"second_game_id_android", &s.secondGameIdAndroid},
                                     std::pair{"second_game_id_ios", &s.secondGameIdIos}}) {
        if (value->empty()) {
            throw std::runtime_error(std::string("setting ads.") + key +
                                     ": missing (a build setting: the ad network's id)");
        }
    }
    return s;
}

}  // namespace vornel
