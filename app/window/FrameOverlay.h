#pragma once
// The F3 overlay: frame times and what the renderer did, in the top-left corner.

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
};

/// The overlay's lines of text.
std::vector<std::string> overlayLines(const OverlayData& data);
/// Appends the overlay (a dark panel with the lines, in `font`) to `out`.
void buildOverlay(const OverlayData& data, const ui::Font& font, ui::DrawList& out);

}  // namespace window
