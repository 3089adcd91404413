#pragma once
// A real engine (default options) with a UI root at 1280 × 720, the shipped UI content, a
// captured log, and helpers that feed pointers through engine::Input and step frames.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Ui.h"

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(log_);
        start({});
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::get().removeSink(log_);
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }
    /// (Re)creates the engine and the root.
    void start(engine::EngineOptions options) {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(std::move(options));
        engine_->application().setScreenSize(1280, 720);
        engine_->provide<ui::UiResources>(std::make_shared<ui::UiResources>(DRIVESIM_CONTENT_DIR));
        ui::registerUiComponents(engine_->registry());
        rootEntity_ = engine_->createEntity("Canvas");
        root_ = rootEntity_->addComponent<ui::UiRoot>();
    }
    /// Restarts on a scratch content folder holding one template; returns its reference.
    engine::TemplateRef withTemplate(const std::string& json) {
        scratch_ = std::filesystem::temp_directory_path() / ("drivesim-ui-" + std::to_string(::getpid()) + "-" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch_ / "templates");
        std::ofstream(scratch_ / "templates" / "Screen.json") << json;
        engine::EngineOptions options;
        options.contentRoot = scratch_;
        options.loadProjectFiles = false;
        start(std::move(options));
        return {"templates/Screen.json"};
    }

    engine::Engine& engine() { return *engine_; }
    ui::UiRoot& root() { return *root_; }
    ui::EventSystem& events() { return *ui::EventSystem::current(*engine_); }
    engine::CaptureSink& log() { return *log_; }
    const ui::DrawList& drawList() { return root_->drawList(); }

    /// A widget of type W on a new entity under `parent` (the root when null), placed by preset.
    template <class W>
    W* add(const std::string& name, ui::Anchor anchor, glm::vec2 position, glm::vec2 size, engine::Entity* parent = nullptr) {
        engine::Entity* e = engine_->createEntity(name, parent ? &parent->transform() : &rootEntity_->transform());
        W* w = e->addComponent<W>();
        w->place(anchor, position, size);
        return w;
    }
    /// An input-taking sprite with a button on it, centred at `centre` (UI units from the root's
    /// bottom-left).
    ui::Button* button(const std::string& name, glm::vec2 centre, glm::vec2 size = {100, 100}, engine::Entity* parent = nullptr) {
        auto* sprite = add<ui::Sprite>(name, ui::Anchor::BottomLeft, centre, size, parent);
        sprite->pivot = {0.5f, 0.5f};
        auto* b = sprite->entity().addComponent<ui::Button>();
        b->fadeDuration = 0.0f;
        return b;
    }

    void frame(double dt = 1.0 / 60.0) { engine_->frame(dt); }
    void frames(int count, double dt = 1.0 / 60.0) {
        for (int i = 0; i < count; ++i) frame(dt);
    }
    void press(glm::vec2 at, int id = 1) {
        engine_->input().queuePointerDown(id, at);
        frame();
    }
    void move(glm::vec2 to, int id = 1) {
        engine_->input().queuePointerMove(id, to);
        frame();
    }
    void release(glm::vec2 at, int id = 1) {
        engine_->input().queuePointerUp(id, at);
        frame();
    }
    /// Moves in `steps` frames from `from` to `to` (the pointer already down at `from`).
    void dragTo(glm::vec2 from, glm::vec2 to, int steps, int id = 1) {
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), id);
    }

    /// The draw list's quads made by one widget.
    std::vector<ui::DrawQuad> quadsOf(const ui::Widget& w) {
        std::vector<ui::DrawQuad> out;
        for (const auto& q : drawList().quads()) {
            if (q.widget == w.instanceId()) out.push_back(q);
        }
        return out;
    }

    std::filesystem::path scratch_;
    std::shared_ptr<engine::CaptureSink> log_;
    std::unique_ptr<engine::Engine> engine_;
    engine::Entity* rootEntity_ = nullptr;
    ui::UiRoot* root_ = nullptr;
};

/// Records the hooks a component on a widget hears, as "name:event" lines.
class Recorder : public engine::Component,
                 public ui::PressHandler,
                 public ui::ClickHandler,
                 public ui::DragOverHandler,
                 public ui::HoverHandler {
public:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    void onPress(bool pressed) override { note(pressed ? "press" : "release"); }
    void onClick() override { note("click"); }
    void onDragOver() override { note("dragOver"); }
    void onDragOut() override { note("dragOut"); }
    void onHover(bool over) override { note(over ? "enter" : "exit"); }

protected:
    void note(const char* event) { lines().push_back(entity().name() + ":" + event); }
};

/// A recorder that also takes drags.
class DragRecorder : public Recorder, public ui::DragHandler {
public:
    void onDragStart() override { note("dragStart"); }
    void onDrag(glm::vec2 delta) override {
        dragged += delta;
        note("drag");
    }
    void onDragEnd() override { note("dragEnd"); }
    glm::vec2 dragged{0.0f};
};
