/*
 * Boots a real engine on the game's test content, brings it to the menu and gives tests a
 * frame-by-frame record of what the scenario loader does. The engine's scene events and the
 * loader's own events write into plain members, which tests then compare with frame numbers. A
 * test starts a load through the loader, steps frames by hand and reads the record afterwards. The
 * record spans the whole test, so a test that starts a second game sets gameLoadedFrame back to -1
 * first.
 */
#pragma once
// The game's managers on a real engine with small test scenes that follow the game's build list
// (tests/content/game): start-up, menu, game, workshop, world, three zones, checkpoints, a sub-zone.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "support/EngineFixture.h"
#include "vehicle/Manager_CarLoader.h"

class GameFlowFixture : public ::testing::Test {
protected:
    using Mode = Manager_ScenarioLoader::GameMode;

    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine::EngineOptions options;
        options.contentRoot = std::string(DRIVESIM_TEST_CONTENT_DIR) + "/game";
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        // Must come before scene 0 is loaded, because that scene brings in the game's own
        // components.
        registerGameComponents(engine_->registry());
        engine_->scenes().setEventListener([this](const engine::SceneEvent& e) {
            if (e.kind == engine::SceneEvent::Kind::Loaded) loadedAt.emplace_back(e.name, e.frame);
        });
        engine_->scenes().loadScene(0);
        // The loader instance is looked up only after this frame, and the subscriptions below need
        // it.
        frames(1);
        loader = Manager_ScenarioLoader::instance();
        ASSERT_NE(loader, nullptr);
        loader->OnAsyncLoadSceneStart.subscribe([this](int index) { asyncStarts.push_back(index); });
        loader->OnGameSceneLoaded.subscribe([this] { gameLoadedFrame = engine_->frameCount(); });
        frames(3);  // the menu
        // Drops the menu's own start-up load, so tests see only the loads they ask for.
        asyncStarts.clear();
    }
    void TearDown() override {
        // A failing test shows the game's log, which usually says why.
        if (HasFailure()) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        engine_.reset();
        engine::Log::get().removeSink(capture_);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(1.0 / 60.0);
    }
    /// Runs frames until the game-elements sequence has raised its event (or gives up).
    void untilGameLoaded(int limit = 60) {
        // Returns without running a frame if gameLoadedFrame is already 0 or more.
        for (int i = 0; i < limit && gameLoadedFrame < 0; ++i) frames(1);
        ASSERT_GE(gameLoadedFrame, 0) << "OnGameSceneLoaded was never raised";
    }
    std::vector<std::string> sceneNames() const {
        std::vector<std::string> out;
        for (const auto& s : engine_->scenes().loadedScenes()) out.push_back(s.name());
        return out;
    }
    std::int64_t loadedFrame(const std::string& name) const {
        // The last match wins, so a scene loaded twice gives its latest frame; -1 means it never
        // loaded.
        std::int64_t frame = -1;
        for (const auto& [n, f] : loadedAt) {
            if (n == name) frame = f;
        }
        return frame;
    }
    engine::Engine& engine() { return *engine_; }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
    Manager_ScenarioLoader* loader = nullptr;
    std::vector<int> asyncStarts;
    std::vector<std::pair<std::string, std::int64_t>> loadedAt;
    std::int64_t gameLoadedFrame = -1;
};
