// Mesh files ("drivesim-mesh-1"): parsed as the content cache parses them; a mesh that loads is
// valid and survives its own JSON form.

#include "FuzzSupport.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    auto doc = engine::parseJsonText(fuzz::text(data, size), "fuzz.mesh.json");
    if (!doc) return 0;
    auto mesh = engine::meshFromJson(*doc, "fuzz.mesh.json");
    if (!mesh) return 0;
    fuzz::check((*mesh)->validate().has_value(), "a mesh that loads is valid");
    auto again = engine::meshFromJson(engine::meshToJson(**mesh), "again");
    fuzz::check(again.has_value(), "a loaded mesh's own JSON loads");
    return 0;
}
