/*
 * Builds the simulated ad networks from the content folder's settings and hands them to the
 * engine. A settings file that is absent or fails to load ends in a log line and an installation
 * with defaults, so the caller gets no error.
 */
#include "GameAds.h"

#include <cerrno>

#include "platform/engine/Log.h"
#include "platform/services/ads/SimulatedAdNetworks.h"

void installAdNetworks(engine::Engine& engine, std::optional<services::AdFill> fill) {
    const auto file = engine.contentRoot() / "ads" / "networks.json";
    services::SimulatedAdSettings settings;
    if (auto loaded = services::SimulatedAdSettings::load(file)) {
        settings = std::move(*loaded);
    } else if (loaded.error().code == ENOENT) {
        engine::logInfo("No " + file.string() + ": the ad networks answer with their defaults");
    } else {
        engine::logError(loaded.error().message + "; the ad networks answer with their defaults");
    }
    // Set after the file is read, so the option wins for interstitials and banners alike while the
    // file's other settings stay.
    if (fill) settings.interstitial = settings.banner = *fill;
    services::SimulatedAdNetworks::install(engine, std::make_shared<services::SimulatedAdNetworks>(std::move(settings)));
}
