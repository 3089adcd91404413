#pragma once
// Decoding a fetched picture: PNG and JPEG only, recognised by their signatures, with the
// dimensions read from the header and checked before a single pixel is decoded, so a small
// file that claims a huge picture costs nothing.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/engine/Image.h"
#include "platform/engine/Result.h"

namespace services {

struct ImageDecodeLimits {
    int maxDimension = 2048;                 ///< pixels, either side
    std::int64_t maxPixels = 2048LL * 2048;  ///< width × height
};

/// The picture as RGBA, or an error that says why not ("not a PNG or JPEG image", "the image is
/// 9000 × 10 pixels; at most 2048 a side", the decoder's reason).
engine::Result<engine::Image> decodeImage(std::span<const std::uint8_t> bytes, const ImageDecodeLimits& limits = {});

}  // namespace services
