/*
 * Hooks the component into the video side of the ad networks: creation sets the error and
 * identifier callbacks and starts the task that sends both requests later. The callbacks hold an
 * engine::Ref instead of `this`, since either may fire after the component is gone. Each request
 * passes refused() first, and a reward result goes on to Manager_Ads.
 */
#include "ads/Fyber_Qor.h"

#include "ads/Manager_Ads.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/AdvertisingId.h"

void Fyber_Qor::describe(engine::ComponentType<Fyber_Qor>& type) {
    type.field("appId", &Fyber_Qor::appId).field("securityToken", &Fyber_Qor::securityToken);
}

void Fyber_Qor::onCreate() {
    if (services::AdNetworks* networks = services::AdNetworks::of(engine())) {
        networks->video().setNativeErrorHandler([self = engine::Ref<Fyber_Qor>(this)](const std::string& text) {
            if (Fyber_Qor* fyber = self.get()) fyber->OnNativeExceptionReceivedFromSDK(text);
        });
        // Lets onDestroy clear the handler only if this component set one.
        registeredForErrors_ = true;
    }
    if (auto* ids = engine().service<services::AdvertisingIdService>()) {
        // The answer may come after this component is gone; the tracking flag and errors are ignored.
        ids->request([self = engine::Ref<Fyber_Qor>(this)](const services::AdvertisingIdAnswer& answer) {
            Fyber_Qor* fyber = self.get();
            if (fyber && !answer.advertisingId.empty()) fyber->userId = answer.advertisingId;
        });
    }
    startTask(RequestAfterStart());
}

void Fyber_Qor::onDestroy() {
    if (!registeredForErrors_) return;
    if (services::AdNetworks* networks = services::AdNetworks::of(engine())) networks->video().setNativeErrorHandler({});
    registeredForErrors_ = false;
}

engine::FrameTask Fyber_Qor::RequestAfterStart() {
    co_await engine::waitSeconds(10.0);
    // The switches are read now, not when the task started, so ads turned off during the wait mean
    // neither request is sent.
    InterstitialRequest();
    RewardedVideoRequest();
}

bool Fyber_Qor::refused() const {
    const Manager_Ads* ads = Manager_Ads::instance();
    // Either switch is enough: the own flag works without a Manager_Ads, and the manager's flag
    // works without DisableAds having run here.
    return disableAds || (ads && ads->disabledAds);
}

void Fyber_Qor::InterstitialRequest() {
    services::AdNetworks* networks = services::AdNetworks::of(engine());
    if (refused() || !networks) return;
    networks->video().requestInterstitial();
    ++interstitialRequests_;
}

void Fyber_Qor::RewardedVideoRequest() {
    services::AdNetworks* networks = services::AdNetworks::of(engine());
    if (refused() || !networks) return;
    networks->video().requestRewardedVideo();
    ++rewardedVideoRequests_;
}

void Fyber_Qor::OnRequestFail(const RequestError& error) { engine::logInfo("OnRequestError: " + error.description); }

void Fyber_Qor::OnNativeExceptionReceivedFromSDK(const std::string& text) { engine::logError("Fyber Native Exception: " + text); }

void Fyber_Qor::DisableAds() {
    // Nothing in this class sets it back, so later requests stay refused.
    disableAds = true;
    interstitialAd.reset();
}

void Fyber_Qor::OnVideoRewardComplete(bool success) {
    // Without a Manager_Ads the result is dropped.
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->VideoRewardCompleted(success);
}
