/*
 * A colour moves from the picker to a preview on the car, and is stored only by PaintCar, after a
 * watched video or when no video can be had. The video's outcome arrives later through the ads
 * facade's event, subscribed while the screen is enabled. Leaving compares the previewed colour
 * with the one found at the start, and may put a yes/no question first. Callbacks that outlive a
 * call hold a Ref to the screen and check it, since the screen may be gone when they run.
 */
#include "workshop/GUI_Workshop.h"

#include <algorithm>
#include <functional>
#include <string>

#include "ads/Manager_Ads.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Localization.h"
#include "publisher/MyADManager.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/CarStatus.h"
#include "workshop/Manager_Workshop.h"

namespace {

/// The stored colour as the workshop works with it: each channel within 0…1 (a damaged or
/// hand-edited store may hold anything), opaque.
engine::Color usable(const engine::Color& c) {
    // For example 1.7 becomes 1 and −0.2 becomes 0.
    auto unit = [](float v) { return v >= 0.0f && v <= 1.0f ? v : (v > 1.0f ? 1.0f : 0.0f); };  // NaN reads as 0
    return {unit(c.r), unit(c.g), unit(c.b), 1.0f};
}

std::string localized(engine::Engine& engine, std::string_view key) {
    const ui::Localization* localization = engine.service<ui::Localization>();
    // Without the localization service the key itself is shown as the text.
    return localization ? std::string(localization->get(key)) : std::string(key);
}

}  // namespace

