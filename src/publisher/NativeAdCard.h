#pragma once
// What the two native-ad canvases share: which media group a creative type shows, the close
// area's placement and look.

#include <cstdint>
#include <string>

#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class Sprite;
}  // namespace ui
struct VluADConfig;

/// The media a card shows for a creative type.
enum class NativeAdMedia : std::uint8_t {
    None,   ///< 5, 105 and any other type: texts only
    Image,  ///< 2, 3, 4, 102, 103, 104: one big image
    Video,  ///< 6, 9, 106, 109: the video card's first image
    Small,  ///< 7, 107: a small image
    Three,  ///< 8, 108: three images
};
NativeAdMedia NativeAdMediaFor(int creativeType);

/// Sizes and places the close area (width, height at (x, −y)) and colours it: visible green
/// when `isTest`, else fully transparent (it still takes taps).
void PlaceNativeAdCloseArea(ui::Sprite& closeArea, const VluADConfig& config);

DRIVESIM_ENUM_NAMES(NativeAdMedia, None, Image, Video, Small, Three);
