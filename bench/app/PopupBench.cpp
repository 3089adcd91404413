// What showing a queued pop-up costs the main thread, with the shipped templates on a 2400 x 1080
// screen over an empty scene with one UI root.
//
//   BM_PopupCreate/kind      the request that finds the queue empty: the template made under the
//                            UI root and the texts put on it (closing it again is not timed)
//   BM_PopupFirstFrame/kind  the request and the engine frame that starts, lays out and draws it

#include <benchmark/benchmark.h>

#include <memory>

#include "Game.h"
#include "notify/IngameNotifications.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Ui.h"

namespace {

struct Setup {
    std::unique_ptr<engine::Engine> engine;
    IngameNotifications* queue = nullptr;

    Setup() {
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        engine = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine->registry());
        engine->application().setScreenSize(2400, 1080);
        auto localization = std::make_shared<ui::Localization>();
        constexpr std::string_view languages[] = {"English"};
        (void)localization->load(engine->contentRoot() / "localisation", languages);
        engine->provide(localization);
        engine::Entity* managers = engine->createEntity("Managers");
        queue = managers->addComponent<IngameNotifications>();
        queue->notificationOKPrefab = {"templates/NotificationOK.json"};
        queue->notificationYesNoPrefab = {"templates/NotificationYesNo.json"};
        queue->notificationFullScreenYesNoPrefab = {"templates/NotificationFullScreenYesNo.json"};
        engine->createEntity("Canvas")->addComponent<ui::UiRoot>();
        engine->frame(1.0 / 60.0);
    }
    void request(int kind) {
        switch (kind) {
            case 0: queue->RequestOKIngameNotification("Your reward is ready! Come back and drive.", "OK"); break;
            case 1:
                queue->RequestYesNoIngameNotification("Leave the workshop?",
                                                      "You haven't unlocked the new colour yet. If you leave now, your car keeps its old paint.",
                                                      std::nullopt, std::nullopt, [] {}, [] {});
                break;
            default:
                queue->RequestFullScreenYesNoIngameNotification("Rate us", "Enjoying the game? Help us with a good rating in the store!",
                                                                "Later", "Rate", [] {}, [] {});
        }
    }
};

const char* kindName(int kind) { return kind == 0 ? "ok" : kind == 1 ? "yesno" : "fullscreen"; }

void BM_PopupCreate(benchmark::State& state) {
    engine::Log::get().setMinimumLevel(engine::LogLevel::Warning);
    Setup s;
    const int kind = static_cast<int>(state.range(0));
    s.request(kind);  // the template's first load is not what a pop-up costs afterwards
    s.queue->CloseCurrent();
    for (auto _ : state) {
        s.request(kind);
        state.PauseTiming();
        s.queue->CloseCurrent();
        s.engine->frame(1.0 / 60.0);  // frees the closed pop-up
        state.ResumeTiming();
    }
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_PopupCreate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PopupFirstFrame(benchmark::State& state) {
    engine::Log::get().setMinimumLevel(engine::LogLevel::Warning);
    Setup s;
    const int kind = static_cast<int>(state.range(0));
    s.request(kind);
    s.queue->CloseCurrent();
    for (auto _ : state) {
        s.request(kind);
        s.engine->frame(1.0 / 60.0);
        state.PauseTiming();
        s.queue->CloseCurrent();
        s.engine->frame(1.0 / 60.0);
        state.ResumeTiming();
    }
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_PopupFirstFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
