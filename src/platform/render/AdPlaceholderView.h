#pragma once
// How the front end draws the simulated ad networks' ads (services::AdScreen):
//   banner         a light strip across the screen's width at its edge, "Advertisement" in it,
//                  the smart banner's height: 32, 50 or 90 density-independent pixels as the
//                  screen is up to 400, up to 720 or more of them high (a pixel of density being
//                  the screen's shorter side / 360, a phone's)
//   interstitial   the whole screen, as the shell's interstitial looks (ShellScreenView): the
//                  title and the ad unit in the middle, the close button in the top-right corner
// The interstitial covers everything, the banner the game and its HUD.

#include <optional>

#include "platform/render/UiLayer.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/ads/SimulatedAdNetworks.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Geometry.h"

namespace render {

/// The banner strip's rectangle at this frame's size (drawable pixels, origin bottom-left).
ui::Rect adBannerRect(const UiFrame& frame, services::AdPosition position);

/// The interstitial as a full-screen screen of the shell's look; Kind::None when none is up.
services::ShellScreen adInterstitialScreen(const services::AdScreen& screen);

/// Appends the banner (if one is up) to `out`.
void buildAdBanner(const services::AdScreen& screen, const UiFrame& frame, ui::DrawList& out);

/// Appends the interstitial (if one is up) to `out`; `pressed` is the button held down.
void buildAdInterstitial(const services::AdScreen& screen, const UiFrame& frame, ui::DrawList& out,
                         std::optional<services::ShellAction> pressed = std::nullopt);

}  // namespace render
