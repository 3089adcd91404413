#pragma once
// A scroll view: its entity's widget is the viewport (usually a clipping panel); `content`, a
// direct child widget, moves inside it when dragged. Motion runs on real time, so menus scroll
// while the game is paused. The viewport and content are expected to be upright and unscaled.
//
// Drag effects:
//   None               the content follows the finger and stops when let go
//   Momentum           it keeps gliding after release, slowing down, and stops hard at the ends
//   MomentumAndSpring  it may be pulled past the ends (at half the finger's speed) and springs
//                      back inside after release
// Bounds: the content's rectangle together with its direct children's. Content smaller than the
// viewport rests at the top (vertical) or left (horizontal).

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/Widget.h"

namespace ui {

enum class ScrollMovement : std::uint8_t { Horizontal, Vertical, Unrestricted };
enum class DragEffect : std::uint8_t { None, Momentum, MomentumAndSpring };

class ScrollView final : public engine::Component, public Control, public PressHandler, public DragHandler {
public:
    static void describe(engine::ComponentType<ScrollView>& type);  ///< the fields scene files may set
    engine::Ref<Widget> content;
    ScrollMovement movement = ScrollMovement::Vertical;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool keepInBounds = true;      ///< pull the content back inside after a drag or a glide
    /// Share of the glide speed left after one second (0…1).
    float momentumRetention = 0.135f;
    float springStrength = 8.0f;   ///< 1/s; higher springs back faster
    /// Runs when a drag of the view ends (a centre-on-child listens).
    Callbacks<> onDragFinished;
    /// Runs when a spring (back inside, or to a centred child) arrives.
    Callbacks<> onSpringFinished;

    /// Moves the content by UI units along the axes the view moves in.
    void moveContent(glm::vec2 delta);
    /// When the content lies (partly) outside the bounds, moves it back — at once, or with the
    /// spring — and returns true; false when it was inside.
    bool restrictWithinBounds(bool instant);
    /// Springs the content's position to `position` (UI units, the content's own position field).
    void springTo(glm::vec2 position, float strength);
    /// Stops gliding and springing.
    void stop();

    /// How far (UI units) the content must move to be within bounds; zero when it is.
    glm::vec2 boundsOffset() const;
    /// The content's bounds and the viewport's rectangle in the viewport's own space.
    Rect contentBounds() const;
    Rect viewBounds() const;
    /// The point of the viewport's space that the content's pivot is at for a given position.
    glm::vec2 contentPivotFor(glm::vec2 position) const;
    bool canMoveHorizontally() const { return movement != ScrollMovement::Vertical; }
    bool canMoveVertically() const { return movement != ScrollMovement::Horizontal; }

    bool isDragging() const { return dragging_; }
    bool isSpringing() const { return springing_; }
    /// UI units per second of the glide.
    glm::vec2 velocity() const { return velocity_; }

    void onPress(bool pressed) override;
    void onDragStart() override;
    void onDrag(glm::vec2 delta) override;
    void onDragEnd() override;
    void onFrame() override;

private:
    glm::vec2 axes() const { return {canMoveHorizontally() ? 1.0f : 0.0f, canMoveVertically() ? 1.0f : 0.0f}; }
    bool dragging_ = false;
    bool movedThisFrame_ = false;
    bool springing_ = false;
    glm::vec2 springTarget_{0.0f};
    float springRate_ = 8.0f;
    glm::vec2 velocity_{0.0f};
};

/// Forwards drags on its entity to a scroll view (the one in its parents when none is set), for
/// items that hear the drag themselves or live outside the view's tree.
class DragScroll final : public engine::Component, public Control, public DragHandler {
public:
    static void describe(engine::ComponentType<DragScroll>& type);  ///< the fields scene files may set
    engine::Ref<ScrollView> scrollView;

    void onDragStart() override;
    void onDrag(glm::vec2 delta) override;
    void onDragEnd() override;

private:
    ScrollView* view();
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::ScrollMovement, Horizontal, Vertical, Unrestricted);
DRIVESIM_ENUM_NAMES(ui::DragEffect, None, Momentum, MomentumAndSpring);
