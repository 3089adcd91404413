// Scene files: parsed as the loading thread parses them, with every game component's fields
// checked, then built (objects made, fields set, no hook run) and torn down again.

#include "FuzzSupport.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneBuild.h"
#include "platform/engine/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& e = fuzz::gameEngine();
    auto desc = e.templates().parseScene(fuzz::text(data, size), "fuzz.scene.json");
    if (!desc) return 0;
    engine::SceneRecord record(99, "Fuzz", "fuzz.scene.json");
    std::vector<engine::Entity*> created;
    (void)engine::SceneBuilder(e).prepare(*desc, record, created);
    engine::SceneBuilder(e).destroyRecord(record);
    e.frame(0.0);
    return 0;
}
