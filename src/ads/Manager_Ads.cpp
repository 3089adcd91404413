/*
 * Forwards ad calls to whichever adapters are set; with a missing one the call does nothing or
 * answers false. While enabled it also listens to MyADManager, noting the location at each ad
 * request and counting each video's end before passing it on. A subscription id of 0 means not
 * subscribed, and connecting and disconnecting both depend on that.
 */
#include "ads/Manager_Ads.h"

#include "ads/Admob_Universal.h"
#include "ads/AdsTimeCounter.h"
#include "ads/Fyber_Qor.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Scene.h"
#include "publisher/MyADManager.h"

void Manager_Ads::describe(engine::ComponentType<Manager_Ads>& type) {
    type.field("Admob", &Manager_Ads::Admob)
        .field("Fyber", &Manager_Ads::Fyber)
        .field("AdsTime", &Manager_Ads::AdsTime)
        .field("disabledAds", &Manager_Ads::disabledAds)
        .field("gameIsPaused", &Manager_Ads::gameIsPaused)
        .field("gameOnMenu", &Manager_Ads::gameOnMenu);
}

void Manager_Ads::RequestBanner() {
    if (Admob_Universal* admob = Admob.get()) admob->RequestBanner();
}

void Manager_Ads::DisableAllAds() {
    // Set before the adapters are shut down, so a request made by an ad event during the shutdown
    // would be refused.
    disabledAds = true;
    if (Admob_Universal* admob = Admob.get()) admob->DisableAds();
    if (Fyber_Qor* fyber = Fyber.get()) fyber->DisableAds();
}

bool Manager_Ads::videoIsReady() const {
    const Fyber_Qor* fyber = Fyber.get();
    return fyber && fyber->IsVideoAdAvailable();
}

bool Manager_Ads::IsVideoRewardAvailable() const {
    const Fyber_Qor* fyber = Fyber.get();
    return fyber && fyber->IsVideoRewardAvailable();
}

AdLocation Manager_Ads::currentLocation() const {
    // Pause is tested first: a paused game in the scene with build index 1 gives pause, not menu.
    if (gameIsPaused) return AdLocation::pause;
    if (gameOnMenu || engine().scenes().activeScene().buildIndex() == 1) return AdLocation::menu;
    return AdLocation::game;
}

void Manager_Ads::onEnable() {
    MyADManager* publisher = MyADManager::Instance();
    // Enabling again while still subscribed must not add a second handler, or each video would
    // count twice.
    if (requestedSubscription_ == 0) {
        requestedSubscription_ =
            publisher->OnAdRequested.subscribe([this](MyADManager::MyAdType) { lastAdLocation_ = currentLocation(); });
    }
    if (videoSubscription_ == 0) {
        videoSubscription_ = publisher->OnVideoEnded.subscribe([this](bool success) {
            ++(success ? videosRewarded_ : videosFailed_);
            VideoRewardCompleted(success);
        });
    }
}

void Manager_Ads::onDisable() { disconnect(); }

void Manager_Ads::onDestroy() {
    Singleton<Manager_Ads>::onDestroy();
    disconnect();
}

void Manager_Ads::disconnect() {
    // Both onDisable and onDestroy come here; whichever runs second finds two zeros and leaves the
    // publisher alone.
    if (requestedSubscription_ == 0 && videoSubscription_ == 0) return;
    MyADManager* publisher = MyADManager::Instance();
    publisher->OnAdRequested.unsubscribe(requestedSubscription_);
    publisher->OnVideoEnded.unsubscribe(videoSubscription_);
    requestedSubscription_ = videoSubscription_ = 0;
}
