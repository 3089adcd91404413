#include "QualitySetting.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

render::Quality defaultQuality(bool softwareRenderer) { return softwareRenderer ? kSoftwareRendererQuality : kDefaultQuality; }

render::Quality storedQuality(const services::KeyValueStore& store, render::Quality fallback) {
    const std::string text = store.getText(kQualityKey, engine::enumName(fallback));
    if (auto quality = engine::enumFromName<render::Quality>(text)) return *quality;
    engine::logWarning("The stored quality \"" + text + "\" is not Low, Medium or High; drawing at " + engine::enumName(fallback));
    return fallback;
}

void storeQuality(services::KeyValueStore& store, render::Quality quality) { store.setText(kQualityKey, engine::enumName(quality)); }

render::Quality resolveQuality(engine::Engine& engine, std::optional<render::Quality> option, render::Quality fallback) {
    auto* stores = engine.service<services::Stores>();
    if (!stores) return option.value_or(fallback);
    if (option) {
        storeQuality(stores->protectedPrefs(), *option);
        return *option;
    }
    return storedQuality(stores->protectedPrefs(), fallback);
}
