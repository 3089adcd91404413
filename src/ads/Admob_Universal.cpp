/*
 * Keeps one interstitial and one banner supplied through the platform's ad networks. Init makes
 * both ads, requests them and hooks the handlers; after that the interstitial runs in a loop, as
 * closing it or failing to load leads to the next request. The Manager_Ads switch is read afresh
 * at each request, so turning ads off ends that loop. With no failed loads, Init followed by one
 * show and close leaves interstitialRequests at 2, bannerRequests at 1 and interstitialShows at 1.
 */
#include "ads/Admob_Universal.h"

#include "ads/Manager_Ads.h"
#include "core/CoroutineUtil.h"
#include "menus/GUI_GameMenu.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

void Admob_Universal::describe(engine::ComponentType<Admob_Universal>& type) {
    type.field("ADMOB_BANNER_ID", &Admob_Universal::ADMOB_BANNER_ID)
        .field("ADMOB_INTERSTITIAL_ID", &Admob_Universal::ADMOB_INTERSTITIAL_ID)
        .field("debug", &Admob_Universal::debug);
}

bool Admob_Universal::adsDisabled() {
    const Manager_Ads* ads = Manager_Ads::instance();
    // Without a Manager_Ads instance ads count as allowed.
    return ads && ads->disabledAds;
}

void Admob_Universal::Init() {
    if (adsDisabled()) {
        engine::logInfo("Ads Disabled -> Cancel init admob");
        return;
    }
    // Two inits would leave two sets of ads answering the same handlers.
    if (initialized) return;
    services::AdNetworks* networks = services::AdNetworks::of(engine());
    if (!networks) {
        engine::logError("Red de anuncios no encontrada: AdMob sin inicializar", &entity());
        // Leaves `initialized` false, so a later Init can try again once the networks exist.
        return;
    }
    interstitial = networks->createInterstitial(ADMOB_INTERSTITIAL_ID);
    bannerView = networks->createBanner(ADMOB_BANNER_ID, services::AdPosition::Bottom);
    engine::logInfo("InitAdmob");
    RequestInterstitial();
    RequestBanner();
    initialized = true;
    // The ads live no longer than this component (onDestroy destroys them), so `this` stays valid
    // in their handlers.
    bannerView->OnAdFailedToLoad.add([this](const services::AdEventArgs& a) { HandleOnAdBannerFailedToLoad(a); });
    interstitial->OnAdFailedToLoad.add([this](const services::AdEventArgs& a) { HandleOnAdInterstitialFailedToLoad(a); });
    interstitial->OnAdLoaded.add([this](const services::AdEventArgs& a) { HandleOnAdInterstitialLoaded(a); });
    interstitial->OnAdOpening.add([this](const services::AdEventArgs& a) { HandleOnAdInterstitialShow(a); });
    interstitial->OnAdClosed.add([this](const services::AdEventArgs& a) { HandeOnAdInterstitialClosed(a); });
}

void Admob_Universal::RequestInterstitial() {
    // The failure and close handlers come through here too, possibly after ads were switched off
    // or the interstitial was dropped, so both conditions are tested on every request.
    if (adsDisabled() || !interstitial) return;
    const services::AdRequest request;
    interstitial->loadAd(request);
    ++interstitialRequests_;
    engine::logInfo("Requesting AdmobInterstitial " + request.toString());
}

void Admob_Universal::RequestBanner() {
    if (adsDisabled() || !bannerView) return;
    const services::AdRequest request;
    bannerView->loadAd(request);
    ++bannerRequests_;
    engine::logInfo("Requesting AdmobBanner " + request.toString());
}

// False before Init and after DisableAds, when the pointer is empty; ShowIntersitialAd relies on
// this and calls show() without a null check of its own.
bool Admob_Universal::IsAdmobAdLoaded() const { return interstitial && interstitial->isLoaded(); }

