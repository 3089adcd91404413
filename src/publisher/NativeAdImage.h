#pragma once
// One image of a native-ad card: fetched by address (platform/services/ImageFetch.h) and set on
// its sprite, as a frame task of the canvas. The task logs each step as the canvases do; a
// failure leaves the sprite empty. A task whose card was reset meanwhile (a newer ad, a close)
// drops what arrives, so an old ad's picture never lands on the next card.

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

namespace ui {
class Sprite;
}

/// Downloads `url` into `target`; `logErrorsAsErrors` for the icon canvas. `generation` is the
/// card's at the start; `current` reads the card's now.
engine::FrameTask DownloadNativeAdImage(engine::Component& canvas, std::string url, engine::Ref<ui::Sprite> target,
                                       bool logErrorsAsErrors, std::uint64_t generation, const std::uint64_t* current);
