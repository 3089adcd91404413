#pragma once
// Sprite atlases: one PNG image and a JSON file naming rectangles in it.
//
// content/ui/<Name>.json:
//   {"image": "Hud.png", "width": 512, "height": 512,
//    "sprites": [{"name": "button", "rect": [x, y, w, h], "border": [left, bottom, right, top]}]}
// `rect` is in image pixels with the origin at the image's top-left (the way images list their
// rows); `border` (optional, pixels) marks the nine-slice edges that keep their size when the
// sprite stretches. `image` is relative to the JSON file. The sprite list keeps the file's order.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Result.h"

namespace ui {

struct AtlasSprite {
    std::string name;
    glm::ivec4 rect{0};        ///< x, y (top-left origin), width, height in image pixels
    glm::vec4 border{0.0f};    ///< left, bottom, right, top in image pixels; zero for no slicing
    glm::vec2 uvMin{0.0f};     ///< texture coordinates of the bottom-left corner (v up)
    glm::vec2 uvMax{1.0f};     ///< of the top-right corner
    glm::vec2 size() const { return {static_cast<float>(rect.z), static_cast<float>(rect.w)}; }
    bool sliced() const { return border != glm::vec4(0.0f); }
};

class Atlas {
public:
    /// Reads `<contentRoot>/ui/<name>.json` and checks its image (a PNG whose size matches).
    /// The message names the file and says what to fix.
    static engine::Result<std::unique_ptr<Atlas>> load(const std::filesystem::path& contentRoot, std::string_view name);
    /// Builds an atlas from JSON text; `file` is the JSON file's path, for messages and the image.
    static engine::Result<std::unique_ptr<Atlas>> parse(const std::filesystem::path& contentRoot,
                                                        const std::filesystem::path& file, std::string_view json);

    const std::string& name() const { return name_; }
    /// The image's path under the content root ("ui/Hud.png"), as the draw list names textures.
    const std::string& texture() const { return texture_; }
    glm::ivec2 imageSize() const { return imageSize_; }
    /// Null when the atlas has no sprite of that name.
    const AtlasSprite* find(std::string_view spriteName) const;
    /// In the file's order.
    const std::vector<AtlasSprite>& sprites() const { return sprites_; }

private:
    Atlas() = default;
    std::string name_;
    std::string texture_;
    glm::ivec2 imageSize_{0};
    std::vector<AtlasSprite> sprites_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> byName_;
};

/// Width and height from a PNG file's header; an error when the file is not a readable PNG.
engine::Result<glm::ivec2> readPngSize(const std::filesystem::path& file);

}  // namespace ui
