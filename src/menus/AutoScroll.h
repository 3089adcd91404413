#pragma once
// Scrolls the scroll view on its object back and forth on its own: every frame, after the other
// updates, the content moves by `scrollSpeed` × `scrollDirection` UI units (per frame, not per
// second), and turns back each time it reaches an end. A glide of the view stops hard at the ends
// (a springy view is made momentum-only), so the content only ever overshoots by one step.

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class ScrollView;
}

class AutoScroll : public engine::Component {
public:
    static void describe(engine::ComponentType<AutoScroll>& type);  ///< `scrollSpeed`

    engine::Ref<ui::ScrollView> mScrollView;  ///< found on the own object at start
    float scrollSpeed = 0.5f;                  ///< UI units per frame; its sign is the direction
    glm::vec3 scrollDirection{0.0f};           ///< down, or right for a horizontal view; set at start

    void InvertScrollDirection() { scrollSpeed = -scrollSpeed; }

    void onStart() override;
    void onLateFrame() override;
};

namespace menus {

/// Prepares a scroll view for scrolling on its own: momentum with spring becomes momentum only.
/// Returns the direction to scroll in: down, or right when the view moves horizontally.
glm::vec3 prepareAutoScroll(ui::ScrollView& view);

/// One step of scrolling on its own: while the view springs back from an end it holds; when the
/// content has passed an end moving outwards, the view is asked to pull it back (not instantly)
/// and the function returns true (turn round); else the content moves by `step`. Content that
/// fits in the view does not move.
bool autoScrollStep(ui::ScrollView& view, glm::vec2 step);

}  // namespace menus
