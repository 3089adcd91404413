#pragma once
// Maps between screen pixels (origin bottom-left) and a UI root's space (UI units, origin at the
// bottom-left of the screen). A UI root scales uniformly, so the mapping is one factor.

#include <glm/glm.hpp>

namespace engine {
class Engine;
}

namespace ui {

class UiCamera {
public:
    /// Screen pixels per UI unit.
    float scale() const { return scale_; }
    /// Screen size in pixels, and the same area in UI units.
    glm::vec2 screenSize() const { return screen_; }
    glm::vec2 uiSize() const { return screen_ / scale_; }

    glm::vec2 screenToUi(glm::vec2 pixels) const { return pixels / scale_; }
    glm::vec2 uiToScreen(glm::vec2 ui) const { return ui * scale_; }
    /// A point of the UI's space (a widget's world centre) to screen pixels; z passes through.
    glm::vec3 worldToScreen(const glm::vec3& ui) const { return {ui.x * scale_, ui.y * scale_, ui.z}; }
    glm::vec3 screenToWorld(const glm::vec3& pixels) const { return {pixels.x / scale_, pixels.y / scale_, pixels.z}; }

    /// The camera of the engine's first active UI root that is not an overlay (UiRoot::hostRoot);
    /// null when there is none.
    static const UiCamera* main(const engine::Engine& engine);

private:
    friend class UiRoot;
    float scale_ = 1.0f;
    glm::vec2 screen_{1280.0f, 720.0f};
};

}  // namespace ui
