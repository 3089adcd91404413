#include "TextureCache.h"

#include <cstring>
#include <vector>

#include <stb/stb_image.h>

#include "platform/engine/Log.h"

namespace window {

TextureCache::TextureCache(std::filesystem::path contentRoot) : contentRoot_(std::move(contentRoot)) {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &white_);
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

TextureCache::~TextureCache() {
    for (auto& [path, texture] : textures_) {
        if (texture != white_) gl::DeleteTextures(1, &texture);
    }
    gl::DeleteTextures(1, &white_);
}

GLuint TextureCache::get(std::string_view path) {
    if (path.empty()) return white_;
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    std::string key(path);
    const GLuint texture = load(key);
    textures_.emplace(std::move(key), texture);
    return texture;
}

GLuint TextureCache::load(const std::string& path) {
    const std::filesystem::path file = contentRoot_ / path;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        engine::logWarning("The texture " + file.string() + " cannot be read (" + std::string(stbi_failure_reason()) +
                           "); it draws as white");
        return white_;
    }
    // Images list their top row first; GL's v = 0 is the bottom.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(flipped.data() + static_cast<std::size_t>(h - 1 - y) * row, pixels + static_cast<std::size_t>(y) * row, row);
    }
    stbi_image_free(pixels);
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    gl::GenerateMipmap(GL_TEXTURE_2D);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

}  // namespace window
