/*
 * Springs a scroll view so that one child of its content lands in the middle of the viewport.
 * While enabled it listens for the end of a drag, then measures the shown children and picks the
 * nearest. Choosing and springing both ignore axes along which the view cannot move.
 */
#include "platform/ui/CenterOnChild.h"

#include <limits>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Widget.h"

namespace ui {

namespace {
/// The centre of a child of the content, in the viewport's space, with the content at `position`.
glm::vec2 childCentre(const ScrollView& view, const Widget& content, const Widget& child) {
    // Takes the child's space to the root's and from there into the content's, so the child's own
    // placement is included.
    const Affine2 toContent = content.toRoot().inverse() * child.toRoot();
    return view.contentPivotFor(content.position) + toContent.apply(child.localRect().center());
}
}  // namespace

ScrollView* CenterOnChild::scrollView() const {
    const engine::Transform* parent = transform().parent();
    return parent ? parent->entity().getComponentInParent<ScrollView>() : getComponent<ScrollView>();
}

void CenterOnChild::onEnable() {
    if (ScrollView* view = scrollView()) {
        // The view is remembered because the entity may have another parent by the time it is
        // disabled; the subscription must be removed from the list it was added to.
        subscribed_ = view;
        subscription_ = view->onDragFinished.add([this] { recenter(); });
    }
}

void CenterOnChild::onDisable() {
    if (ScrollView* view = subscribed_.get()) view->onDragFinished.remove(subscription_);
    subscribed_ = nullptr;
    subscription_ = 0;
}

void CenterOnChild::recenter() {
    ScrollView* view = scrollView();
    const Widget* content = getComponent<Widget>();
    if (!view || !content) return;
    const glm::vec2 centre = view->viewBounds().center();
    // A blocked axis weighs 0: in a view that moves only vertically, an offset of (300, 20) counts
    // as a distance of 20.
    const glm::vec2 axes(view->canMoveHorizontally() ? 1.0f : 0.0f, view->canMoveVertically() ? 1.0f : 0.0f);
    engine::Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (engine::Transform* child : transform().children()) {
        if (!child->entity().activeSelf()) continue;
        const Widget* w = child->entity().getComponent<Widget>();
        if (!w || !w->isShown()) continue;
        const float d = glm::length((childCentre(*view, *content, *w) - centre) * axes);
        // The strict comparison gives a tie to the earlier child.
        if (d < bestDistance) {
            bestDistance = d;
            best = child;
        }
    }
    if (best) centerOn(*best);
}

void CenterOnChild::centerOn(engine::Transform& child) {
    ScrollView* view = scrollView();
    Widget* content = getComponent<Widget>();
    const Widget* w = child.entity().getComponent<Widget>();
    if (!view || !content || !w || child.parent() != &transform()) return;
    const glm::vec2 axes(view->canMoveHorizontally() ? 1.0f : 0.0f, view->canMoveVertically() ? 1.0f : 0.0f);
    // Moving the content moves the child by the same amount: with the viewport's centre at 200 and
    // the child's at 260, the content shifts by −60.
    const glm::vec2 shift = (view->viewBounds().center() - childCentre(*view, *content, *w)) * axes;
    view->springTo(content->position + shift, springStrength);
    centered_ = &child.entity();
    onCentered.invoke(&child.entity());
}

void CenterOnChild::describe(engine::ComponentType<CenterOnChild>& type) {
    type.enabledProperty().field("springStrength", &CenterOnChild::springStrength);
}

}  // namespace ui