void Admob_Universal::ShowIntersitialAd() {
    if (!IsAdmobAdLoaded()) {
        engine::logInfo("AdmobInterstitial not loaded");
        return;
    }
    Manager_GameMenu* menu = Manager_GameMenu::instance();
    if (menu && menu->guiGameMenu) {
        // Tells SecurityPnPauseEnabled that the panel was hidden for an ad; without it the task
        // would leave the panel hidden.
        admobFromPauseFlag = true;
        if (ui::Panel* panel = menu->guiGameMenu->pnPause.get()) panel->entity().setActive(false);
        startTask(SecurityPnPauseEnabled());
    }
    engine::logInfo("AdmobInterstitial show");
    interstitial->show();
    ++interstitialShows_;
    // Only a record, set again by HandleOnAdInterstitialLoaded; whether a show is possible is
    // decided by the ad's own isLoaded().
    intersitialLoaded = false;
}

engine::FrameTask Admob_Universal::SecurityPnPauseEnabled() {
    co_await CoroutineUtil::WaitForUnscaledSeconds(2.0f);
    Manager_GameMenu* menu = Manager_GameMenu::instance();
    // If the player resumed during the wait, the panel stays hidden, since it would otherwise
    // appear over a running game.
    if (!menu || !menu->gameIsPaused || !admobFromPauseFlag) co_return;
    // The screen of now: the scene may have been reloaded meanwhile.
    if (GUI_GameMenu* screen = menu->guiGameMenu.get()) {
        if (ui::Panel* panel = screen->pnPause.get()) panel->entity().setActive(true);
    }
    admobFromPauseFlag = false;
}

void Admob_Universal::ShowBanner() {
    if (adsDisabled() || !bannerView) return;
    bannerView->show();
}

void Admob_Universal::HideBanner() {
    // Not refused while ads are off, unlike ShowBanner, so a banner still on screen can be taken
    // away.
    if (bannerView) bannerView->hide();
}

void Admob_Universal::DisableAds() {
    // The pointers are shared, so dropping them alone need not end the ads: destroy comes first,
    // then the release. A second call finds both empty and does nothing, which matters because
    // onDestroy may follow an earlier switch-off.
    if (bannerView) bannerView->destroy();
    if (interstitial) interstitial->destroy();
    bannerView.reset();
    interstitial.reset();
}

void Admob_Universal::onDestroy() { DisableAds(); }

void Admob_Universal::HandleOnAdBannerFailedToLoad(const services::AdEventArgs& args) {
    engine::logWarning("ADS_Admob_Ad_Banner_Failed_To_Load: " + args.toString());
    // A failed banner is not requested again here, unlike the interstitial; the flag is raised and
    // nothing in this class lowers it.
    handleOnAdBannerFailedToLoadFlag = true;
}

void Admob_Universal::HandleOnAdInterstitialFailedToLoad(const services::AdEventArgs& args) {
    engine::logWarning("ADS_Admob_Ad_Interstitial_Failed_To_Load: " + args.toString());
    RequestInterstitial();
}

void Admob_Universal::HandleOnAdInterstitialLoaded(const services::AdEventArgs& args) {
    engine::logInfo("ADS_Admob_Ad_Interstitial_Loaded: " + args.toString());
    intersitialLoaded = true;
}

void Admob_Universal::HandleOnAdInterstitialShow(const services::AdEventArgs& args) {
    engine::logInfo("ADS_Admob_Ad_Interstitial_Shown: " + args.toString());
    // The facade's flag is set by callers only; the pause menu's own flag tells it as well, so an
    // ad over the pause menu is recorded as such even where nobody sets the facade's.
    const Manager_Ads* ads = Manager_Ads::instance();
    const Manager_GameMenu* menu = Manager_GameMenu::instance();
    const bool paused = (ads && ads->gameIsPaused) || (menu && menu->gameIsPaused);
    // An ad opened on the main menu while nothing is paused is recorded as game.
    adlocation = paused ? AdLocation::pause : AdLocation::game;
}

void Admob_Universal::HandeOnAdInterstitialClosed(const services::AdEventArgs& args) {
    engine::logInfo("ADS_Admob_Ad_Interstitial_Closed: " + args.toString());
    handeOnAdInterstitialClosedFlag = true;
    // A shown interstitial is spent, so the next one is loaded now to be ready for the next show.
    RequestInterstitial();
}
