#pragma once
// GL textures of the images that materials and UI quads name, read from the content folder and
// kept for the rest of the run.
//
// Reading an image (decoding it, flipping it, its mipmaps) is done on a worker thread, ahead of
// use: every image in the content's textures/ folder is queued when the cache starts, so a zone
// that arrives later finds its textures decoded. The GL half — one upload per mipmap level, no
// driver-side mipmap generation (which a software rasteriser runs as a draw per level, a few ms
// a texture) — happens on the GL thread: a few a frame ahead of use (`uploadReady`), or at first
// use. A texture asked for before the worker got to it is read at once on the GL thread, so a
// surface is never drawn without its texture.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "GlApi.h"

namespace window {

/// An image read for upload: RGBA8, rows bottom first (v = 0 at the image's bottom row), with its
/// mipmap chain down to 1 × 1, each level a 2 × 2 box filter of the one above (an odd last row
/// or column is folded into its neighbour's texels).
struct DecodedImage {
    struct Level {
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes
    };
    std::vector<Level> levels;  ///< empty: the image could not be read
    std::string error;          ///< why not
};

/// Reads an image file (PNG, JPEG, TGA or BMP) up to `maxSide` texels a side, as the GL half
/// uploads it. Pure CPU: safe on any thread.
DecodedImage decodeImage(const std::filesystem::path& file, int maxSide = 4096);
/// The mipmap chain below `base` (appended to `image.levels`, which holds only the base level).
void appendMipmaps(DecodedImage& image);

class TextureCache {
public:
    /// `prefetch`: queue the images of the content's textures/ folder for the worker at once.
    explicit TextureCache(std::filesystem::path contentRoot, bool prefetch = true);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture of an image under the content root (PNG, JPEG, TGA or BMP), with mipmaps and
    /// repeating edges, v = 0 at the image's bottom row. An image that cannot be read logs one
    /// warning and draws as white.
    GLuint get(std::string_view path);
    /// Uploads images the worker has read and nothing has used yet, for about `budgetMs` of the
    /// GL thread's time (at least one when any is ready); returns how many.
    std::size_t uploadReady(double budgetMs);
    /// A 1 × 1 white texture: "no texture" in shaders that always sample one.
    GLuint white() const { return white_; }
    /// Textures made so far (uploaded, or known to draw as white).
    std::size_t size() const { return textures_.size(); }

private:
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    GLuint upload(const std::string& path, const DecodedImage& image);
    void work();

    std::filesystem::path contentRoot_;
    GLuint white_ = 0;
    std::unordered_map<std::string, GLuint, PathHash, std::equal_to<>> textures_;  ///< looked up by view, no copy

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;                          ///< paths the worker has still to read
    std::unordered_map<std::string, DecodedImage> decoded_;  ///< read, not uploaded yet
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace window
