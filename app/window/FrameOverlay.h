#pragma once
// The F3 overlay: frame times and what the renderer did, in the topmost spot, from the left, that
// covers none of the UI's buttons (so the HUD stays usable with it shown).

#include <string>
#include <vector>

#include "FrameStats.h"
#include "GlRenderer.h"
#include "platform/render/WorldDrawList.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Font.h"

namespace window {

struct OverlayData {
    FrameSummary recent;
    double drawListMs = 0.0;  ///< CPU time of culling and building the draw list
    double renderMs = 0.0;    ///< CPU time of issuing the GL calls
    render::DrawListStats drawList;
    RenderStats render;
    glm::ivec2 screen{0};
    bool vsync = true;
    render::Quality quality = render::Quality::Medium;
};

/// The overlay's lines of text.
std::vector<std::string> overlayLines(const OverlayData& data);
/// The overlay's panel on the screen: its size for the lines in `font`, placed clear of `avoid`
/// (screen rectangles of the buttons) where the screen has room.
ui::Rect overlayRect(const OverlayData& data, const ui::Font& font, const std::vector<ui::Rect>& avoid);
/// Appends the overlay (a dark panel with the lines, in `font`) to `out`, placed by overlayRect.
void buildOverlay(const OverlayData& data, const ui::Font& font, ui::DrawList& out, const std::vector<ui::Rect>& avoid = {});

}  // namespace window
