// Template files: one entity, read from the content folder as an instance names it. The input is
// written as a template beside the game's own (in a scratch copy of the content folder made of
// links), loaded through the template library, and an instance of it is built and torn down.

#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "Game.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneBuild.h"
#include "platform/engine/SceneFile.h"

namespace {

const std::filesystem::path& scratchContent() {
    static const std::filesystem::path root = [] {
        const auto& dir = fuzz::scratchDirectory("content");
        std::filesystem::create_directories(dir / "fuzz");
        for (const auto& entry : std::filesystem::directory_iterator(DRIVESIM_CONTENT_DIR)) {
            std::filesystem::create_symlink(entry.path(), dir / entry.path().filename());
        }
        return dir;
    }();
    return root;
}

engine::Engine& templateEngine() {
    static std::unique_ptr<engine::Engine> e = [] {
        fuzz::quietLog();
        engine::EngineOptions options;
        options.contentRoot = scratchContent();
        options.deterministicLoads = true;
        auto made = std::make_unique<engine::Engine>(options);
        registerGameComponents(made->registry());
        return made;
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& e = templateEngine();
    {
        std::ofstream out(scratchContent() / "fuzz" / "Input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    e.templates().clear();
    auto templ = e.templates().get("fuzz/Input.json");
    if (!templ) return 0;
    // An instance of it, as a scene names one.
    auto desc = e.templates().parseScene(R"({"entities": [{"template": "fuzz/Input.json"}]})", "fuzz.scene.json");
    fuzz::check(desc.has_value(), "a template that loads must be instantiable from a scene");
    engine::SceneRecord record(99, "Fuzz", "fuzz.scene.json");
    std::vector<engine::Entity*> created;
    (void)engine::SceneBuilder(e).prepare(*desc, record, created);
    engine::SceneBuilder(e).destroyRecord(record);
    e.frame(0.0);
    return 0;
}
