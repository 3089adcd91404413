#pragma once
// A real engine with a manual clock, for tests: boots with the small content under
// tests/content, steps frames on demand and captures the log.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

/// A line of the journal that Probe components write: "frame:name:event".
std::vector<std::string>& journal();

/// Records every lifecycle call it gets into the journal.
class Probe : public engine::Component {
public:
    std::string label = "probe";
    int value = 0;
    engine::Ref<engine::Entity> other;
    static void describe(engine::ComponentType<Probe>& type);  ///< label, value and other

    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onStep() override { note("step"); }
    void onFrame() override { note("frame"); }
    void onLateFrame() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onSceneLoaded(int buildIndex) override { note("scene-loaded " + std::to_string(buildIndex)); }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }

    /// Which calls to record; by default all but step, frame and late (they flood the journal).
    static inline bool recordPerFrame = false;

private:
    void note(const std::string& event);
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::Engine& engine() { return *engine_; }
    engine::CaptureSink& log() { return *capture_; }
    /// Runs `count` frames of `dt` seconds each.
    void frames(int count, double dt = 1.0 / 60.0);
    /// Journal lines containing `needle`, in order.
    std::vector<std::string> journalWith(const std::string& needle) const;
    /// Recreates the engine (a new run), e.g. to test a restart.
    void restartEngine();

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
};

/// Writes a file under the test content folder's scratch area and returns its content-relative path.
std::string writeContentFile(const std::string& relativePath, const std::string& text);
