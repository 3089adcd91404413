/*
 * Lays out the widget tree under a UI root to fit the screen and turns it into a draw list at the
 * end of each frame. updateLayout sets the camera's scale and the safe rectangle first, then
 * visitChildren and layoutWidget walk the tree and record the enabled widgets in nodes_, in paint
 * order. Drawing reads that list forwards and hit testing backwards, so both depend on the latest
 * layout. Enabling and disabling a root keep the engine's root list and the end-of-frame hook in
 * step.
 */
#include "platform/ui/UiRoot.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PortraitPlacement.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiResources.h"

namespace ui {

namespace {
/// Counter-clockwise degrees of a rotation about z (the x axis's turn for other rotations).
float zDegrees(const glm::quat& q) {
    // No vector part means no turn, so the result is exactly 0 and the trigonometry is skipped.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) return 0.0f;
    // The angle is read from where the x axis lands: a quarter turn sends (1, 0, 0) to (0, 1, 0),
    // and atan2(1, 0) is 90 degrees.
    const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::degrees(std::atan2(x.y, x.x));
}
}  // namespace

// The span views the registry's own vector, so enabling or disabling a root while walking it
// invalidates the walk.
std::span<UiRoot* const> UiRoot::activeRoots(const engine::Engine& engine) {
    if (const UiRegistry* registry = UiRegistry::find(engine)) return registry->roots;
    return {};
}

UiRoot* UiRoot::hostRoot(const engine::Engine& engine) {
    for (UiRoot* root : activeRoots(engine)) {
        if (!root->overlay) return root;
    }
    return nullptr;
}

const UiCamera* UiCamera::main(const engine::Engine& engine) {
    const UiRoot* root = UiRoot::hostRoot(engine);
    return root ? &root->camera() : nullptr;
}

void UiRoot::onCreate() {
    if (!getComponent<EventSystem>()) entity().addComponent<EventSystem>();
}

void UiRoot::onEnable() {
    UiRegistry::of(engine()).roots.push_back(this);
    endOfFrameHook_ = engine().addEndOfFrameHook([this] {
        // `drawn` is tested each frame, not when the hook is added, so it can be changed while
        // roots are enabled.
        if (const UiRegistry* registry = UiRegistry::find(engine()); !registry || registry->drawn) rebuild();
    });
}

void UiRoot::onDisable() {
    if (UiRegistry* registry = UiRegistry::find(engine())) std::erase(registry->roots, this);
    engine().removeHook(endOfFrameHook_);
    endOfFrameHook_ = 0;
}

engine::Result<engine::Entity*> UiRoot::addChild(const engine::TemplateRef& templ) {
    return engine().instantiate(templ, &transform());
}

engine::Entity* UiRoot::addChild(std::string name) {
    engine::Entity* child = engine().createEntity(std::move(name), &transform());
    child->addComponent<Widget>()->setAnchor(Anchor::Stretch);
    // layoutWidget adds `size` to the span between the anchors, so zero makes the child exactly as
    // large as that span.
    child->getComponent<Widget>()->size = {0.0f, 0.0f};
    return child;
}

void UiRoot::layoutActive(engine::Engine& engine) {
    // A copy, because afterLayout runs during the loop and may enable or disable a root, which
    // changes the registry's vector.
    const std::vector<UiRoot*> roots(activeRoots(engine).begin(), activeRoots(engine).end());
    for (UiRoot* root : roots) root->updateLayout();
}

void UiRoot::updateLayout() {
    const engine::Application& app = engine().application();
    camera_.screen_ = {static_cast<float>(app.screenWidth()), static_cast<float>(app.screenHeight())};
    const glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1.0f));
    const glm::vec2 ratio = camera_.screen_ / ref;
    // With a 1280x720 reference, a 1600x720 screen has ratios 1.25 and 1: MatchWidth gives 1.25,
    // MatchHeight and Fit give 1. Turned to 720x1600, MatchHeight gives about 2.22, while
    // MatchShortSide still gives 720 / 720 = 1.
    switch (scaleMode) {
        case ScaleMode::MatchHeight: camera_.scale_ = ratio.y; break;
        case ScaleMode::MatchWidth: camera_.scale_ = ratio.x; break;
        case ScaleMode::Fit: camera_.scale_ = std::min(ratio.x, ratio.y); break;
        case ScaleMode::ConstantPixels: camera_.scale_ = 1.0f; break;
        case ScaleMode::MatchShortSide:
            camera_.scale_ = std::min(camera_.screen_.x, camera_.screen_.y) / std::min(ref.x, ref.y);
            break;
    }
    // A screen with a zero side can give scale 0, and the camera divides by it. Written as a
    // negation, the test catches NaN too.
    if (!(camera_.scale_ > 0.0f)) camera_.scale_ = 1.0f;
    portrait_ = camera_.screen_.y > camera_.screen_.x;
    {
        const glm::vec4 insets = app.safeAreaInsets() / camera_.scale_;
        const glm::vec2 ui = camera_.uiSize();
        const glm::vec2 lo(insets.x, insets.y);
        // Insets larger than the screen give an empty rectangle instead of a negative one;
        // layoutWidget then ignores it.
        const glm::vec2 hi = glm::max(ui - glm::vec2(insets.z, insets.w), lo);
        safeRect_ = Rect::fromMinMax(lo, hi);
    }

    layoutStamp_ = ++UiRegistry::of(engine()).lastLayoutStamp;
    size_ = camera_.uiSize();
    scale_ = camera_.scale_;
    root_ = this;
    // The root's rectangle spans the screen from the origin, whatever its pivot.
    toRoot_ = Affine2::translation(pivot * size_);
    shownStamp_ = layoutStamp_;
    // The root is not added to nodes_ itself, so it is neither drawn nor hit through this list.
    nodes_.clear();
    scratch_.clear();
    Frame frame;
    frame.toRoot = toRoot_;
    frame.rect = localRect();
    visitChildren(transform(), frame);
}

