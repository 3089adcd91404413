#pragma once
// A game engine on the real content with the managers the driving screen talks to, the HUD
// template under its UI root, a main camera with the vehicle camera controller, and player cars
// from the car template announced the way the car loader announces them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Game.h"
#include "ads/Manager_Ads.h"
#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/Camera.h"
#include "platform/services/Stores.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WidgetLookup.h"
#include "support/EngineFixture.h"
#include "vehicle/CurveFOV.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/VehicleTarvekCameraController.h"

class HudFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine_.reset();
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine().registry());
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-hud-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto stores = services::Stores::open({dir_, std::nullopt});
        ASSERT_TRUE(stores);
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
    }
    void TearDown() override {
        EngineFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }

    /// The managers; each may be left out to show what happens without it.
    void addManagers(bool withDrive = true, bool withSettings = true) {
        managers = engine().createEntity("Managers");
        if (withSettings) {
            managers->addComponent<Data_PlayerSettings>();
            settings = managers->addComponent<Manager_PlayerSettings>();
        }
        if (withDrive) drive = managers->addComponent<Manager_Drive>();
        loader = managers->addComponent<Manager_CarLoader>();
        gameMenu = managers->addComponent<Manager_GameMenu>();
        ads = managers->addComponent<Manager_Ads>();
    }
    /// The main camera and the HUD; runs the frame in which they start.
    void addHud() {
        cameraEntity = engine().createEntity("Main Camera");
        cameraEntity->setTag("MainCamera");
        camera = cameraEntity->addComponent<engine::Camera>();
        cameraController = cameraEntity->addComponent<VehicleTarvekCameraController>();
        cameraEntity->addComponent<CurveFOV>();
        auto hudEntity = engine().instantiate(engine::TemplateRef{"templates/HUD.json"});
        ASSERT_TRUE(hudEntity) << hudEntity.error();
        hud = (*hudEntity)->getComponent<GUI_Drive>();
        frames(1);
    }
    /// A car from the template, announced to the drive manager.
    engine::Entity* addCar() {
        auto car = engine().instantiate(engine::TemplateRef{"templates/CompactCar.json"}, glm::vec3(0, 0.5f, 0), glm::quat(1, 0, 0, 0));
        EXPECT_TRUE(car) << car.error();
        if (!car) return nullptr;
        loader->instantiatedPlayerCar = *car;
        frames(1);
        loader->OnPlayerCarLoaded.raise(*car);
        return *car;
    }
    ui::Widget* widget(const std::string& target) { return ui::findWidget(engine(), target); }
    /// A finger down and up on the target's centre within one frame (a click), then that frame.
    void tap(const std::string& target) {
        ui::Widget* w = widget(target);
        ASSERT_NE(w, nullptr) << target;
        engine().input().queuePointerDown(7, w->screenCenter());
        engine().input().queuePointerUp(7, w->screenCenter());
        frames(1);
    }

    std::filesystem::path dir_;
    engine::Entity* managers = nullptr;
    Manager_PlayerSettings* settings = nullptr;
    Manager_Drive* drive = nullptr;
    Manager_CarLoader* loader = nullptr;
    Manager_GameMenu* gameMenu = nullptr;
    Manager_Ads* ads = nullptr;
    engine::Entity* cameraEntity = nullptr;
    engine::Camera* camera = nullptr;
    VehicleTarvekCameraController* cameraController = nullptr;
    GUI_Drive* hud = nullptr;
};
