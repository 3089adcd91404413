#pragma once
// Project-wide settings from content/project.json: layer names, the layer collision matrix, tags.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Result.h"

namespace engine {

class ProjectSettings {
public:
    static constexpr int kLayerCount = 32;

    ProjectSettings();
    /// Reads a project file; on error the settings keep their defaults.
    static Result<ProjectSettings> load(const std::filesystem::path& file);

    /// Layer index of a name; nullopt when no layer has it.
    std::optional<int> layerIndex(std::string_view name) const;
    /// Name of a layer, empty when unnamed.
    const std::string& layerName(int index) const;
    /// Bit mask of the named layers; unknown names are ignored.
    std::uint32_t layerMask(const std::vector<std::string>& names) const;

    bool hasTag(std::string_view tag) const;
    const std::vector<std::string>& tags() const { return tags_; }

    /// Whether colliders on layers a and b touch (symmetric).
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);
    /// Mask of the layers that layer `a` touches.
    std::uint32_t collisionMask(int a) const { return collision_[static_cast<std::size_t>(a)]; }

private:
    std::array<std::string, kLayerCount> layers_;
    std::vector<std::string> tags_;
    std::array<std::uint32_t, kLayerCount> collision_{};
};

}  // namespace engine