void UiRoot::visitChildren(engine::Transform& parent, const Frame& frame) {
    // scratch_ is one stack shared by the whole recursion: entries from `base` up belong to this
    // call, and the resize at the end hands the stack back as it was.
    const std::size_t base = scratch_.size();
    std::uint32_t index = 0;
    for (engine::Transform* child : parent.children()) {
        engine::Entity& e = child->entity();
        ++index;
        // An inactive entity drops its whole subtree, whereas a widget that is merely disabled is
        // still laid out and its children visited.
        if (!e.isAlive() || !e.activeSelf()) continue;
        if (e.getComponent<UiRoot>()) continue;  // a nested root lays out its own tree
        Widget* w = e.getComponent<Widget>();
        scratch_.push_back({w ? w->depth : 0, index, child, w});
    }
    // Stable by depth; sibling lists are short, so insertion sort.
    for (std::size_t i = base + 1; i < scratch_.size(); ++i) {
        const Child item = scratch_[i];
        std::size_t j = i;
        // The strict comparison keeps equal depths in sibling order: 2, 0, 2, 1 becomes 0, 1, 2, 2
        // with the first 2 still ahead of the second.
        while (j > base && scratch_[j - 1].depth > item.depth) {
            scratch_[j] = scratch_[j - 1];
            --j;
        }
        scratch_[j] = item;
    }
    const std::size_t end = scratch_.size();
    for (std::size_t i = base; i < end; ++i) {
        const Child item = scratch_[i];  // copied: visiting children grows the stack
        if (item.widget) {
            const Frame childFrame = layoutWidget(*item.widget, frame);
            visitChildren(*item.transform, childFrame);
        } else {
            // An entity without a widget passes its parent's frame on unchanged, so its children
            // anchor to the nearest widget above and its own transform has no effect on them.
            visitChildren(*item.transform, frame);
        }
    }
    scratch_.resize(base);
}

