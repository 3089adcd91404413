#pragma once
// How the front end draws the embedded native shell's screen (services::ShellScreen) over the
// game and its HUD (toasts show over it, as a phone's toasts over any app), in the HUD's look (dark slate panels with a light edge, the orange
// accent of a pressed HUD button):
//   rewarded video   the whole screen dark, the title and the countdown in the middle, a close
//                    button in the top-right corner (orange once the reward has been granted)
//   interstitial     the whole screen dark slate, the title in the middle, the close button
//   quit dialog      the game dimmed, a panel with the question, No and Yes side by side
//   privacy / more   the game dimmed, a panel with the title, the page's lines and Close below
// Sizes follow the screen's shorter side, so a landscape desktop and a portrait phone read alike.
// Every text is wrapped (and cut with "…" past what fits) inside its panel or button.

#include <optional>
#include <string>
#include <vector>

#include "platform/render/UiLayer.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Geometry.h"

namespace render {

struct ShellScreenButton {
    services::ShellAction action = services::ShellAction::Close;
    ui::Rect rect;      ///< drawable pixels, origin bottom-left
    std::string text;
    bool primary = false;  ///< drawn in the accent colour: the answer the screen suggests
};

/// Where the screen's buttons are at this frame's size; empty when nothing is shown (or without
/// `frame.text`). The front end hit-tests clicks with it, so it matches what buildShellScreen draws.
std::vector<ShellScreenButton> layoutShellScreenButtons(const services::ShellScreen& screen, const UiFrame& frame);

/// The action of the button under `point`, if any.
std::optional<services::ShellAction> shellScreenActionAt(const std::vector<ShellScreenButton>& buttons, glm::vec2 point);

/// Appends the screen to `out`; `pressed` is the button the player holds down (drawn pressed).
/// Nothing for ShellScreen::Kind::None or without `frame.text`.
void buildShellScreen(const services::ShellScreen& screen, const UiFrame& frame, ui::DrawList& out,
                      std::optional<services::ShellAction> pressed = std::nullopt);

}  // namespace render
