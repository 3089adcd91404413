#include "menus/AutoScroll.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "platform/ui/ScrollView.h"

namespace menus {

glm::vec3 prepareAutoScroll(ui::ScrollView& view) {
    if (view.dragEffect == ui::DragEffect::MomentumAndSpring) view.dragEffect = ui::DragEffect::Momentum;
    return view.movement != ui::ScrollMovement::Horizontal ? glm::vec3(0.0f, -1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
}

bool autoScrollStep(ui::ScrollView& view, glm::vec2 step) {
    if (!view.content || view.isDragging() || view.isSpringing()) return false;
    const ui::Rect content = view.contentBounds();
    const ui::Rect viewport = view.viewBounds();
    const bool fits = (step.x == 0.0f || content.width <= viewport.width) && (step.y == 0.0f || content.height <= viewport.height);
    if (fits) return false;
    // Past an end: the way back in points against the motion. (Pulled back while it already
    // moves inwards, it would turn round again at once and tremble at the end.)
    const glm::vec2 back = view.boundsOffset();
    if (glm::dot(back, step) < 0.0f) {
        view.restrictWithinBounds(false);
        return true;
    }
    view.moveContent(step);
    return false;
}

}  // namespace menus

void AutoScroll::describe(engine::ComponentType<AutoScroll>& type) { type.field("scrollSpeed", &AutoScroll::scrollSpeed); }

void AutoScroll::onStart() {
    mScrollView = getComponent<ui::ScrollView>();
    if (ui::ScrollView* view = mScrollView.get()) scrollDirection = menus::prepareAutoScroll(*view);
}

void AutoScroll::onLateFrame() {
    ui::ScrollView* view = mScrollView.get();
    if (!view) return;
    if (menus::autoScrollStep(*view, scrollSpeed * glm::vec2(scrollDirection))) InvertScrollDirection();
}
