/*
 * Decides the quality level of a run from three sources: the command line's option, the protected
 * store and a fallback. resolveQuality picks the level, and qualityChosen tells whether it came
 * from a choice or from the fallback. For a level nobody chose, QualityFromFrameRate collects
 * frame times and may step down once.
 */
#include "QualitySetting.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"
#include "vehicle/Manager_CarLoader.h"

render::Quality defaultQuality(bool softwareRenderer) { return softwareRenderer ? kSoftwareRendererQuality : kDefaultQuality; }

render::Quality storedQuality(const services::KeyValueStore& store, render::Quality fallback) {
    // The fallback's own name stands in for an absent key, so an empty store parses without the
    // warning below.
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
        // Storing the option makes it the choice of later starts too, and qualityChosen then finds
        // the key.
        storeQuality(stores->protectedPrefs(), *option);
        return *option;
    }
    return storedQuality(stores->protectedPrefs(), fallback);
}

bool qualityChosen(engine::Engine& engine, std::optional<render::Quality> option) {
    if (option) return true;
    auto* stores = engine.service<services::Stores>();
    return stores && stores->protectedPrefs().hasKey(kQualityKey);
}

bool playerCarInWorld(engine::Engine&) {
    const Manager_CarLoader* cars = Manager_CarLoader::instance();
    return cars && cars->playerCar();
}

std::optional<render::Quality> QualityFromFrameRate::addFrame(double seconds) {
    // Zero, negative and non-finite times are dropped, as they would spoil the total or the
    // division in medianFps.
    if (done_ || !std::isfinite(seconds) || seconds <= 0.0) return std::nullopt;
    frames_.push_back(seconds);
    total_ += seconds;
    if (total_ < kSeconds) return std::nullopt;
    done_ = true;
    // Measuring is over by now even if the level stays. With steady frames of 0.04 s, about 75 of
    // them fill the 3 seconds; the median is 25 frames a second, below 30, so Medium becomes Low.
    if (medianFps() >= kLowerBelowFps || level_ == render::Quality::Low) return std::nullopt;
    level_ = level_ == render::Quality::High ? render::Quality::Medium : render::Quality::Low;
    return level_;
}

double QualityFromFrameRate::medianFps() const {
    if (frames_.empty()) return 0.0;
    // Sorting works on a copy, which leaves the recorded frames in order and the method const.
    std::vector<double> sorted = frames_;
    // For an even count this is the longer of the two middle times: 0.01, 0.02, 0.04 and 0.05 s
    // give index 2, hence 0.04 s and 25 frames a second.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return 1.0 / *middle;
}
