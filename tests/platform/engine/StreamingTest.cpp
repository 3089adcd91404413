// Scenes that load in the background: objects made a piece at a time within the frame's load
// budget, the scene appearing whole in one frame; mesh and material files read while the scene
// file is parsed.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/ContentCache.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RenderComponents.h"
#include "support/EngineFixture.h"

namespace {

class ContentDir {
public:
    ContentDir() : root_(std::filesystem::temp_directory_path() / ("drivesim-streaming-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "meshes");
    }
    ~ContentDir() { std::filesystem::remove_all(root_); }
    void write(const std::string& path, const std::string& text) const { std::ofstream(root_ / path) << text; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

/// A scene of `roots` root entities "R0"…, each with a Probe labelled after it.
std::string probeScene(int roots) {
    std::string text = R"({"entities": [)";
    for (int i = 0; i < roots; ++i) {
        if (i > 0) text += ",";
        text += R"({"name": "R)" + std::to_string(i) + R"(", "components": [{"type": "Probe", "fields": {"label": "r)" +
                std::to_string(i) + R"("}}]})";
    }
    return text + "]}";
}

constexpr const char* kSquare = R"({"format": "drivesim-mesh-1", "positions": [0,0,0, 1,0,0, 1,0,1, 0,0,1],
                                    "submeshes": [[0, 2, 1, 0, 3, 2]]})";

/// An engine on `dir` whose asynchronous loads really run in the background, with `budget`
/// seconds of main-thread building per frame.
std::unique_ptr<engine::Engine> streamingEngine(const ContentDir& dir, double budget, const std::vector<std::string>& scenes) {
    engine::EngineOptions options;
    options.contentRoot = dir.root();
    options.loadProjectFiles = false;
    options.loadBudgetSeconds = budget;
    auto e = std::make_unique<engine::Engine>(options);
    e->registry().add<Probe>("Probe").field("label", &Probe::label).field("value", &Probe::value).field("other", &Probe::other);
    engine::registerRenderComponents(e->registry());
    engine::BuildList list;
    for (std::size_t i = 0; i < scenes.size(); ++i) list.add({static_cast<int>(i), scenes[i], "scenes/" + scenes[i] + ".json"});
    e->scenes().setBuildList(std::move(list));
    return e;
}

