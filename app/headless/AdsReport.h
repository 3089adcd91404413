#pragma once
// The ads' part of the headless report, and the script commands that drive the ad adapters
// (nothing in the game does: the adapters stay uninitialised unless a caller runs Init).
//
//   ads init                 Admob_Universal.Init: makes and requests the interstitial and the banner
//   ads interstitial         Admob_Universal.ShowIntersitialAd
//   ads request-interstitial Admob_Universal.RequestInterstitial
//   ads banner show|hide|request   ShowBanner, HideBanner, Manager_Ads.RequestBanner
//   ads close                the player closes the interstitial on screen (fails when none is up)
//   ads disable              Manager_Ads.DisableAllAds
//   ads video-reward true|false    Fyber_Qor.OnVideoRewardComplete (the video network's reward callback)
//   ads native-error TEXT    the video SDK reports a native error

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds `ads`: `{"present", "disabledAds", "gameIsPaused", "gameOnMenu", "lastAdLocation",
/// "videosRewarded", "videosFailed", "timeCounter": {"present", "started", "timeBetweenAds",
/// "notice"}, "admob": {...}, "fyber": {...}, "networks": {...}}`; "present" false (and nothing
/// else) without the facade. docs/headless.md lists the adapters' and networks' fields.
void addAdsReport(Report& report, engine::Engine& engine);

/// Adds `ads`.
void registerAdsCommands(ScriptCommands& commands);
