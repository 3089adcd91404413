#pragma once
// The interstitial and banner adapter: one interstitial and one banner of the running variant's
// ad units (set in the scene), over the platform's ad networks. Nothing in the game initialises
// it: until a caller runs Init it makes no ad objects and every show does nothing. Once
// Manager_Ads switches ads off, Init, both requests and ShowBanner are refused.
//
// An interstitial shown while the pause screen exists hides its pause panel (the ad covers it);
// two real seconds later the panel comes back if the game is still paused, so time scale 0 does
// not keep it away.

#include <memory>
#include <string>

#include "ads/AdLocation.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"
#include "platform/services/ads/AdNetworks.h"

class Admob_Universal : public engine::Component {
public:
    static void describe(engine::ComponentType<Admob_Universal>& type);  ///< the ad-unit ids and debug

    bool intersitialLoaded = false;      ///< an interstitial finished loading and was not shown since
    std::string ADMOB_BANNER_ID;         ///< banner ad unit of the running variant; set in the scene
    std::string ADMOB_INTERSTITIAL_ID;   ///< interstitial ad unit of the running variant; set in the scene
    AdLocation adlocation = AdLocation::none;  ///< where the last interstitial opened: pause or game
    bool debug = true;
    bool initialized = false;            ///< Init completed
    std::shared_ptr<services::InterstitialAd> interstitial;
    std::shared_ptr<services::BannerView> bannerView;
    bool admobFromPauseFlag = false;     ///< the pause panel was hidden for an interstitial
    bool handleOnAdBannerFailedToLoadFlag = false;
    bool handeOnAdInterstitialClosedFlag = false;

    /// Makes the interstitial and the bottom banner, requests both and listens to their events;
    /// refused ("Ads Disabled -> Cancel init admob") while ads are off. A second Init does nothing.
    void Init();
    void RequestInterstitial();
    void RequestBanner();
    /// The interstitial exists and has loaded.
    bool IsAdmobAdLoaded() const;
    /// Shows the loaded interstitial ("AdmobInterstitial not loaded" when there is none).
    void ShowIntersitialAd();
    void ShowBanner();
    void HideBanner();
    /// Destroys the banner and the interstitial.
    void DisableAds();

    // The SDK's events.
    void HandleOnAdBannerFailedToLoad(const services::AdEventArgs& args);
    void HandleOnAdInterstitialFailedToLoad(const services::AdEventArgs& args);
    void HandleOnAdInterstitialLoaded(const services::AdEventArgs& args);
    void HandleOnAdInterstitialShow(const services::AdEventArgs& args);
    void HandeOnAdInterstitialClosed(const services::AdEventArgs& args);

    /// Requests made so far (refused ones not counted), and interstitials shown.
    int interstitialRequests() const { return interstitialRequests_; }
    int bannerRequests() const { return bannerRequests_; }
    int interstitialShows() const { return interstitialShows_; }

    void onDestroy() override;

private:
    engine::FrameTask SecurityPnPauseEnabled();
    static bool adsDisabled();

    int interstitialRequests_ = 0;
    int bannerRequests_ = 0;
    int interstitialShows_ = 0;
};
