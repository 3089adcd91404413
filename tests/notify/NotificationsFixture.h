#pragma once
// The pop-up queue on a real engine with the shipped content: a managers object carrying the
// notifications manager, the queue with the shipped pop-up templates and the local
// notifications, a UI root at 1280 x 720, the English texts, and taps through the engine's input.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Game.h"
#include "notify/IngameNotificationObject.h"
#include "notify/IngameNotifications.h"
#include "notify/LocalNotifications.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/Engine.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/engine/Log.h"
#include "platform/ui/Ui.h"

class NotificationsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        engine_->application().setScreenSize(1280, 720);
        auto localization = std::make_shared<ui::Localization>();
        constexpr std::string_view languages[] = {"English"};
        ASSERT_TRUE(localization->load(engine_->contentRoot() / "localisation", languages).empty());
        engine_->provide(localization);
        // The manager schedules the weekly reminder when it starts.
        engine_->provide<services::LocalNotificationService>(std::make_shared<services::RecordingLocalNotifications>());
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        engine_.reset();
        engine::Log::get().removeSink(capture_);
    }

    /// The managers object as the start-up scene has it (kept across loads), and a UI root.
    void addManagers(bool withRoot = true) {
        managers = engine_->createEntity("Managers");
        managers->transform();  // (placement unused)
        engine_->keepAcrossLoads(*managers);
        queue = managers->addComponent<IngameNotifications>();
        queue->notificationOKPrefab = {"templates/NotificationOK.json"};
        queue->notificationYesNoPrefab = {"templates/NotificationYesNo.json"};
        queue->notificationFullScreenYesNoPrefab = {"templates/NotificationFullScreenYesNo.json"};
        managers->addComponent<LocalNotifications>();
        manager = managers->addComponent<Manager_Notifications>();
        if (withRoot) addRoot();
        frames(1);
    }
    ui::UiRoot* addRoot(const std::string& name = "Canvas") {
        return engine_->createEntity(name)->addComponent<ui::UiRoot>();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(1.0 / 60.0);
    }
    /// A finger down and up on a widget's centre in one frame, then one more frame.
    void tap(const engine::Ref<ui::Button>& button) {
        ASSERT_TRUE(button);
        auto* widget = button->getComponent<ui::Widget>();
        ASSERT_TRUE(widget && widget->isShown()) << "the button is not on screen";
        tapAt(widget->screenCenter());
    }
    void tapAt(glm::vec2 at) {
        engine_->input().queuePointerDown(7, at);
        engine_->input().queuePointerUp(7, at);
        frames(1);
    }

    /// The pop-up components alive in the engine (at most one is the rule).
    std::size_t popupsAlive() {
        return engine_->findComponents<OKIngameNotificationObject>().size() +
               engine_->findComponents<YesNoIngameNotficationObject>().size();
    }
    YesNoIngameNotficationObject* yesNo() {
        engine::Entity* shown = queue->currentNotificationInstance.get();
        return shown ? shown->getComponent<YesNoIngameNotficationObject>() : nullptr;
    }
    OKIngameNotificationObject* ok() {
        engine::Entity* shown = queue->currentNotificationInstance.get();
        return shown ? shown->getComponent<OKIngameNotificationObject>() : nullptr;
    }
    static std::string text(const engine::Ref<ui::Label>& label) { return label ? label->text() : "<no label>"; }

    engine::Engine& engine() { return *engine_; }
    engine::CaptureSink& log() { return *capture_; }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
    engine::Entity* managers = nullptr;
    IngameNotifications* queue = nullptr;
    Manager_Notifications* manager = nullptr;
};