/// Waits (without running frames) until the worker of `op` has read and checked its file.
void waitUntilParsed(const engine::LoadOperation& op) {
    for (int i = 0; i < 5000 && op.progress() < 0.9f; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// Runs frames until `op` is done (sleeping while its worker reads); returns the frames run. The
/// limit is generous: on a loaded machine the worker may wait seconds for a core.
int framesUntilDone(engine::Engine& e, const engine::LoadOperation& op, int limit = 20000) {
    int frames = 0;
    while (!op.isDone() && frames < limit) {
        e.frame(1.0 / 60.0);
        ++frames;
        if (!op.isDone() && op.progress() < 0.9f) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

}  // namespace

TEST(Streaming, AnAsyncSceneIsBuiltOverSeveralFramesAndAppearsWholeInOne) {
    ContentDir dir;
    dir.write("scenes/Many.json", probeScene(6));
    journal().clear();
    // No budget at all: one step a frame (a root's objects, or one component's fields).
    auto e = streamingEngine(dir, 0.0, {"Many"});
    auto op = e->scenes().loadSceneAsync("Many");
    ASSERT_TRUE(op);
    int building = 0;
    while (!op->isDone() && building < 2000) {
        e->frame(1.0 / 60.0);
        if (op->isDone()) break;
        if (op->progress() < 0.9f) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++building;
        EXPECT_EQ(e->find("R0"), nullptr) << "nothing of a scene is found before it is loaded";
        EXPECT_FALSE(e->scenes().sceneByName("Many").isLoaded());
        EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->error().empty());
    // Six roots and six components' fields: at least eleven frames went by before the last step.
    EXPECT_GE(building, 11);
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    for (int i = 0; i < 6; ++i) EXPECT_NE(e->find("R" + std::to_string(i)), nullptr);
    // Every object was created and enabled in the one frame the scene appeared.
    const auto created = [] {
        std::vector<std::string> lines;
        for (const auto& line : journal()) {
            if (line.find(":create") != std::string::npos) lines.push_back(line.substr(0, line.find(':')));
        }
        return lines;
    }();
    ASSERT_EQ(created.size(), 6u);
    for (const auto& frame : created) EXPECT_EQ(frame, created.front());
    EXPECT_EQ(e->find("R3")->getComponent<Probe>()->label, "r3");
}

TEST(Streaming, LoadsShareTheBudgetAndCompleteInTheOrderAsked) {
    ContentDir dir;
    dir.write("scenes/First.json", probeScene(4));
    dir.write("scenes/Second.json", probeScene(1));
    auto e = streamingEngine(dir, 0.0, {"First", "Second"});
    auto first = e->scenes().loadSceneAsync("First");
    auto second = e->scenes().loadSceneAsync("Second");
    std::vector<std::string> order;
    e->scenes().addLoadedListener([&](const engine::Scene& s, engine::LoadMode) { order.push_back(s.name()); });
    framesUntilDone(*e, *second);
    framesUntilDone(*e, *first);
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Second"}));
}

TEST(Streaming, AGenerousBudgetBuildsAWholeSceneInOneFrame) {
    ContentDir dir;
    dir.write("scenes/Many.json", probeScene(50));
    auto e = streamingEngine(dir, 10.0, {"Many"});
    auto op = e->scenes().loadSceneAsync("Many");
    waitUntilParsed(*op);
    e->frame(1.0 / 60.0);
    EXPECT_TRUE(op->isDone()) << "built and activated in the first frame after the worker was done";
}

TEST(Streaming, StoppingTheEngineDuringABuildLeavesNothingBehind) {
    ContentDir dir;
    dir.write("scenes/Many.json", probeScene(20));
    journal().clear();
    auto e = streamingEngine(dir, 0.0, {"Many"});
    auto op = e->scenes().loadSceneAsync("Many");
    waitUntilParsed(*op);
    for (int i = 0; i < 5; ++i) e->frame(1.0 / 60.0);  // part of the way
    ASSERT_FALSE(op->isDone());
    e.reset();  // the sanitizer build checks that the half-made objects are freed
    for (const auto& line : journal()) EXPECT_EQ(line.find(":create"), std::string::npos) << line;
}

namespace {
/// Checked on the loading thread, slowly: one millisecond a component, as a big mesh would take.
struct SlowCheck : engine::Component {};
std::atomic<int> slowChecks{0};
}  // namespace

TEST(Streaming, StoppingTheEngineWhileAFileIsParsedGivesThatParseUp) {
    ContentDir dir;
    std::string text = R"({"entities": [)";
    for (int i = 0; i < 2000; ++i) text += std::string(i ? "," : "") + R"({"components": [{"type": "SlowCheck"}]})";
    dir.write("scenes/Slow.json", text + "]}");
    auto e = streamingEngine(dir, 0.0, {"Slow"});
    slowChecks = 0;
    e->registry().add<SlowCheck>("SlowCheck").check([](const engine::Json&, engine::ValidateContext&) -> engine::Result<void> {
        ++slowChecks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    });
    auto op = e->scenes().loadSceneAsync("Slow");
    ASSERT_TRUE(op);
    for (int i = 0; i < 5000 && slowChecks.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(slowChecks.load(), 0) << "the worker never started";
    // Shutting down tells the worker to stop and joins it: it gives up at the next component,
    // not two seconds later at the end of the file.
    e.reset();
    EXPECT_LT(slowChecks.load(), 1000);
    EXPECT_FALSE(op->isDone());
}

TEST(Streaming, ACancelledParseSaysSoAndKeepsNothingHalfRead) {
    ContentDir dir;
    dir.write("scenes/Plain.json", R"({"entities": [{"template": "T.json"}]})");
    dir.write("T.json", R"({"name": "T", "components": [{"type": "Probe", "fields": {"label": "t"}}]})");
    auto e = streamingEngine(dir, 0.0, {"Plain"});
    std::atomic<bool> cancel{true};
    auto cancelled = e->templates().loadScene("scenes/Plain.json", &cancel);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message, "scenes/Plain.json: " + std::string(engine::kLoadCancelled));
    // Nothing of the given-up parse stays behind: read again, the scene and its template are whole.
    cancel = false;
    auto whole = e->templates().loadScene("scenes/Plain.json", &cancel);
    ASSERT_TRUE(whole) << whole.error().message;
    ASSERT_EQ(whole->roots.size(), 1u);
    ASSERT_TRUE(whole->roots[0].templateRoot);
    EXPECT_EQ(whole->roots[0].templateRoot->components.size(), 1u);
}

TEST(Streaming, MeshAndMaterialFilesAreReadWhileTheSceneIsParsed) {
    ContentDir dir;
    dir.write("meshes/Square.mesh.json", kSquare);
    dir.write("scenes/Floor.json", R"({"entities": [{"name": "Floor", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "meshes/Square.mesh.json"}}]}]})");
    auto e = streamingEngine(dir, 0.004, {"Floor"});
    auto op = e->scenes().loadSceneAsync("Floor");
    waitUntilParsed(*op);
    // The worker has read the mesh: the main thread is handed the very same one.
    auto cached = e->content().mesh("meshes/Square.mesh.json");
    ASSERT_TRUE(cached) << cached.error();
    EXPECT_EQ((*cached)->triangleCount(), 2u);
    framesUntilDone(*e, *op);
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->error().empty()) << op->error();
}

TEST(Streaming, ASceneNamingABadMeshFileFailsWhileParsedAndNamesTheFile) {
    ContentDir dir;
    dir.write("meshes/Broken.mesh.json", R"({"format": "drivesim-mesh-1", "positions": [0, 0], "submeshes": []})");
    dir.write("scenes/Floor.json", R"({"entities": [{"name": "Floor", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "meshes/Broken.mesh.json"}}]}]})");
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::Log::get().addSink(capture);
    auto e = streamingEngine(dir, 0.004, {"Floor"});
    auto op = e->scenes().loadSceneAsync("Floor");
    framesUntilDone(*e, *op);
    engine::Log::get().removeSink(capture);
    ASSERT_TRUE(op->isDone());
    EXPECT_NE(op->error().find("Broken.mesh.json"), std::string::npos) << op->error();
    EXPECT_NE(op->error().find("scenes/Floor.json"), std::string::npos) << op->error();
    EXPECT_FALSE(e->scenes().sceneByName("Floor").isValid());
    EXPECT_EQ(e->find("Floor"), nullptr);
}

TEST(ContentCache, ReadsAFileOnceForAllThreadsAndForgetsFailures) {
    ContentDir dir;
    dir.write("meshes/Square.mesh.json", kSquare);
    engine::ContentCache cache(dir.root());
    std::vector<engine::MeshPtr> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            auto m = cache.mesh("meshes/Square.mesh.json");
            if (m) got[i] = *m;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& m : got) EXPECT_EQ(m, got.front());
    ASSERT_NE(got.front(), nullptr);

    // A file that fails is read again next time: once fixed, it loads.
    EXPECT_FALSE(cache.mesh("meshes/Later.mesh.json"));
    dir.write("meshes/Later.mesh.json", kSquare);
    EXPECT_TRUE(cache.mesh("meshes/Later.mesh.json"));
}

TEST(ContentCache, PathsStayInsideTheContentFolder) {
    ContentDir dir;
    engine::ContentCache cache(dir.root());
    for (const char* path : {"../outside.mesh.json", "/etc/passwd", "meshes/../../x.json"}) {
        auto m = cache.mesh(path);
        ASSERT_FALSE(m) << path;
        EXPECT_NE(m.error().message.find("must stay inside the content folder"), std::string::npos) << m.error();
    }
}

TEST(ContentCache, ReadsMeshesAsTheMeshLoaderDoesWhateverTheBytes) {
    // The cache's own read of a mesh (one that can give up at shutdown) must accept and refuse
    // exactly what loadMeshFile does: the shipped square, then mangled copies of it.
    ContentDir dir;
    const std::string good = kSquare;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 400; ++i) {
        std::string text = good;
        if (i % 4 == 0) {
            text.resize(next() % text.size());
        } else {
            for (int k = 0; k < 1 + i % 3; ++k) text[next() % text.size()] = static_cast<char>("[]{},:\"0-e.x\\ "[next() % 15]);
        }
        if (i == 1) text = std::string(200, '[') + std::string(200, ']');  // deeper than the limit
        const std::string path = "meshes/M" + std::to_string(i) + ".mesh.json";
        dir.write(path, text);
        engine::ContentCache cache(dir.root());
        auto viaCache = cache.mesh(path);
        auto direct = engine::loadMeshFile(dir.root() / path);
        ASSERT_EQ(static_cast<bool>(viaCache), static_cast<bool>(direct)) << text;
        if (direct) {
            EXPECT_EQ((*viaCache)->triangleCount(), (*direct)->triangleCount());
            EXPECT_EQ((*viaCache)->name, (*direct)->name);
        } else {
            EXPECT_EQ(viaCache.error().message, direct.error().message) << text;
        }
    }
}

TEST(ContentCache, MeshReadsFailOnceStopped) {
    ContentDir dir;
    dir.write("meshes/Square.mesh.json", kSquare);
    engine::ContentCache cache(dir.root());
    cache.stopLoading();
    auto stopped = cache.mesh("meshes/Square.mesh.json");
    ASSERT_FALSE(stopped);
    EXPECT_NE(stopped.error().message.find("the run is ending"), std::string::npos) << stopped.error();
}
