#pragma once
// The ad clock: once started it waits `timeBetweenAds` seconds of real time (a paused game does
// not stretch the wait), then shows the notice between ads for `noticeSeconds`, its label counting
// the seconds down, unless ads are off or the game is paused or on the menu. It does not re-arm:
// `started` stays set until StopAdsClock. Nothing in this build starts it; the facade's timing
// layer would.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"

namespace ui {
class Label;
}

class AdsTimeCounter : public engine::Component {
public:
    static void describe(engine::ComponentType<AdsTimeCounter>& type);  ///< the scene values below

    float timeBetweenAds = 0.0f;                 ///< real seconds from StartAdsClock to the notice
    engine::TemplateRef TimeBetweenAdsBanner;    ///< the notice's template; set in the scene
    engine::Ref<engine::Entity> timeBetweenAdsBannerInstance;  ///< the notice on screen, or none
    engine::Ref<ui::Label> secondsCountDownLabel;  ///< shows the notice's seconds left; set in the scene
    float noticeSeconds = 3.0f;                  ///< real seconds the notice stays up (0…60)
    bool started = false;

    /// Stores the wait and logs "TimeToWait: " with it.
    void Init(float timeToWait);
    /// Starts the wait unless the clock already runs.
    void StartAdsClock();
    /// Stops the wait and the countdown, removes the notice and makes the clock startable again.
    void StopAdsClock();

    void onDestroy() override;

private:
    void TriggerCountDown();
    engine::FrameTask DoWaitUntilNextAd();
    engine::FrameTask CountDown();
    void removeNotice();

    engine::TaskHandle waitTask_;
    engine::TaskHandle countDownTask_;
};
