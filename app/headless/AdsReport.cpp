#include "headless/AdsReport.h"

#include "ads/AdsTimeCounter.h"
#include "ads/Manager_Ads.h"
#include "platform/engine/EnumNames.h"

void addAdsReport(Report& report, engine::Engine& engine) {
    report.addSection("ads", [&engine]() -> nlohmann::json {
        const auto found = engine.findComponents<Manager_Ads>();
        Manager_Ads* ads = found.empty() ? nullptr : found.front();
        if (!ads) return {{"present", false}};
        nlohmann::json clock = {{"present", false}};
        if (const AdsTimeCounter* counter = ads->AdsTime.get()) {
            clock = {{"present", true},
                     {"started", counter->started},
                     {"timeBetweenAds", counter->timeBetweenAds},
                     {"notice", static_cast<bool>(counter->timeBetweenAdsBannerInstance)}};
        }
        return {{"present", true},
                {"disabledAds", ads->disabledAds},
                {"gameIsPaused", ads->gameIsPaused},
                {"gameOnMenu", ads->gameOnMenu},
                {"lastAdLocation", engine::enumName(ads->lastAdLocation())},
                {"videosRewarded", ads->videosRewarded()},
                {"videosFailed", ads->videosFailed()},
                {"timeCounter", clock}};
    });
}
