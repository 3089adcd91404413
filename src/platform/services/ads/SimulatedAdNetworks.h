#pragma once
// The ad networks offline: every load answers after `loadSeconds` of real time (while the
// application is active) with the outcome set for its kind — an ad, no fill, or a network error.
// A loaded interstitial shown is a full-screen placeholder with a close button; a loaded banner
// not hidden is a strip at its screen edge. The front end draws both from screen() and closes
// the interstitial with closeInterstitial(); headless runs close it with the `ads close` script
// command. Every event is delivered from update(), on the main thread, never from inside the
// call that caused it, so a handler that loads again (a failed interstitial is re-requested at
// once) never recurses.
//
// Settings: content/ads/networks.json, every key optional:
//   {"interstitial": "fill", "banner": "fill", "loadSeconds": 1,
//    "texts": {"interstitial": "Advertisement", "banner": "Advertisement", "close": "Close"}}
// `--ads fill|nofill|fail` sets both outcomes over the file's.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/ads/AdNetworks.h"

namespace services {

struct SimulatedAdSettings {
    AdFill interstitial = AdFill::Fill;
    AdFill banner = AdFill::Fill;
    /// Real seconds from a load to its answer, 0.05…60: never zero, so a failure that is
    /// re-requested at once is paced by the network, as a real one is.
    double loadSeconds = 1.0;
    std::string interstitialTitle = "Advertisement";
    std::string bannerText = "Advertisement";
    std::string close = "Close";

    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr double kMinLoadSeconds = 0.05;
    static constexpr double kMaxLoadSeconds = 60.0;
    /// Reads a settings text; errors name the file and the key.
    static engine::Result<SimulatedAdSettings> parse(std::string_view text, std::string_view file);
    static engine::Result<SimulatedAdSettings> load(const std::filesystem::path& file);
};

/// What the simulated networks put on the screen.
struct AdScreen {
    bool banner = false;             ///< a banner strip is up
    AdPosition bannerPosition = AdPosition::Bottom;
    std::string bannerText;
    std::string bannerAdUnit;
    bool interstitial = false;       ///< a full-screen interstitial is up
    std::string interstitialTitle;
    std::string interstitialAdUnit;
    std::string close;               ///< the interstitial's close button
};

/// What was asked of the networks so far.
struct AdNetworkCounts {
    int interstitialsMade = 0;
    int bannersMade = 0;
    int interstitialLoads = 0;       ///< loads asked for
    int bannerLoads = 0;
    int interstitialsLoaded = 0;     ///< loads answered with an ad
    int interstitialLoadFailures = 0;
    int bannersLoaded = 0;
    int bannerLoadFailures = 0;
    int interstitialShows = 0;       ///< shown (opened)
    int interstitialCloses = 0;
    int videoInterstitialRequests = 0;
    int videoRewardedRequests = 0;
};

class SimulatedAdNetworks final : public AdNetworks {
public:
    explicit SimulatedAdNetworks(SimulatedAdSettings settings = {});
    ~SimulatedAdNetworks() override;

    std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId) override;
    std::shared_ptr<BannerView> createBanner(std::string adUnitId, AdPosition position) override;
    VideoAdNetwork& video() override;

    /// Advances the pending loads by `realDelta` seconds (only while `active`) and delivers the
    /// events that are due.
    void update(double realDelta, bool active = true);
    /// The player closes the interstitial on screen: false when none is up.
    bool closeInterstitial();
    AdScreen screen() const;
    const AdNetworkCounts& counts() const;
    const SimulatedAdSettings& settings() const;
    /// Sets the outcome of every later load of both kinds.
    void setFill(AdFill fill);
    /// The video SDK reports a native error (for tests and scripts): the handler hears `text`.
    void raiseNativeError(const std::string& text);

    /// Installs networks as the engine's AdNetworks (and SimulatedAdNetworks), updated at the end
    /// of every frame with the real time that passed.
    static SimulatedAdNetworks& install(engine::Engine& engine, std::shared_ptr<SimulatedAdNetworks> networks);
    static SimulatedAdNetworks* of(const engine::Engine& engine);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<VideoAdNetwork> video_;
};

}  // namespace services
