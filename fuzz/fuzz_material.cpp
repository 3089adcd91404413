// Material files: parsed as the content cache parses them; a material that loads survives its
// own JSON form.

#include "FuzzSupport.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    auto doc = engine::parseJsonText(fuzz::text(data, size), "fuzz.material.json");
    if (!doc) return 0;
    auto material = engine::materialFromJson(*doc, "fuzz.material.json");
    if (!material) return 0;
    auto again = engine::materialFromJson(engine::materialToJson(**material), "again");
    fuzz::check(again.has_value(), "a loaded material's own JSON loads");
    return 0;
}
