#pragma once
// An engine on the game's own content with every game component registered, the shell bridge
// over a recording shell, stores in a scratch data directory, and the image fetch over a scratch
// folder of pictures (file: addresses) drained at the end of each frame, as the game does. The
// shipped templates of the publisher's screens are instantiated from the real content, so the
// tests see their wiring too.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ImageFetch.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/NativeShell.h"
#include "platform/services/ShellBridge.h"
#include "platform/services/Stores.h"
#include "publisher/ClientIdeMessage.h"

class ShippedScreensFixture : public ::testing::Test {
protected:
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-screens-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "pictures");
        writePicture("a.png", 40, 20);
        writePicture("b.png", 30, 30);
        writePicture("c.png", 12, 12);

        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        auto stores = services::Stores::open({dir_ / "data", std::nullopt});
        ASSERT_TRUE(stores) << stores.error().message;
        stores_ = stores->get();
        engine_->provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        shell = new services::RecordingShell();
        services::ShellBridge::install(*engine_, std::make_shared<services::ShellBridge>(std::unique_ptr<services::NativeShell>(shell)));
        auto queue = std::make_shared<services::MainThreadQueue>();
        engine_->addEndOfFrameHook([raw = queue.get()] { raw->drain(); });
        engine_->provide(queue);
        services::ImageFetchSettings settings;
        settings.contentRoot = dir_ / "pictures";
        engine_->provide(std::make_shared<services::ImageFetch>(settings, queue));
        receiver = engine_->createEntity("ClientIdeMessage")->addComponent<ClientIdeMessage>();
        frames(1);
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::get().removeSink(capture_);
        std::filesystem::remove_all(dir_);
    }

    engine::Engine& engine() { return *engine_; }
    engine::CaptureSink& log() { return *capture_; }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine_->frame(1.0 / 60.0);
    }
    /// Runs frames (a little real time each, for the fetch's worker) until `done` or a bound.
    template <class F>
    void framesUntil(F done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    engine::Entity* instantiate(const std::string& templatePath) {
        auto made = engine_->instantiate(engine::TemplateRef{templatePath});
        EXPECT_TRUE(made) << made.error();
        frames(1);  // started
        return made ? *made : nullptr;
    }
    /// The shell's calls since the last look, as "method(parameter)".
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        for (const auto& call : shell->calls) out.push_back(call.method + "(" + call.parameter.value_or("") + ")");
        shell->calls.clear();
        return out;
    }
    void writePicture(const std::string& name, int w, int h) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3, 0x80);
        stbi_write_png((dir_ / "pictures" / name).c_str(), w, h, 3, pixels.data(), w * 3);
    }

    std::filesystem::path dir_;
    std::shared_ptr<engine::CaptureSink> capture_;
    std::unique_ptr<engine::Engine> engine_;
    services::Stores* stores_ = nullptr;
    services::RecordingShell* shell = nullptr;
    ClientIdeMessage* receiver = nullptr;
};
