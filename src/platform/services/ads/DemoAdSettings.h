#pragma once

// The [ads] settings: the build's ad ids, and how the desktop's demo network
// behaves (fill, latency, failures, consent, video length). Every key is
// optional; the defaults give a working, filled demo.
//
//   banner_fill interstitial_fill rewarded_fill                 0..1, primary network
//   second_interstitial_fill second_rewarded_fill               0..1, second network
//   latency            seconds before a load, initialisation or form answers (>= 0)
//   show_failure       chance that a show fails (0..1)
//   second_init_failure  true: the second network never starts
//   consent_geography  request (as the game asks), eea, not_eea
//   consent_status     a tester's preset: required, obtained, not_required; empty: as stored
//   video_seconds      length of a rewarded video (> 0); interstitial_seconds likewise
//   banner_unit_id interstitial_unit_id rewarded_unit_id        required, not empty
//   second_game_id_android second_game_id_ios                   required, not empty
//     (build settings: the settings file and the built-in defaults give them)
//   second_test_mode   true | false
//   consent_test_devices test_devices                           comma-separated ids
//   house_ad_url       where "Learn More" and a banner click go

#include <string>
#include <vector>

namespace vornel {

class Settings;

struct DemoAdSettings {
    double bannerFill = 1.0;
    double interstitialFill = 1.0;
    double rewardedFill = 1.0;
    double secondInterstitialFill = 1.0;
    double secondRewardedFill = 1.0;
    double latency = 0.5;
    double showFailure = 0.0;
    bool secondInitFailure = false;
    std::string consentGeography = "request";
    std::string consentStatus;
    double videoSeconds = 15.0;
    double interstitialSeconds = 5.0;
    std::string bannerUnitId;
    std::string interstitialUnitId;
    std::string rewardedUnitId;
    std::string secondGameIdAndroid;
    std::string secondGameIdIos;
    bool secondTestMode = true;
    std::vector<std::string> consentTestDevices;
    std::vector<std::string> testDevices;
    std::string houseAdUrl = "market://search?q=pub:Dorvik";

    // Throws std::runtime_error naming the key ("ads.banner_fill: ...") for a
    // value out of its range, not a number, or an id that is empty or missing.
    static DemoAdSettings From(const Settings& settings);
    // Why `value` is no good for `key`, or empty when it is (for --set).
    static std::string Check(const std::string& key, const std::string& value);
    // Every key, as "key: what it takes".
    static std::vector<std::string> Keys();
};

}  // namespace vornel
