/*
 * Maps a creative type to the media group a card shows, and lays out the close area from the ad's
 * configuration. Both functions keep no state.
 */
#include "publisher/NativeAdCard.h"

#include "platform/ui/Sprite.h"
#include "publisher/VluNaviteAdData.h"

NativeAdMedia NativeAdMediaFor(int creativeType) {
    switch (creativeType) {
        // Types above 100 share the group of the type 100 below: 104 goes with 4.
        case 2: case 3: case 4: case 102: case 103: case 104: return NativeAdMedia::Image;
        case 6: case 9: case 106: case 109: return NativeAdMedia::Video;
        case 7: case 107: return NativeAdMedia::Small;
        case 8: case 108: return NativeAdMedia::Three;
        default: return NativeAdMedia::None;
    }
}

void PlaceNativeAdCloseArea(ui::Sprite& closeArea, const VluADConfig& config) {
    closeArea.size = {static_cast<float>(config.closeBtnWidth), static_cast<float>(config.closeBtnHeight)};
    // The configured y is negated: closePosX 20 and closePosY 30 give (20, -30).
    closeArea.position = {static_cast<float>(config.closePosX), -static_cast<float>(config.closePosY)};
    // The close area's green, (0, 255, 34) at alpha 120 of 255 when drawn for testing.
    closeArea.color = engine::Color{0.0f, 1.0f, 34.0f / 255.0f, config.isTest ? 120.0f / 255.0f : 0.0f};
}
