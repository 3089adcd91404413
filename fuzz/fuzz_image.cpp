// Pictures fetched for native ads and promotions (PNG, JPEG): decoded within the limits; a picture
// that decodes has the pixels its size says.

#include "FuzzSupport.h"
#include "platform/services/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    // Smaller limits than the game's, so that a fuzzed header cannot make every run decode 16 MB.
    services::ImageDecodeLimits limits;
    limits.maxDimension = 512;
    limits.maxPixels = 512 * 512;
    auto image = services::decodeImage(fuzz::bytes(data, size), limits);
    if (!image) return 0;
    fuzz::check(image->width > 0 && image->height > 0 && image->width <= 512 && image->height <= 512, "within the limits");
    fuzz::check(image->rgba.size() == static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4,
                "RGBA pixels for the whole picture");
    return 0;
}
