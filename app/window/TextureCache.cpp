/*
 * Decodes image files into flipped RGBA levels and turns them into GL textures, one per path. A
 * worker thread takes paths from a queue and leaves its results in a map; the GL thread collects
 * them, either in uploadReady() or when get() needs one. The mutex guards the queue, the results
 * and the stop flag, and is not held while decoding or uploading. The map of finished textures is
 * used by the GL thread alone and so needs no lock. Construction, destruction and uploads need the
 * GL context current.
 */
#include "TextureCache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include <stb/stb_image.h>

#include "platform/engine/Log.h"

namespace window {

namespace {

/// Images queued from textures/ at start: enough for any content folder, bounded for a hostile one.
constexpr std::size_t kMaxPrefetched = 512;

bool isImage(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes outside ASCII can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

}  // namespace

DecodedImage decodeImage(const std::filesystem::path& file, int maxSide) {
    DecodedImage out;
    int w = 0, h = 0, channels = 0;
    const std::string name = file.string();
    // The header first: a picture too large to hold is refused before its pixels are allocated.
    if (!stbi_info(name.c_str(), &w, &h, &channels)) {
        out.error = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        return out;
    }
    // At the default limit of 4096 a side, the base level takes at most 64 MiB (4096 x 4096 x 4
    // bytes).
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        out.error = "it is " + std::to_string(w) + " x " + std::to_string(h) + " texels, more than " + std::to_string(maxSide) + " a side";
        return out;
    }
    // The last argument asks for four channels whatever the file holds, so the row size below is
    // right for grey and RGB images too.
    stbi_uc* pixels = stbi_load(name.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        out.error = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        return out;
    }
    // Images list their top row first; GL's v = 0 is the bottom.
    DecodedImage::Level base{w, h, {}};
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    base.pixels.resize(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(base.pixels.data() + static_cast<std::size_t>(h - 1 - y) * row, pixels + static_cast<std::size_t>(y) * row, row);
    }
    stbi_image_free(pixels);
    out.levels.push_back(std::move(base));
    appendMipmaps(out);
    return out;
}

// Halves the last level until both sides are 1, rounding down as GL expects of a mipmap chain: 5 x
// 3 is followed by 2 x 1 and 1 x 1. Does nothing without a base level.
void appendMipmaps(DecodedImage& image) {
    if (image.levels.empty()) return;
    while (image.levels.back().width > 1 || image.levels.back().height > 1) {
        const DecodedImage::Level& above = image.levels.back();
        DecodedImage::Level level{std::max(above.width / 2, 1), std::max(above.height / 2, 1), {}};
        level.pixels.resize(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4);
        for (int y = 0; y < level.height; ++y) {
            // The source rows (and columns) this texel averages: two, or three at an odd edge.
            const int y0 = std::min(2 * y, above.height - 1);
            // The last texel reaches to the edge of the level above. Going from 5 x 3 to 2 x 1,
            // texel (1, 0) averages columns 2 to 4 and rows 0 to 2, nine texels in all. A side
            // that is already 1 gives a single row or column.
            const int y1 = (y == level.height - 1) ? above.height - 1 : std::min(2 * y + 1, above.height - 1);
            for (int x = 0; x < level.width; ++x) {
                const int x0 = std::min(2 * x, above.width - 1);
                const int x1 = (x == level.width - 1) ? above.width - 1 : std::min(2 * x + 1, above.width - 1);
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0, count = 0;
                    for (int sy = y0; sy <= y1; ++sy) {
                        for (int sx = x0; sx <= x1; ++sx) {
                            sum += above.pixels[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(above.width) + static_cast<std::size_t>(sx)) * 4 +
                                                static_cast<std::size_t>(c)];
                            ++count;
                        }
                    }
                    // Adding half the count rounds to nearest: a sum of 7 over 4 texels gives 9 /
                    // 4 = 2, where plain division would give 1.
                    level.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(x)) * 4 +
                                 static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + count / 2) / count);
                }
            }
        }
        // This may move the levels in memory, so `above` is dead from here on and is taken afresh
        // on the next pass.
        image.levels.push_back(std::move(level));
    }
}

