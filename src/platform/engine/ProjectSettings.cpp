/*
 * Loads the project settings and answers questions about layers, tags and which layers collide.
 * load starts from the constructor's defaults and lets each section present in the document change
 * them in a fixed order: layer names come first, because both collision sections look layers up by
 * name. The collision matrix is one 32-bit word per layer, and after the initial fill its bits
 * change only through setLayersCollide, which keeps it symmetric. A bad entry ends the load with
 * an error, so half-read settings are not returned.
 */
#include "ProjectSettings.h"

#include <nlohmann/json.hpp>

#include "JsonFile.h"

namespace engine {

ProjectSettings::ProjectSettings() {
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";
    tags_ = {"Untagged", "MainCamera", "Player"};
    // All bits set: every pair of layers touches until a section of the file says otherwise.
    collision_.fill(0xFFFFFFFFu);
}

Result<ProjectSettings> ProjectSettings::load(const std::filesystem::path& file) {
    auto parsed = readJsonFile(file, "project settings");
    if (!parsed) return makeError(parsed.error());
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) return makeError(file.string() + ": not a JSON object");
    ProjectSettings settings;
    if (doc.contains("layers")) {
        const auto& layers = doc["layers"];
        if (!layers.is_object()) return makeError(file.string() + ": /layers must map layer indices to names");
        // A given section replaces the default names as a whole, so "Water" is gone unless the
        // file lists it again.
        settings.layers_.fill({});
        for (const auto& [key, value] : layers.items()) {
            int index = -1;
            try {
                // std::stoi throws on a key that has no number or one too large for int; index
                // then stays -1, and the check below reports it along with out-of-range keys such
                // as "32".
                index = std::stoi(key);
            } catch (...) {
            }
            if (index < 0 || index >= kLayerCount || !value.is_string()) {
                return makeError(file.string() + ": /layers/" + key + " must be an index 0-31 naming a text");
            }
            settings.layers_[static_cast<std::size_t>(index)] = value.get<std::string>();
        }
    }
    if (doc.contains("tags")) {
        const auto& tags = doc["tags"];
        if (!tags.is_array()) return makeError(file.string() + ": /tags must be a list of texts");
        // The list replaces the default tags, but "Untagged" stays first even when the file leaves
        // it out. Repeats are dropped, so ["Player", "Player"] gives Untagged and Player.
        settings.tags_ = {"Untagged"};
        for (const auto& tag : tags) {
            if (!tag.is_string()) return makeError(file.string() + ": /tags must be a list of texts");
            if (!settings.hasTag(tag.get<std::string>())) settings.tags_.push_back(tag.get<std::string>());
        }
    }
    if (doc.contains("ignoreCollisions")) {
        // Pairs of layer names that never touch; every other pair does.
        const auto& pairs = doc["ignoreCollisions"];
        if (!pairs.is_array()) return makeError(file.string() + ": /ignoreCollisions must be a list of [layer, layer] pairs");
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const auto& pair = pairs[i];
            const std::string where = file.string() + ": /ignoreCollisions/" + std::to_string(i);
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return makeError(where + " must be a pair of layer names");
            }
            auto a = settings.layerIndex(pair[0].get<std::string>());
            auto b = settings.layerIndex(pair[1].get<std::string>());
            if (!a || !b) return makeError(where + " names a layer that /layers does not define");
            // With Water on 4 and UI on 5, this pair clears bit 5 of row 4 and bit 4 of row 5.
            settings.setLayersCollide(*a, *b, false);
        }
    }
    if (doc.contains("onlyCollideWith")) {
        // Layers that touch only the listed layers: {"ZoneTrigger": ["PlayerCar"]}.
        const auto& only = doc["onlyCollideWith"];
        if (!only.is_object()) return makeError(file.string() + ": /onlyCollideWith must map a layer to a list of layers");
        for (const auto& [name, list] : only.items()) {
            auto a = settings.layerIndex(name);
            if (!a || !list.is_array()) return makeError(file.string() + ": /onlyCollideWith/" + name + " must name a layer and list layers");
            // The whole row is cleared first, the layer's own bit included, so a layer touches
            // itself only when its list says so. This section runs after ignoreCollisions, so a
            // pair listed here touches even if it was ignored there.
            for (int b = 0; b < kLayerCount; ++b) settings.setLayersCollide(*a, b, false);
            for (const auto& other : list) {
                auto b = other.is_string() ? settings.layerIndex(other.get<std::string>()) : std::nullopt;
                if (!b) return makeError(file.string() + ": /onlyCollideWith/" + name + " lists a layer that /layers does not define");
                settings.setLayersCollide(*a, *b, true);
            }
        }
    }
    return settings;
}

std::optional<int> ProjectSettings::layerIndex(std::string_view name) const {
    for (int i = 0; i < kLayerCount; ++i) {
        // Unnamed slots hold empty strings, so without the first test an empty name would match
        // one of them. When two layers share a name, the lower index wins.
        if (!layers_[static_cast<std::size_t>(i)].empty() && layers_[static_cast<std::size_t>(i)] == name) return i;
    }
    return std::nullopt;
}

const std::string& ProjectSettings::layerName(int index) const {
    // Gives the returned reference something that outlives the call when the index is out of
    // range.
    static const std::string none;
    return index >= 0 && index < kLayerCount ? layers_[static_cast<std::size_t>(index)] : none;
}

std::uint32_t ProjectSettings::layerMask(const std::vector<std::string>& names) const {
    std::uint32_t mask = 0;
    for (const auto& n : names) {
        // Default on 0 and UI on 5 give 1 | 32 = 33.
        if (auto i = layerIndex(n)) mask |= 1u << *i;
    }
    return mask;
}

bool ProjectSettings::hasTag(std::string_view tag) const {
    for (const auto& t : tags_) {
        if (t == tag) return true;
    }
    return false;
}

bool ProjectSettings::layersCollide(int a, int b) const {
    // The range check has to come before the shift: shifting a 32-bit value by a negative count or
    // by 32 and more is undefined.
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (collision_[static_cast<std::size_t>(a)] >> b) & 1u;
}

// Writes bit b of row a and bit a of row b, so a reader may look at either row. Indices out of
// range change nothing. When a equals b, both references name the same word and the second write
// has no further effect.
void ProjectSettings::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    auto& ra = collision_[static_cast<std::size_t>(a)];
    auto& rb = collision_[static_cast<std::size_t>(b)];
    if (collide) {
        ra |= 1u << b;
        rb |= 1u << a;
    } else {
        ra &= ~(1u << b);
        rb &= ~(1u << a);
    }
}

}  // namespace engine