bool GUI_Workshop::SameColor(const engine::Color& a, const engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // The bound is on the squared distance: a difference of 0.000005 in one channel gives 2.5e-11
    // and counts as equal, while one 8-bit step (1/255) gives about 1.5e-5 and does not.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

void GUI_Workshop::onCreate() {
    // The buttons find this screen through the manager, so it has to be entered before they start.
    if (Manager_Workshop* workshop = Manager_Workshop::instance()) workshop->gui_Workshop = this;
    if (ui::ColorPicker* picker = colorPicker.get()) {
        engine::Ref<GUI_Workshop> self = this;
        picker->onChanged.add([self](const engine::Color&) {
            if (GUI_Workshop* gui = self.get()) gui->ShowColorPreview();
        });
    }
}

void GUI_Workshop::onEnable() {
    if (Manager_Ads* ads = Manager_Ads::instance()) {
        engine::Ref<GUI_Workshop> self = this;
        videoSubscription_ = ads->OnVideoRewardCompleted.subscribe([self](bool success) {
            if (GUI_Workshop* gui = self.get()) gui->OnVideoRewardCompleted(success);
        });
    }
}

void GUI_Workshop::onDisable() {
    // Zero means no subscription, as when there was no ads facade at the time of enabling.
    if (videoSubscription_ == 0) return;
    // While the application quits the facade is left alone and just the id is cleared.
    if (!Manager_Ads::applicationIsQuitting()) {
        if (Manager_Ads* ads = Manager_Ads::instance()) ads->OnVideoRewardCompleted.unsubscribe(videoSubscription_);
    }
    videoSubscription_ = 0;
}

void GUI_Workshop::onStart() {
    CarStatus* car = currentCarStatus.get();
    if (!car) {
        colorselected = engine::Color::white();
        return;
    }
    const engine::Color stored = usable(car->LoadCarMaterialColor());
    car->PreviewCarMaterialColor(stored);
    colorselected = stored;
    // Both colours start from the same cleaned value, so BackToGame sees no change until the
    // picker is used.
    previousColor = stored;
    // Selecting is not choosing: the change handler must not see it.
    if (ui::ColorPicker* picker = colorPicker.get()) picker->setValueWithoutNotify(stored);
}

void GUI_Workshop::ShowColorPreview() {
    ui::ColorPicker* picker = colorPicker.get();
    if (!picker) return;
    colorselected = picker->value();
    if (CarStatus* car = currentCarStatus.get()) car->PreviewCarMaterialColor(colorselected);
}

void GUI_Workshop::PaintCarAfterVideoReward() {
    Manager_Ads* ads = Manager_Ads::instance();
    // The order matters: the publisher's video is asked for only when the facade shows none, and
    // painting without a video comes last. A true result means nothing is painted yet;
    // OnVideoRewardCompleted finishes the job.
    if (ads && ads->ShowVideoReward()) return;  // a video network's video: its outcome comes later
    if (RequestPublisherVideo()) return;         // the publisher's video: likewise
    engine::logInfo("No hay videoReward", this);
    PaintCar();
    ExitWorkshop();
}

bool GUI_Workshop::RequestPublisherVideo() {
    Manager_Ads* ads = Manager_Ads::instance();
    // The outcome reaches this screen through the facade's relay; without it, or with every ad
    // switched off, there is no video to wait for.
    if (!ads || !ads->isActiveAndEnabled() || ads->disabledAds) return false;
    // The callback passed here is empty on purpose: acting in it as well as on the relayed event
    // would handle one outcome twice.
    MyADManager::Instance()->ShowAD(MyADManager::MyAdType::ADShowVideo,
                                    {std::string("BtVideoReward"), true, std::function<void(bool)>([](bool) {})});
    return true;
}

void GUI_Workshop::OnVideoRewardCompleted(bool success) {
    if (success) {
        engine::logInfo("He visto video y te pinto", this);
        PaintCar();
        ExitWorkshop();
        return;
    }
    Manager_Notifications* notifications = Manager_Notifications::instance();
    // With nobody to ask, the workshop stays open and unpainted, and the player can press a button
    // again.
    if (!notifications) return;
    engine::Ref<GUI_Workshop> self = this;
    // Set before the request, so an answer given during the call itself still ends with the
    // question cleared.
    question_ = "repeatVideoPaint";
    notifications->RequestYesNoIngameNotification(
        localized(engine(), "repeatVideoPaintTitle"), localized(engine(), "repeatVideoPaintText"), localized(engine(), "no"),
        localized(engine(), "yes"),
        [self] {
            // The first callback goes with "no": the player leaves without the new colour.
            if (GUI_Workshop* gui = self.get()) gui->answered().ExitWorkshop();
        },
        [self] {
            // The second goes with "yes" and starts the whole request again, so a further
            // unwatched video leads back to this question.
            if (GUI_Workshop* gui = self.get()) gui->answered().TryVideoRewardAgain();
        });
}

void GUI_Workshop::PaintCar() {
    CarStatus* car = currentCarStatus.get();
    ui::ColorPicker* picker = colorPicker.get();
    // The picker's value at this moment is stored, not the last preview; without a car or a picker
    // nothing is stored.
    if (car && picker) car->SetCarMaterialColor(picker->value());
}

void GUI_Workshop::BackToGame() {
    // `previousColor` is not updated after painting, because the paths that paint leave the
    // workshop straight afterwards.
    if (SameColor(colorselected, previousColor)) {
        ExitWorkshop();
        return;
    }
    Manager_Notifications* notifications = Manager_Notifications::instance();
    if (!notifications) {
        ExitWorkshop();  // nobody can be asked: leaving unpainted is what "yes" would do
        return;
    }
    engine::Ref<GUI_Workshop> self = this;
    question_ = "lostPaint";
    notifications->RequestYesNoIngameNotification(
        localized(engine(), "lostPaintWorTitle"), localized(engine(), "lostPaintWorText"), localized(engine(), "no"),
        localized(engine(), "yes"),
        [self] {
            // Here "no" means staying, so just the pending question is cleared; "yes" below leaves
            // and gives up the preview.
            if (GUI_Workshop* gui = self.get()) gui->answered().Cancel();
        },
        [self] {
            if (GUI_Workshop* gui = self.get()) gui->answered().ExitWorkshop();
        });
}

void GUI_Workshop::ExitWorkshop() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    // Without the scenario loader there is nowhere to go, and the screen stays as it is.
    if (!loader) return;
    // Raised before LoadGame, so the load begins with the flag already set.
    loader->isLoadingGameFromWorkshop = true;
    engine::logInfo("Cargo el modo que estaba: " + std::string(engine::enumName(loader->currentGameMode)), this);
    loader->LoadGame(loader->currentGameMode);
}

void GUI_Workshop::describe(engine::ComponentType<GUI_Workshop>& type) {
    type.field("currentCarStatus", &GUI_Workshop::currentCarStatus)
        .field("colorPicker", &GUI_Workshop::colorPicker)
        .field("colorselected", &GUI_Workshop::colorselected);
}
