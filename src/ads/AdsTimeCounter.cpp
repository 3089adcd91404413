#include "ads/AdsTimeCounter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ads/Manager_Ads.h"
#include "core/CoroutineUtil.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"

void AdsTimeCounter::describe(engine::ComponentType<AdsTimeCounter>& type) {
    type.field("timeBetweenAds", &AdsTimeCounter::timeBetweenAds)
        .field("TimeBetweenAdsBanner", &AdsTimeCounter::TimeBetweenAdsBanner)
        .field("secondsCountDownLabel", &AdsTimeCounter::secondsCountDownLabel)
        .field("noticeSeconds", &AdsTimeCounter::noticeSeconds);
}

void AdsTimeCounter::Init(float timeToWait) {
    timeBetweenAds = timeToWait;
    // The shortest text that reads back as the value: "10", "2.5".
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, timeToWait);
    engine::logInfo("TimeToWait: " + std::string(text, written.ptr));
}

void AdsTimeCounter::StartAdsClock() {
    if (started) return;
    started = true;
    waitTask_ = startTask(DoWaitUntilNextAd());
}

void AdsTimeCounter::StopAdsClock() {
    stopTask(waitTask_);
    stopTask(countDownTask_);
    removeNotice();
    started = false;
}

void AdsTimeCounter::onDestroy() { removeNotice(); }

void AdsTimeCounter::TriggerCountDown() { countDownTask_ = startTask(CountDown()); }

engine::FrameTask AdsTimeCounter::DoWaitUntilNextAd() {
    engine::logInfo("DoWaitUntilNextAd");
    co_await CoroutineUtil::WaitForUnscaledSeconds(timeBetweenAds);
    TriggerCountDown();
}

namespace {

/// The notice is not shown over the pause menu or the main menu, nor once ads are off.
bool noticeAllowed() {
    const Manager_Ads* ads = Manager_Ads::instance();
    return ads && !ads->disabledAds && !ads->gameIsPaused && !ads->gameOnMenu;
}

}  // namespace

engine::FrameTask AdsTimeCounter::CountDown() {
    const Manager_Ads* ads = Manager_Ads::instance();
    if (ads && ads->disabledAds) co_return;
    if (noticeAllowed() && !TimeBetweenAdsBanner.empty()) {
        auto made = engine().instantiate(TimeBetweenAdsBanner);
        if (made) {
            timeBetweenAdsBannerInstance = *made;
            (*made)->setActive(true);
        } else {
            engine::logError("AdsTimeCounter: " + made.error().message, &entity());
        }
    }
    // The notice stays up for its seconds while the game runs, then goes; pausing or going to the
    // menu takes it away at once. A notice left from an earlier step goes too.
    const double shown = std::clamp(static_cast<double>(noticeSeconds), 0.0, 60.0);
    const double end = engine().time().unscaledTime + shown;
    while (timeBetweenAdsBannerInstance && noticeAllowed()) {
        const double left = end - engine().time().unscaledTime;
        if (left <= 0.0) break;
        if (ui::Label* label = secondsCountDownLabel.get()) label->setText(std::to_string(static_cast<int>(std::ceil(left))));
        co_await engine::nextFrame();
    }
    removeNotice();
}

void AdsTimeCounter::removeNotice() {
    if (engine::Entity* notice = timeBetweenAdsBannerInstance.get()) engine().destroy(notice);
    timeBetweenAdsBannerInstance = nullptr;
}
