#pragma once
// A real engine on the traffic tests' own content (content/ beside this file): roads made in
// code or loaded from scenes, a flat ground, and frames stepped by hand.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/traffic/LaneGraph.h"
#include "platform/traffic/RoadData.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/traffic/TrafficComponents.h"
#include "platform/vehicle/VehicleComponents.h"
#include "platform/vehicle/VehicleController.h"

namespace traffic_test {

/// Stands for a player's input component: writes "no throttle, half brake, full left" to the
/// car's vehicle controller as its player driver at every step, from before the controller in
/// the step order (the test car templates list it first), as the game's input does on its cars.
class StubbornInput : public engine::Component {
public:
    static constexpr vehicle::VehicleControl kControl{-1.0f, 0.0f, 0.5f, 0.0f};
    void onStep() override {
        if (auto* controller = getComponent<vehicle::VehicleController>()) controller->write(vehicle::Driver::Player, kControl);
    }
};

/// The components the test content names.
inline void registerTestComponents(engine::ComponentRegistry& registry) {
    physics::registerPhysicsComponents(registry);
    vehicle::registerVehicleComponents(registry);
    traffic::registerTrafficComponents(registry);
    registry.add<StubbornInput>("StubbornInput");
}

/// Road data from JSON text; the test fails when it does not parse.
inline traffic::RoadData roads(const std::string& json) {
    auto parsed = traffic::parseRoadData(nlohmann::json::parse(json));
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? *parsed : traffic::RoadData{};
}

class TrafficWorld : public ::testing::Test {
protected:
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine::EngineOptions options;
        options.contentRoot = TRAFFIC_TEST_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerTestComponents(engine_->registry());
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::get().removeSink(capture_);
    }

    engine::Engine& engine() { return *engine_; }
    traffic::LaneGraph& graph() { return traffic::LaneGraph::of(*engine_); }

    /// An entity carrying a zone's roads (its component is enabled once the roads are set).
    engine::Entity* addRoads(const std::string& zone, traffic::RoadData data) {
        engine::Entity* e = engine_->createEntity("Roads " + zone);
        e->setActive(false);
        auto* network = e->addComponent<traffic::RoadNetwork>();
        network->zone = zone;
        network->roads = std::move(data);
        e->setActive(true);
        return e;
    }
    /// A flat static ground, its top at y = 0.
    void addGround(float size = 2000.0f) {
        engine::Entity* ground = engine_->createEntity("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<physics::BoxCollider>()->size = {size, 1, size};
    }
    /// Runs frames of one physics step each.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 50.0 + 0.5); ++i) engine_->frame(0.02);
    }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
};

}  // namespace traffic_test
