#pragma once
// GL textures of the images that materials and UI quads name, read from the content folder on
// first use and kept for the rest of the run.

#include <filesystem>
#include <string>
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
    GLuint get(const std::string& path);
    /// A 1 × 1 white texture: "no texture" in shaders that always sample one.
    GLuint white() const { return white_; }
    std::size_t size() const { return textures_.size(); }

private:
    GLuint load(const std::string& path);

    std::filesystem::path contentRoot_;
    GLuint white_ = 0;
    std::unordered_map<std::string, GLuint> textures_;
};

}  // namespace window
