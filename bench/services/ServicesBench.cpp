// The stores on the frame's critical path: protected reads (every physics step), protected
// writes, the end-of-frame hand-over, and the writer's time to disk.
//
// The store holds 200 entries, 100 plain and 100 protected, like a well-used game install.
// The data directory is made under DRIVESIM_BENCH_DIR, else the system's temporary directory:
// the time to disk depends on that file system.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

namespace {

using services::Stores;

class BenchStores {
public:
    BenchStores() {
        const char* base = std::getenv("DRIVESIM_BENCH_DIR");
        std::string pattern =
            ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
            "drivesim-bench-XXXXXX";
        dir_ = ::mkdtemp(pattern.data());
        auto opened = Stores::open(services::StoresSettings{dir_, services::StoreKey::generate().value()});
        if (!opened) std::abort();
        stores_ = std::move(opened).value();
        for (int i = 0; i < 100; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 4) {
                case 0: stores_->prefs().setBool("plainFlag" + n, true); break;
                case 1: stores_->prefs().setInt("plainCounter" + n, i); break;
                case 2: stores_->prefs().setFloat("plainVolume" + n, 0.5f); break;
                default: stores_->prefs().setText("plainSetting" + n, "some text value " + n); break;
            }
            switch (i % 4) {
                case 0: stores_->protectedPrefs().setBool("ABS" + n, true); break;
                case 1: stores_->protectedPrefs().setInt("RateUsCounter" + n, i); break;
                case 2: stores_->protectedPrefs().setFloat("Volume" + n, 0.75f); break;
                default: stores_->protectedPrefs().setText("ControlType" + n, "ARROWS"); break;
            }
        }
        stores_->protectedPrefs().setText("ControlType", "STEER");
        stores_->prefs().deleteKey("plainSetting99");  // 200 entries in all
        if (!stores_->flush()) std::abort();
    }
    ~BenchStores() {
        stores_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Stores& operator*() { return *stores_; }
    Stores* operator->() { return stores_.get(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<Stores> stores_;
};

void BM_ProtectedGetInt(benchmark::State& state) {
    BenchStores stores;
    services::ProtectedPrefs& store = stores->protectedPrefs();
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("RateUsCounter41", 0));
}
BENCHMARK(BM_ProtectedGetInt);

void BM_ProtectedGetText(benchmark::State& state) {
    BenchStores stores;
    services::ProtectedPrefs& store = stores->protectedPrefs();
    for (auto _ : state) benchmark::DoNotOptimize(store.getText("ControlType", "ARROWS"));
}
BENCHMARK(BM_ProtectedGetText);

void BM_ProtectedSetInt(benchmark::State& state) {
    BenchStores stores;
    services::ProtectedPrefs& store = stores->protectedPrefs();
    std::int32_t value = 0;
    for (auto _ : state) store.setInt("RateUsCounter41", ++value);  // a new value each time: a real write
}
BENCHMARK(BM_ProtectedSetInt);

/// Main-thread time of the end-of-frame hand-over after one change (the change itself not timed).
void BM_HandOverAfterOneChange(benchmark::State& state) {
    BenchStores stores;
    std::int32_t value = 0;
    for (auto _ : state) {
        stores->protectedPrefs().setInt("RateUsCounter41", ++value);
        const auto start = std::chrono::steady_clock::now();
        stores->handOver();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["entries"] = static_cast<double>(stores->prefs().size());
    state.counters["bytes"] = static_cast<double>(stores->prefs().snapshot().size());
}
BENCHMARK(BM_HandOverAfterOneChange)->UseManualTime();

/// From the change to the snapshot being on disk (written, fsynced, renamed, directory fsynced).
void BM_WriterTimeToDisk(benchmark::State& state) {
    BenchStores stores;
    std::int32_t value = 0;
    for (auto _ : state) {
        stores->protectedPrefs().setInt("RateUsCounter41", ++value);
        if (!stores->flush()) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriterTimeToDisk)->UseRealTime()->Unit(benchmark::kMillisecond);

/// Frames that change nothing: the hand-over is one branch.
void BM_HandOverNothingChanged(benchmark::State& state) {
    BenchStores stores;
    for (auto _ : state) stores->handOver();
}
BENCHMARK(BM_HandOverNothingChanged);

}  // namespace