TextureCache::TextureCache(std::filesystem::path contentRoot, bool prefetch) : contentRoot_(std::move(contentRoot)) {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &white_);
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (prefetch) {
        std::error_code error;
        std::vector<std::string> paths;
        // A folder that cannot be opened sets the error code and yields no entries, so the cache
        // then starts with an empty queue.
        for (const auto& entry : std::filesystem::directory_iterator(contentRoot_ / "textures", error)) {
            if (paths.size() >= kMaxPrefetched) break;
            // The stored path must be spelled as get() is asked for it, since the results are
            // looked up by this exact string.
            if (entry.is_regular_file(error) && isImage(entry.path())) paths.push_back("textures/" + entry.path().filename().string());
        }
        std::sort(paths.begin(), paths.end());
        queue_.assign(paths.begin(), paths.end());
    }
    // Started last: the queue and white_ are set up before the worker can run, so filling the
    // queue needs no lock.
    worker_ = std::thread([this] { work(); });
}

TextureCache::~TextureCache() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot check the flag, miss the change and then sleep
        // through the wake-up.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // Waits for at most the image being decoded, as the worker sees the flag before it takes
    // another.
    worker_.join();
    for (auto& [path, texture] : textures_) {
        // Unreadable images share white_, which is deleted once, after the loop.
        if (texture != white_) gl::DeleteTextures(1, &texture);
    }
    gl::DeleteTextures(1, &white_);
}

void TextureCache::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        // Decoding runs unlocked, so get() and uploadReady() are not held up by a slow file.
        lock.unlock();
        DecodedImage image = decodeImage(contentRoot_ / path);
        lock.lock();
        decoded_.insert_or_assign(path, std::move(image));
    }
}

GLuint TextureCache::get(std::string_view path) {
    if (path.empty()) return white_;
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    std::string key(path);
    std::optional<DecodedImage> image;
    {
        std::lock_guard lock(mutex_);
        if (auto found = decoded_.find(key); found != decoded_.end()) {
            image = std::move(found->second);
            decoded_.erase(found);
        } else {
            // Not read yet (or being read now: reading it twice costs less than waiting).
            std::erase(queue_, key);
        }
    }
    // Decoded on the calling thread, outside the lock, so the worker can go on meanwhile.
    if (!image) image = decodeImage(contentRoot_ / key);
    const GLuint texture = upload(key, *image);
    // An image that failed is kept too, as white_, so it is neither read nor warned about again.
    textures_.emplace(std::move(key), texture);
    return texture;
}

std::size_t TextureCache::uploadReady(double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    for (;;) {
        std::string path;
        DecodedImage image;
        {
            std::lock_guard lock(mutex_);
            if (decoded_.empty()) break;
            auto it = decoded_.begin();
            path = it->first;
            image = std::move(it->second);
            decoded_.erase(it);
        }
        // get() may have read this image itself while the worker was on it; the late copy is
        // dropped, so the texture handed out stays the one in use.
        if (!textures_.contains(path)) textures_.emplace(path, upload(path, image));
        ++count;
        // Checked after the work, so even a budget of 0 handles one image. With a budget of 2 ms
        // and uploads of 1.5 ms, the second ends at 3 ms and stops the loop.
        if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budgetMs) break;
    }
    return count;
}

GLuint TextureCache::upload(const std::string& path, const DecodedImage& image) {
    if (image.levels.empty()) {
        engine::logWarning("The texture " + (contentRoot_ / path).string() + " cannot be read (" + image.error + "); it draws as white");
        return white_;
    }
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        const DecodedImage::Level& level = image.levels[i];
        gl::TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       level.pixels.data());
    }
    // Tells GL where the chain ends: 256 x 64 has nine levels, so the last is 8. The mipmap filter
    // needs each level up to this one to be present.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.levels.size() - 1));
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

}  // namespace window