UiRoot::Frame UiRoot::layoutWidget(Widget& w, const Frame& parent) {
    Rect pr = parent.rect;
    if (w.safeArea) {
        // The safe rectangle in the parent's space (an upright, unscaled parent: a translation).
        const Rect safe{safeRect_.x - parent.toRoot.offset.x, safeRect_.y - parent.toRoot.offset.y, safeRect_.width,
                        safeRect_.height};
        const Rect inside = pr.intersect(safe);
        // When the parent lies wholly outside the safe area, its full rectangle is kept, so the
        // widget does not collapse to nothing.
        if (!inside.empty()) pr = inside;
    }
    // The placement of the screen's orientation: the widget's own, or its portrait one.
    glm::vec2 lo = w.anchorMin, hi = w.anchorMax, at = w.pivot, offset = w.position, extent = w.size;
    if (auto* p = w.entity().getComponent<PortraitPlacement>(); p && p->enabled()) {
        p->select(w, portrait_);
        if (portrait_) lo = p->anchorMin, hi = p->anchorMax, at = p->pivot, offset = p->position, extent = p->size;
    }
    const glm::vec2 parentSize = pr.size();
    const glm::vec2 aMin = pr.min() + lo * parentSize;
    const glm::vec2 aMax = pr.min() + hi * parentSize;
    // In a parent 400 wide, anchors 0 and 1 with extent -40 give 360, and both anchors at 0.5 with
    // extent 100 give 100. A negative result becomes 0.
    w.size_ = glm::max(aMax - aMin + extent, glm::vec2(0.0f));
    // A maximum of 0 or less means no limit. The pivot point below does not depend on the size, so
    // a capped widget shrinks around its pivot.
    if (w.maxSize.x > 0.0f) w.size_.x = std::min(w.size_.x, w.maxSize.x);
    if (w.maxSize.y > 0.0f) w.size_.y = std::min(w.size_.y, w.maxSize.y);
    const glm::vec2 pivotPoint = aMin + (aMax - aMin) * at + offset;
    const engine::Transform& t = w.transform();
    const glm::vec2 scale(t.localScale().x, t.localScale().y);
    w.toRoot_ = parent.toRoot * Affine2::place(pivotPoint, zDegrees(t.localRotation()), scale);
    w.scale_ = camera_.scale_;
    w.root_ = this;

    Frame frame;
    frame.toRoot = w.toRoot_;
    frame.rect = w.localRect();
    frame.tint = parent.tint;
    frame.clip = parent.clip;
    frame.clipped = parent.clipped;
    if (const auto* panel = dynamic_cast<const Panel*>(&w)) {
        // A panel's colour and clip go only into the frame its children receive; its own node
        // below keeps the parent's. This happens even while the panel is disabled.
        frame.tint = parent.tint * panel->color;
        if (panel->clip) {
            const Rect own = w.screenRect();
            frame.clip = parent.clipped ? parent.clip.intersect(own) : own;
            frame.clipped = true;
        }
    }
    if (w.enabled()) {
        w.shownStamp_ = layoutStamp_;
        // Added before the children are visited, so a parent is painted before, and hit after, its
        // descendants.
        nodes_.push_back({&w, parent.clip, parent.clipped, parent.tint});
    }
    w.afterLayout();
    return frame;
}

Widget* UiRoot::hitTest(glm::vec2 screen) const {
    // Backwards, so the widget painted last is found first. Alive and enabled are checked again
    // because either can change after the layout.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        Widget* w = it->widget;
        if (!w->isAlive() || !w->raycastTarget || !w->isActiveAndEnabled()) continue;
        if (it->clipped && !it->clip.contains(screen)) continue;
        if (w->containsScreenPoint(screen)) return w;
    }
    return nullptr;
}

void UiRoot::appendTargetRects(std::vector<Rect>& out) const {
    for (const Node& node : nodes_) {
        const Widget* w = node.widget;
        if (!w->isAlive() || !w->raycastTarget || !w->isActiveAndEnabled()) continue;
        const Rect r = w->screenRect();
        // Clipped so that the part of a target hidden by a panel does not count as touchable.
        if (!r.empty()) out.push_back(node.clipped ? r.intersect(node.clip) : r);
    }
}

void UiRoot::rebuild() {
    updateLayout();
    drawList_.clear();
    UiResources& resources = UiResources::of(engine());
    // toRoot_ is in UI units; this scales it to screen pixels, the space in which the clip
    // rectangles are already kept.
    const Affine2 toScreen{glm::mat2(camera_.scale_), glm::vec2(0.0f)};
    for (const Node& node : nodes_) {
        Widget* w = node.widget;
        if (!w->isAlive() || !w->isActiveAndEnabled()) continue;
        DrawContext context{drawList_, resources, camera_.scale_, toScreen * w->toRoot_, node.clip, node.clipped,
                            node.tint * w->stateTint_};
        w->draw(context);
    }
}

void UiRoot::describe(engine::ComponentType<UiRoot>& type) {
    type.inherit<Widget>()
        .field("referenceResolution", &UiRoot::referenceResolution)
        .field("scaleMode", &UiRoot::scaleMode)
        .field("sortOrder", &UiRoot::sortOrder)
        .field("overlay", &UiRoot::overlay);
}

}  // namespace ui
