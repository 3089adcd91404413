#pragma once
// The event system: turns the engine's pointers into widget events, once per frame.
//
// One pass per frame (docs/ui.md): at the first fixed step of the frame, or in the per-frame
// calls when the frame has no step, so that a HUD button pressed in this frame's input is seen by
// this frame's physics steps. The pass lays out every active root, then for each pointer:
//   press     a pointer goes down on an object → onPress(true); it becomes the pointer's pressed
//             object, and the nearest drag receiver becomes its dragged object
//   drag      once the pointer has moved `dragThreshold` pixels: onDragStart, then onDrag(delta)
//             every frame it moves; a drag taken by another object than the pressed one (a scroll
//             view under a button) cancels the press: onPress(false), no click
//   drag-over the object under a held pointer changes → onDragOut to the old, onDragOver to the new
//   release   onPress(false) to the pressed object, onClick when released over it, onDragEnd
//   hover     the mouse (pointer 0, or the position the front end reports without a button)
//             enters or leaves an object → onHover(true/false); touches do not hover
// Objects are entities; see PointerHandlers.h for who hears which event.
//
// Several event systems may exist (each UI root adds one); the first enabled one drives the pass
// for every root of the engine, the others stay idle.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Input.h"

namespace ui {

class UiRoot;

/// A pointer the toolkit tracks, from the frame it went down to the frame it was released.
struct PointerState {
    int id = 0;                     ///< the engine's pointer id; 0 is the mouse
    glm::vec2 position{0.0f};       ///< screen pixels
    glm::vec2 delta{0.0f};          ///< screen pixels moved this frame
    glm::vec2 pressPosition{0.0f};  ///< where it went down
    /// The object this pointer presses; handlers may hand the press to another object (a slide
    /// button does), and the release then goes there.
    engine::Ref<engine::Entity> pressed;
    engine::Ref<engine::Entity> dragged;  ///< the object that hears this pointer's drag
    engine::Ref<engine::Entity> under;    ///< the object under the pointer (as a press would pick it)
    engine::Ref<engine::Entity> hit;      ///< the entity of the topmost input-taking widget under it
    bool dragging = false;          ///< a drag has started
    bool eligibleForClick = false;  ///< the release may still click
    bool isMouse() const { return id == 0; }
};

class EventSystem final : public engine::Component {
public:
    static void describe(engine::ComponentType<EventSystem>& type);  ///< the fields scene files may set
    float dragThreshold = 5.0f;  ///< screen pixels a held pointer moves before its drag starts

    /// The event system driving the engine's pass (its first enabled one), or null.
    static EventSystem* current(const engine::Engine& engine);

    /// Pointers being tracked now (held down), in the order they went down.
    const std::vector<PointerState>& pointers() const { return pointers_; }
    PointerState* pointer(int id);
    /// The pointer whose event is being sent; null outside the pass.
    PointerState* currentPointer() { return current_ >= 0 ? &pointers_[static_cast<std::size_t>(current_)] : nullptr; }
    /// Screen pixels of the last pointer event (press, move or release) the pass handled.
    glm::vec2 lastPointerPosition() const { return lastPosition_; }

    /// Where the mouse is while no button is held (the front end reports it; nullopt when the
    /// mouse is outside the window or the device has none). Only hover uses it.
    void setMousePosition(std::optional<glm::vec2> position) { mousePosition_ = position; }
    /// The object the mouse hovers, or null.
    engine::Entity* hovered() const { return hovered_.get(); }

    /// Runs the pass now. The engine calls it once per frame (see above); tests may too.
    void process();

    /// The entity of the topmost input-taking widget at a screen point over every root of the
    /// engine (highest sort order first), from the last layout.
    engine::Entity* raycast(glm::vec2 screen) const;

    // ----- sending events (also for handlers that pass a press on) -----
    /// Whether something on the entity hears any of the kinds (PointerEventKind mask).
    static bool receives(const engine::Entity& entity, std::uint8_t kinds);
    /// `from` or its nearest ancestor that hears any of `kinds`; null when none does.
    static engine::Entity* findReceiver(engine::Entity* from, std::uint8_t kinds);
    /// Each sends one event to the handlers on one entity (none on a null or dead entity).
    static void sendPress(engine::Entity* target, bool pressed);
    static void sendClick(engine::Entity* target);
    static void sendDragStart(engine::Entity* target);
    static void sendDrag(engine::Entity* target, glm::vec2 delta);
    static void sendDragEnd(engine::Entity* target);
    static void sendDragOver(engine::Entity* target);
    static void sendDragOut(engine::Entity* target);
    static void sendHover(engine::Entity* target, bool over);

    void onEnable() override;
    void onDisable() override;
    void onStep() override;
    void onFrame() override;

private:
    void processPointer(std::size_t index, const engine::Pointer& input, bool began);
    void release(std::size_t index, bool click);
    void updateHover();

    std::vector<PointerState> pointers_;
    std::vector<int> ended_;  ///< ids released in this pass
    int current_ = -1;
    glm::vec2 lastPosition_{0.0f};
    std::optional<glm::vec2> mousePosition_;
    engine::Ref<engine::Entity> hovered_;
    std::int64_t lastFrame_ = -1;
    std::vector<UiRoot*> layoutRoots_;          ///< scratch of process(): the roots laid out
    mutable std::vector<UiRoot*> hitRoots_;     ///< scratch of raycast(): the roots hit-tested
};

}  // namespace ui
