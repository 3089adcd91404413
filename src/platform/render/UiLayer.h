#pragma once
// UI drawn over the 3D view by something other than the UI toolkit's roots.
//
// Each frame the front end draws, over the 3D view and in this order: the UI toolkit's active
// roots (ui::UiRoot, by sort order, UiToolkit.h), then the list of the render::UiLayer that is
// provided as an engine service (if one is), then the window's frame overlay (F3). Every list is
// a ui::DrawList (platform/ui/DrawList.h): quads and text runs in painting order, in pixels of the
// drawable area, origin at the bottom-left (the way engine::Input reports pointers), each item
// clipped to its own rectangle when `clipped` is set.

#include <glm/glm.hpp>

#include "platform/ui/DrawList.h"

namespace ui {
class Font;
}

namespace render {

/// What the UI needs to know about the frame it draws.
struct UiFrame {
    glm::ivec2 screenSize{0};  ///< drawable pixels
    /// The Default font, which draws runs that name no font: measure them with it.
    const ui::Font* text = nullptr;
};

class UiLayer {
public:
    virtual ~UiLayer() = default;
    /// Appends this frame's items to `out` (which the front end has cleared). Texture and font
    /// names are views that must stay valid until the frame is drawn; texts are copied.
    virtual void buildUi(ui::DrawList& out, const UiFrame& frame) = 0;
};

}  // namespace render
