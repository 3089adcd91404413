#pragma once
// The video adapter (video interstitials and rewarded videos). The video network is not
// integrated in this build: its requests, shows and availability callbacks do nothing, so no
// video ad ever exists and both availability queries answer false. What acts: the native SDK
// errors are logged, the device's advertising identifier is kept in `userId`, the global
// switch-off, and the reward relay to Manager_Ads.
//
// When created it registers for the SDK's native errors, asks the platform for the advertising
// identifier and schedules one interstitial and one rewarded-video request 10 seconds (of game
// time) later.

#include <memory>
#include <string>

#include "ads/AdLocation.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"
#include "platform/services/ads/AdNetworks.h"

class Fyber_Qor : public engine::Component {
public:
    static void describe(engine::ComponentType<Fyber_Qor>& type);  ///< appId and securityToken

    /// The SDK's request object: nothing in this build fills it.
    struct Request {};
    /// A request's failure, as the SDK reports it.
    struct RequestError {
        std::string description;
    };
    /// How a shown video ended.
    enum class AdResult { Completed, Aborted, Error };

    bool initialize = false;
    AdLocation adlocation = AdLocation::none;
    std::string userId;         ///< the device's advertising identifier once known
    std::string appId;          ///< the variant's network credentials; set in the scene, read by nothing here
    std::string securityToken;
    std::shared_ptr<services::VideoAd> interstitialAd;    ///< never made in this build
    std::shared_ptr<services::VideoAd> rewardedVideoAd;   ///< never made in this build
    std::shared_ptr<Request> interstitialRequest;
    bool disableAds = false;

    // The network integration: these do nothing.
    void Intialize_Fyber() {}
    void EventsSubscriptionsForAdVideos() {}
    void ShowAdVideo() {}
    void ShowRewardVideo() {}
    void OnAdAvailable(const services::VideoAd& /*ad*/) {}
    void OnAdNotAvailable(services::VideoAd::Format /*format*/) {}
    void OnAdStarted(const services::VideoAd& /*ad*/) {}
    void OnAdFinished(AdResult /*result*/) {}
    /// Hands the request to the video network, which does nothing with it; refused once ads are off.
    void InterstitialRequest();
    void RewardedVideoRequest();

    /// Logs "OnRequestError: " and the error's description.
    void OnRequestFail(const RequestError& error);
    /// Logs the error "Fyber Native Exception: " and the text.
    void OnNativeExceptionReceivedFromSDK(const std::string& text);
    /// Marks ads off and drops the video interstitial.
    void DisableAds();
    /// Relays a rewarded video's end to Manager_Ads::VideoRewardCompleted.
    void OnVideoRewardComplete(bool success);
    bool IsVideoRewardAvailable() const { return static_cast<bool>(rewardedVideoAd); }
    bool IsVideoAdAvailable() const { return static_cast<bool>(interstitialAd); }

    /// Requests handed to the video network so far.
    int interstitialRequests() const { return interstitialRequests_; }
    int rewardedVideoRequests() const { return rewardedVideoRequests_; }

    void onCreate() override;
    void onDestroy() override;

private:
    engine::FrameTask RequestAfterStart();
    bool refused() const;

    bool registeredForErrors_ = false;
    int interstitialRequests_ = 0;
    int rewardedVideoRequests_ = 0;
};
