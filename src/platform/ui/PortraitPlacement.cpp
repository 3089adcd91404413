/*
 * Completes a portrait placement from the widget and swaps the widget's pivot as the orientation
 * changes. The setters bound in describe() mark what the scene gave in set_, and the first
 * select() copies the rest, once only, so values must be set before it.
 */
#include "platform/ui/PortraitPlacement.h"

#include "platform/engine/ComponentRegistry.h"

namespace ui {

void PortraitPlacement::select(Widget& w, bool portrait) {
    if (!completed_) {
        completed_ = true;
        // Anchors and pivot share one bit: giving only anchorMin leaves anchorMax and pivot at
        // this component's own values.
        if (!(set_ & kAnchors)) {
            anchorMin = w.anchorMin;
            anchorMax = w.anchorMax;
            pivot = w.pivot;
        }
        if (!(set_ & kPosition)) position = w.position;
        if (!(set_ & kSize)) size = w.size;
    }
    // Without swapped_, a second portrait call would save the portrait pivot as the landscape one.
    if (portrait && !swapped_) {
        landscapePivot_ = w.pivot;
        w.pivot = pivot;
        swapped_ = true;
    } else if (!portrait && swapped_) {
        w.pivot = landscapePivot_;
        swapped_ = false;
    }
}

void PortraitPlacement::describe(engine::ComponentType<PortraitPlacement>& type) {
    using P = PortraitPlacement;
    type.property<Anchor>("anchor", [](P& p, const Anchor& a) { p.setAnchor(a); })
        .property<glm::vec2>("anchorMin", [](P& p, const glm::vec2& v) { p.anchorMin = v, p.set_ |= kAnchors; })
        .property<glm::vec2>("anchorMax", [](P& p, const glm::vec2& v) { p.anchorMax = v, p.set_ |= kAnchors; })
        .property<glm::vec2>("pivot", [](P& p, const glm::vec2& v) { p.pivot = v, p.set_ |= kAnchors; })
        .property<glm::vec2>("position", [](P& p, const glm::vec2& v) { p.position = v, p.set_ |= kPosition; })
        .property<glm::vec2>("size", [](P& p, const glm::vec2& v) { p.size = v, p.set_ |= kSize; });
}

}  // namespace ui
