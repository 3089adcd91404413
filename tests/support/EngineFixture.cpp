/*
 * Runs a real engine for tests and keeps a journal of the lifecycle calls its probe components
 * receive. A probe turns each call into a line with frame, label and event, and tests search those
 * lines in order. The journal and the per-frame switch are shared by the whole process, so SetUp
 * resets them before the engine starts.
 */
#include "support/EngineFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

void Probe::note(const std::string& event) {
    // Compares whole event names, so "scene-loaded 3" always passes.
    if (!recordPerFrame && (event == "step" || event == "frame" || event == "late")) return;
    const auto* e = engine::Engine::current();
    // A call in frame 12 gives "12:probe:start"; with no current engine the frame is -1.
    journal().push_back(std::to_string(e ? e->frameCount() : -1) + ":" + label + ":" + event);
}

void Probe::describe(engine::ComponentType<Probe>& type) {
    type.field("label", &Probe::label).field("value", &Probe::value).field("other", &Probe::other);
}

namespace {
void registerTestComponents(engine::ComponentRegistry& registry) { registry.add<Probe>("Probe"); }
}  // namespace

void EngineFixture::SetUp() {
    journal().clear();
    Probe::recordPerFrame = false;
    capture_ = std::make_shared<engine::CaptureSink>();
    // Added before the engine is built, so its start-up messages are captured too.
    engine::Log::get().addSink(capture_);
    engine::Log::get().resetCounts();
    restartEngine();
}

void EngineFixture::restartEngine() {
    // Ends the old engine before the new one is built, so two never exist at once. Journal and
    // captured log are kept across a restart.
    engine_.reset();
    engine::EngineOptions options;
    options.contentRoot = DRIVESIM_TEST_CONTENT_DIR;
    options.deterministicLoads = true;
    engine_ = std::make_unique<engine::Engine>(options);
    registerTestComponents(engine_->registry());
}

void EngineFixture::TearDown() {
    // The sink is removed after the engine has gone, so shutdown messages are still captured.
    engine_.reset();
    engine::Log::get().removeSink(capture_);
}

void EngineFixture::frames(int count, double dt) {
    for (int i = 0; i < count; ++i) engine_->frame(dt);
}

std::vector<std::string> EngineFixture::journalWith(const std::string& needle) const {
    std::vector<std::string> out;
    for (const auto& line : journal()) {
        if (line.find(needle) != std::string::npos) out.push_back(line);
    }
    return out;
}

std::string writeContentFile(const std::string& relativePath, const std::string& text) {
    const std::filesystem::path full = std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / "generated" / relativePath;
    std::filesystem::create_directories(full.parent_path());
    // Tests run in parallel processes and some write the same file: each writes its own copy and
    // renames it into place, so a reader never sees a half-written file.
    std::filesystem::path staged = full;
    // The copy lies beside its target, so the rename stays within one file system and replaces the
    // file in one step.
    staged += ".tmp-" + std::to_string(::getpid());
    std::ofstream(staged) << text;
    std::filesystem::rename(staged, full);
    // For "a/b.json" this is "generated/a/b.json", relative to the content root that restartEngine
    // sets.
    return "generated/" + relativePath;
}
