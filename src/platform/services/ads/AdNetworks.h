#pragma once
// The ad networks the game's ad adapters wrap, as a small interface of our own:
//   - an interstitial network and a banner network in the shape of the common mobile ad SDKs: an
//     ad object made for an ad-unit id, loaded with a request, answering later (on the main
//     thread) that it loaded or failed to load, opened and closed;
//   - a video network (video interstitials and rewarded videos) whose requests do nothing in this
//     build: it only hands the SDK's native errors to whoever registered for them.
// The one implementation is SimulatedAdNetworks (offline, outcomes from a content file or
// `--ads`); a phone build would put its SDKs behind the same interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/CallbackList.h"
#include "platform/engine/Result.h"

namespace engine {
class Engine;
}

namespace services {

/// How a network answers a load: an ad (fill), no ad to serve (nofill), or a failed request (fail).
enum class AdFill : std::uint8_t { Fill, NoFill, Fail };

/// "fill", "nofill", "fail".
std::string_view adFillName(AdFill fill);
/// Reads one of those words; the error lists them.
engine::Result<AdFill> parseAdFill(std::string_view text);

/// The request an ad is loaded with: the SDK's default one (no keywords, no targeting).
struct AdRequest {
    std::vector<std::string> keywords;
    /// The request in text form, for the log: "AdRequest{keywords=[]}".
    std::string toString() const;
};

/// The SDKs' error codes of a failed load.
enum class AdErrorCode : std::uint8_t { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3 };

/// What an ad event carries.
struct AdEventArgs {
    std::string adUnitId;
    bool failed = false;
    int errorCode = 0;       ///< of a failed load (AdErrorCode)
    std::string message;     ///< of a failed load
    /// The text form the adapters log: "adUnitId=ID" or "adUnitId=ID, code=3, message=No fill".
    std::string toString() const;
};

enum class AdPosition : std::uint8_t { Bottom, Top };

/// One full-screen interstitial ad of an ad unit. Loaded once, shown once: after it closes it
/// must be loaded again before it can be shown again.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual const std::string& adUnitId() const = 0;
    /// Starts a load; OnAdLoaded or OnAdFailedToLoad answers it later. A load while one is
    /// pending replaces it (one answer).
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    /// Shows the loaded ad over the game (OnAdOpening, then OnAdClosed once the player closes it);
    /// nothing when it is not loaded.
    virtual void show() = 0;
    /// Removes the ad (from the screen too); no event is raised for it afterwards.
    virtual void destroy() = 0;

    engine::CallbackList<const AdEventArgs&> OnAdLoaded;
    engine::CallbackList<const AdEventArgs&> OnAdFailedToLoad;
    engine::CallbackList<const AdEventArgs&> OnAdOpening;
    engine::CallbackList<const AdEventArgs&> OnAdClosed;
};

/// One banner of an ad unit, the smart size (the screen's width, a height that follows the
/// screen's height), at the top or bottom edge. Shown as soon as it loads unless hidden.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual const std::string& adUnitId() const = 0;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;

    engine::CallbackList<const AdEventArgs&> OnAdLoaded;
    engine::CallbackList<const AdEventArgs&> OnAdFailedToLoad;
};

/// A video network's ad (video interstitial or rewarded video). None is ever made in this build.
struct VideoAd {
    enum class Format : std::uint8_t { Interstitial, RewardedVideo };
    Format format = Format::Interstitial;
    std::string placementId;
};

/// The video network: its requests and shows do nothing here; native SDK errors go to the handler.
class VideoAdNetwork {
public:
    using NativeErrorHandler = std::function<void(const std::string&)>;
    virtual ~VideoAdNetwork() = default;
    /// Replaces the handler of the SDK's native errors (an empty one removes it).
    virtual void setNativeErrorHandler(NativeErrorHandler handler) = 0;
    virtual void requestInterstitial() = 0;
    virtual void requestRewardedVideo() = 0;
};

/// The service the adapters use; provided to the engine as `AdNetworks`.
class AdNetworks {
public:
    virtual ~AdNetworks() = default;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId) = 0;
    virtual std::shared_ptr<BannerView> createBanner(std::string adUnitId, AdPosition position) = 0;
    virtual VideoAdNetwork& video() = 0;

    /// The engine's ad networks, or null when none were provided.
    static AdNetworks* of(const engine::Engine& engine);
};

}  // namespace services
