#pragma once
// The ads facade: the one object game screens address about ads. It holds the ad-state flags,
// publishes the two ad events and carries the ad-timing companions (Config_Ads, Data_Ads).
//
// The scheduling layer is switched off: every operation that would decide when an ad is shown
// does nothing (each says so below). The ads the player sees are asked for through the publisher
// layer (MyADManager) at fixed points of the menus and the HUD. What the facade does act on:
//   - the global switch-off (disabledAds) and the banner request;
//   - the reward relay: every rewarded video the publisher layer runs ends here, raising
//     OnVideoRewardCompleted(success) — true once a video was watched to its end, false when it
//     was closed early or failed — in the place of a video network's reward callback;
//   - where the player was when an ad was last asked for (lastAdLocation), for the report.
// The network adapters (Admob for interstitials and banners, Fyber for video; set in the scene)
// answer the banner request, the switch-off and the availability queries; without them the
// request does nothing and the queries answer false.

#include "ads/AdLocation.h"
#include "ads/Config_Ads.h"
#include "ads/Data_Ads.h"
#include "core/Companion.h"
#include "core/Event.h"
#include "core/Singleton.h"
#include "platform/engine/FieldCodec.h"

class AdsTimeCounter;
class Admob_Universal;
class Fyber_Qor;

class Manager_Ads : public Singleton<Manager_Ads> {
public:
    static void describe(engine::ComponentType<Manager_Ads>& type);  ///< Admob, Fyber, AdsTime and the three flags

    engine::Ref<Admob_Universal> Admob;   ///< interstitial and banner adapter; set in the scene
    engine::Ref<Fyber_Qor> Fyber;         ///< video adapter; set in the scene
    engine::Ref<AdsTimeCounter> AdsTime;  ///< the ad clock; set in the scene
    bool disabledAds = false;             ///< all ads switched off; only ever goes from false to true
    bool gameIsPaused = false;            ///< the game is in its pause menu (set by callers)
    bool gameOnMenu = false;              ///< the game is in the main menu (set by callers)

    /// An ad has closed and the game resumes. Never raised in this build (its one source,
    /// LaunchAdEndedEvent, does nothing); screens subscribe all the same.
    Event<> OnAdEnded;
    /// A rewarded video ended; the argument tells whether the reward is earned.
    Event<bool> OnVideoRewardCompleted;

    /// The companions on this object, found at first use (again once destroyed); null when missing.
    Config_Ads* configuration() { return configuration_.get(*this); }
    Data_Ads* data() { return data_.get(*this); }

    /// Asks the Admob adapter for a banner (it refuses while ads are off or before its Init).
    void RequestBanner();
    /// Switches every ad off for the rest of the run: the flag, then both adapters drop their ads.
    void DisableAllAds();
    /// Whether the video adapter has a video interstitial loaded (never in this build).
    bool videoIsReady() const;
    /// Whether the video adapter has a rewarded video loaded (never in this build: the rewarded
    /// videos go through the publisher layer, which is always asked).
    bool IsVideoRewardAvailable() const;
    /// Raises OnVideoRewardCompleted(success) to every subscriber, in subscription order; with no
    /// subscriber nothing happens.
    void VideoRewardCompleted(bool success) { OnVideoRewardCompleted.raise(success); }
    /// Starts no video and returns false (the workshop then applies the paint at once).
    bool ShowVideoReward() { return false; }
    /// Returns false: there is no minimum time between ads on pause.
    bool CheckMinTimeBetweenAdsOnPause() { return false; }

    // The scheduling layer: these do nothing.
    void Init() {}
    void ShowAd() {}
    void CheckNextAd() {}
    void InitializeAdsOnGame() {}
    void ChangeToPauseBehaviour() {}
    void ResumePause() {}
    void ChangeToMenuBehaviour() {}
    void ResetAdsTime() {}
    void LaunchAdEndedEvent() {}
    void GetReadyToShowAd() {}
    void GetReadyToGoBackToGame() {}
    void InitAdsCounter() {}
    void ShowActionPhaseAd() {}
    void AdsEnded(AdLocation /*location*/) {}

    /// Where the player was when the publisher layer last asked for an ad; none before the first.
    AdLocation lastAdLocation() const { return lastAdLocation_; }
    /// Where the player is now: pause while gameIsPaused, menu while gameOnMenu or the menu scene
    /// (build index 1) is the active scene, game otherwise.
    AdLocation currentLocation() const;
    /// Rewarded videos relayed so far, watched and not.
    int videosRewarded() const { return videosRewarded_; }
    int videosFailed() const { return videosFailed_; }

    /// Connects the relay to the publisher layer's ad requests and video outcomes while enabled.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void disconnect();

    Companion<Config_Ads> configuration_;
    Companion<Data_Ads> data_;
    AdLocation lastAdLocation_ = AdLocation::none;
    int videosRewarded_ = 0;
    int videosFailed_ = 0;
    int requestedSubscription_ = 0;
    int videoSubscription_ = 0;
};
