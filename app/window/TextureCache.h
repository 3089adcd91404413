#pragma once
// GL textures of the images that materials and UI quads name, read from the content folder on
// first use and kept for the rest of the run.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "GlApi.h"

namespace window {

class TextureCache {
public:
    explicit TextureCache(std::filesystem::path contentRoot);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture of an image under the content root (PNG, JPEG, TGA or BMP), with mipmaps and
    /// repeating edges, v = 0 at the image's bottom row. An image that cannot be read logs one
    /// warning and draws as white.
    GLuint get(std::string_view path);
    /// A 1 × 1 white texture: "no texture" in shaders that always sample one.
    GLuint white() const { return white_; }
    std::size_t size() const { return textures_.size(); }

private:
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    GLuint load(const std::string& path);

    std::filesystem::path contentRoot_;
    GLuint white_ = 0;
    std::unordered_map<std::string, GLuint, PathHash, std::equal_to<>> textures_;  ///< looked up by view, no copy
};

}  // namespace window
