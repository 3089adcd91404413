#include "headless/GameReport.h"
#include "headless/PropsReport.h"

#include <memory>

#include "headless/CheckpointReport.h"
#include "headless/PrivacyReport.h"
#include "platform/engine/Log.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/vehicle/VehicleController.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/PaintCar.h"

using Zones = Config_ScenarioLoader::Zones;

Zones zoneAt(const glm::vec3& p) {
    if (p.x >= -160 && p.x <= 160 && p.z >= -120 && p.z <= 200) return Zones::City_A;
    if (p.x >= -160 && p.x <= 200 && p.z >= 380 && p.z <= 720) return Zones::City_B;
    if (p.x >= -760 && p.x <= -130 && p.z >= -40 && p.z <= 760) return Zones::Forest;
    return Zones::None;
}

namespace {
nlohmann::json vec(const glm::vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

/// A traffic car's body colour as drawn, [r, g, b]: the main colour of the first renderer its
/// paint names; null for a car without paint.
nlohmann::json bodyColor(engine::Entity& car) {
    const PaintCar* paint = car.getComponent<PaintCar>();
    const engine::MeshRenderer* body = paint && !paint->carRenderer.empty() ? paint->carRenderer.front().get() : nullptr;
    const engine::Material* material = body ? body->drawnMaterial(0) : nullptr;
    if (!material) return nullptr;
    const engine::Color c = material->color(engine::kMainColor);
    return nlohmann::json::array({c.r, c.g, c.b});
}
}  // namespace

void addGameReport(Report& report, engine::Engine& engine) {
    // The frame the game scene was announced, followed through each new scenario loader. A
    // single-mode load replaces the game scene (back to the menu, or the next game's scene), so
    // the announcement is forgotten then: a script waiting for the next game's announcement must
    // not find the last one's.
    auto announced = std::make_shared<std::optional<std::int64_t>>();
    auto subscribed = std::make_shared<Manager_ScenarioLoader*>(nullptr);
    engine.scenes().addLoadedListener([&engine, announced, subscribed](const engine::Scene&, engine::LoadMode mode) {
        if (mode == engine::LoadMode::Single) announced->reset();
        Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
        if (!loader || loader == *subscribed) return;
        *subscribed = loader;
        loader->OnGameSceneLoaded.subscribe([&engine, announced] { *announced = engine.frameCount(); });
    });
    // Frames in which the wait panel was up (the player outran a zone load).
    auto waitFrames = std::make_shared<std::int64_t>(0);
    engine.addEndOfFrameHook([waitFrames] {
        const Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
        const GUI_ScenarioLoader* screen = loader ? loader->gui.get() : nullptr;
        const engine::Entity* panel = screen ? screen->pnWaitZoneLoad.get() : nullptr;
        if (panel && panel->activeInHierarchy()) ++*waitFrames;
    });
    report.addSection("game", [&engine, announced, waitFrames]() -> nlohmann::json {
        nlohmann::json game;
        Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
        game["mode"] = loader ? engine::enumName(loader->currentGameMode) : "None";
        game["isTrafficActivated"] = loader && loader->isTrafficActivated;
        game["isCheckPointModeActivated"] = loader && loader->isCheckPointModeActivated;
        game["lastZoneLoaded"] = loader ? engine::enumName(loader->lastZoneLoaded) : "None";
        game["gameSceneLoadedFrame"] = announced->has_value() ? nlohmann::json(**announced) : nlohmann::json(nullptr);
        Manager_CarLoader* cars = Manager_CarLoader::instance();
        engine::Entity* car = cars ? cars->playerCar() : nullptr;
        if (car) {
            const auto* controller = car->getComponent<vehicle::VehicleController>();
            game["playerCar"] = {{"position", vec(car->transform().position())},
                                 {"euler", vec(car->transform().eulerAngles())},
                                 {"speed", controller ? controller->forwardSpeed() : 0.0f},
                                 {"zone", engine::enumName(zoneAt(car->transform().position()))}};
        } else {
            game["playerCar"] = nullptr;
        }
        const auto trafficLayer = engine.project().layerIndex("TrafficCar");
        int traffic = 0;
        nlohmann::json colors = nlohmann::json::array();
        for (auto* c : engine.findComponents<vehicle::VehicleController>()) {
            if (!trafficLayer || c->entity().layer() != *trafficLayer) continue;
            ++traffic;
            colors.push_back(bodyColor(c->entity()));
        }
        game["trafficCars"] = traffic;
        game["trafficColors"] = std::move(colors);
        game["waitPanelFrames"] = *waitFrames;
        game["checkpoint"] = checkpointSummary(engine);
        game["crashedProps"] = crashedPropsReport();
        return game;
    });
}

void startGameModeWhenMenuLoads(engine::Engine& engine, Manager_ScenarioLoader::GameMode mode) {
    auto started = std::make_shared<bool>(false);
    engine.scenes().addLoadedListener([&engine, mode, started](const engine::Scene& scene, engine::LoadMode) {
        Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
        if (*started || !loader) return;
        Config_ScenarioLoader* config = loader->configuration();
        if (scene.buildIndex() != (config ? config->menuSceneIndex : 1)) return;
        *started = true;
        // The way the main menu's mode buttons start a game (without their rewarded video).
        engine::logInfo("Starting a " + engine::enumName(mode) + " game (development option)");
        passConsentScreenForDevelopmentStart(engine);
        loader->LoadGame(mode);
    });
}
