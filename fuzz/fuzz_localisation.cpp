// Localisation tables (content/localisation/<Language>.json): one table loaded, the language
// switched to it, and every key looked up.

#include <string_view>

#include "FuzzSupport.h"
#include "platform/ui/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    ui::Localization tables;
    const std::string json = fuzz::text(data, size);
    if (!tables.loadTable("Fuzz", json, "Fuzz.json")) {
        fuzz::check(!tables.hasLanguage("Fuzz"), "a table that failed is not available");
        return 0;
    }
    fuzz::check(tables.setLanguage("Fuzz").has_value(), "a loaded table can be switched to");
    (void)tables.get("MainMenu_Play");
    (void)tables.get(std::string_view(json).substr(0, 64));
    return 0;
}
