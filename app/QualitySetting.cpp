#include "QualitySetting.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

render::Quality storedQuality(const services::KeyValueStore& store) {
    const std::string text = store.getText(kQualityKey, engine::enumName(kDefaultQuality));
    if (auto quality = engine::enumFromName<render::Quality>(text)) return *quality;
    engine::logWarning("The stored quality \"" + text + "\" is not Low, Medium or High; drawing at " + engine::enumName(kDefaultQuality));
    return kDefaultQuality;
}

void storeQuality(services::KeyValueStore& store, render::Quality quality) { store.setText(kQualityKey, engine::enumName(quality)); }

render::Quality resolveQuality(engine::Engine& engine, std::optional<render::Quality> option) {
    auto* stores = engine.service<services::Stores>();
    if (!stores) return option.value_or(kDefaultQuality);
    if (option) {
        storeQuality(stores->protectedPrefs(), *option);
        return *option;
    }
    return storedQuality(stores->protectedPrefs());
}
