#pragma once
// A fixture for tests of the shipped world as the game loads it: an engine on the repository's
// content with the game's components, the named scenes loaded additively, two frames run and the
// physics world in step with the transforms; the log's warnings printed when a test fails.

#include <cstdio>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "Game.h"
#include "modes/Crashable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Physics.h"
#include "platform/services/LocalNotificationService.h"

class LoadedWorldTest : public ::testing::Test {
protected:
    /// Loads `scenes` (build names) into a new engine.
    void loadWorld(std::initializer_list<const char*> scenes) {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_WORLD_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        engine_->provide<services::LocalNotificationService>(std::make_shared<services::RecordingLocalNotifications>());
        for (const char* name : scenes) {
            ASSERT_TRUE(engine_->scenes().loadScene(name, engine::LoadMode::Additive)) << name;
        }
        for (int i = 0; i < 2; ++i) engine_->frame(1.0 / 60.0);
        physics::attach(*engine_).syncTransforms();
    }
    void TearDown() override {
        if (HasFailure() && capture_) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        Crashable::activeCrashables().clear();
        engine_.reset();
        if (capture_) engine::Log::get().removeSink(capture_);
    }
    engine::Engine& engine() { return *engine_; }
    std::uint32_t layerBit(const char* name) { return 1u << static_cast<unsigned>(*engine_->project().layerIndex(name)); }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
};
