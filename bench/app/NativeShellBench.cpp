// The native shell's costs: a call's round trip through a scripted shell (a child process
// answering each line), in microseconds and in frames of a game paced at 60 per second, and
// the main thread's cost of one callback reaching the receiver.

#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "Game.h"
#include "platform/services/ScriptedShell.h"
#include "platform/services/ShellBridge.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace {

/// A shell without an interpreter: GNU sed, unbuffered, answers every call with one callback.
const std::vector<std::string> kEchoShell = {"sed", "-u", R"(s/.*/{"method":"callMsg","argument":"x"}/)"};

void BM_ScriptedShellRoundTrip(benchmark::State& state) {
    auto shell = services::ScriptedShell::start({kEchoShell, "sed", 65536, 1024, 1024, 5.0});
    if (!shell) {
        state.SkipWithError(shell.error().message.c_str());
        return;
    }
    std::vector<services::ShellMessage> out;
    for (auto _ : state) {
        out.clear();
        (*shell)->call({"ADShowNative", "105"});
        while (out.empty()) (*shell)->update(0.0, true, 64, out);
    }
}
BENCHMARK(BM_ScriptedShellRoundTrip)->Unit(benchmark::kMicrosecond);

std::unique_ptr<Game> startGame(const std::string& shell) {
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.dataDir = std::filesystem::temp_directory_path() / "drivesim-bench-shell";
    options.deterministicLoads = true;
    options.shell = shell;
    auto game = Game::create(options);
    if (!game) return nullptr;
    (*game)->start();
    for (int i = 0; i < 10; ++i) (*game)->engine().frame(1.0 / 60.0);
    return std::move(*game);
}

void BM_ScriptedShellRoundTripInFrames(benchmark::State& state) {
    auto game = startGame(R"(exec:sed -u 's/.*/{"method":"callMsg","argument":"x"}/')");
    if (!game) {
        state.SkipWithError("the game does not start");
        return;
    }
    engine::Engine& e = game->engine();
    auto* bridge = services::ShellBridge::of(e);
    double frames = 0;
    for (auto _ : state) {
        const auto before = bridge->deliveredCount();
        ClientIdeSystem::Control(ClientIde::Native, "105");
        // Frames at the window's pace: each frame takes 1/60 s of wall time.
        while (bridge->deliveredCount() == before) {
            const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
            e.frame(1.0 / 60.0);
            ++frames;
            std::this_thread::sleep_until(next);
        }
    }
    state.counters["frames_per_round_trip"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptedShellRoundTripInFrames)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ChannelCallbackOnTheMainThread(benchmark::State& state) {
    auto game = startGame("none");
    if (!game) {
        state.SkipWithError("the game does not start");
        return;
    }
    auto* bridge = services::ShellBridge::of(game->engine());
    const services::ShellMessage message{
        "callChannel",
        R"({"channelName":"huawei","mail":"kf@x.cn","moreGames":true,"ysclBtn":true,"showMail":true,"showAdIcon":false,"showExit":true,"showLogout":true,"platform":"Android"})",
        {}};
    for (auto _ : state) bridge->deliver(message);
}
BENCHMARK(BM_ChannelCallbackOnTheMainThread)->Unit(benchmark::kMicrosecond);

}  // namespace
