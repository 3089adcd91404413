#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiRoot.h"

namespace ui {

namespace {
/// The enabled roots of one engine, highest sort order first (ties: first enabled first).
void rootsOf(const engine::Engine& engine, std::vector<UiRoot*>& out) {
    const auto roots = UiRoot::activeRoots(engine);
    out.assign(roots.begin(), roots.end());
    std::stable_sort(out.begin(), out.end(), [](const UiRoot* a, const UiRoot* b) { return a->sortOrder > b->sortOrder; });
}

/// Sends one event to every enabled handler of type H on `target`: the toolkit's controls first,
/// then the widget's callbacks, then the other components in the order they were added. The
/// handlers are collected first, so handlers that add or remove components are safe.
template <class H, class OnHandler, class OnWidget>
void dispatch(engine::Entity* target, OnHandler&& onHandler, OnWidget&& onWidget) {
    if (!target || !target->isAlive()) return;
    std::vector<std::pair<engine::Ref<engine::Component>, H*>> controls, others;
    for (const auto& c : target->components()) {
        if (!c->isAlive()) continue;
        H* handler = dynamic_cast<H*>(c.get());
        if (!handler) continue;
        (dynamic_cast<Control*>(c.get()) ? controls : others).emplace_back(c.get(), handler);
    }
    const auto run = [&](auto& list) {
        for (auto& [ref, handler] : list) {
            engine::Component* c = ref.get();
            if (c && c->isActiveAndEnabled()) onHandler(*handler);
        }
    };
    run(controls);
    if (Widget* w = target->isAlive() ? target->getComponent<Widget>() : nullptr; w && w->isActiveAndEnabled() && w->eventKinds()) {
        onWidget(w->events());
    }
    run(others);
}
}  // namespace

EventSystem* EventSystem::current(const engine::Engine& engine) {
    const UiRegistry* registry = UiRegistry::find(engine);
    return registry && !registry->eventSystems.empty() ? registry->eventSystems.front() : nullptr;
}

void EventSystem::onEnable() { UiRegistry::of(engine()).eventSystems.push_back(this); }

void EventSystem::onDisable() {
    if (UiRegistry* registry = UiRegistry::find(engine())) std::erase(registry->eventSystems, this);
    // Let go of what this system held, so nothing stays looking pressed.
    for (std::size_t i = 0; i < pointers_.size(); ++i) release(i, false);
    pointers_.clear();
    current_ = -1;
    if (engine::Entity* old = hovered_.get()) {
        hovered_ = nullptr;
        sendHover(old, false);
    }
}

void EventSystem::onStep() {
    if (lastFrame_ != engine().time().frameCount) process();
}

void EventSystem::onFrame() {
    if (lastFrame_ != engine().time().frameCount) process();
}

PointerState* EventSystem::pointer(int id) {
    for (auto& p : pointers_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

engine::Entity* EventSystem::raycast(glm::vec2 screen) const {
    rootsOf(engine(), hitRoots_);
    for (UiRoot* root : hitRoots_) {
        if (Widget* w = root->hitTest(screen)) return &w->entity();
    }
    return nullptr;
}

void EventSystem::process() {
    // Only the first enabled system of this engine drives the pass.
    engine::Engine& eng = engine();
    if (current(eng) != this) return;
    lastFrame_ = eng.time().frameCount;
    // One pass a frame for the engine. A click that hides the root of the driving system (Agree
    // on the consent screen) hands the drive to the next system in the same frame; a second
    // pass would see the same tap as new and click what the hidden screen covered.
    UiRegistry& passes = UiRegistry::of(eng);
    if (passes.pointerPassFrame == lastFrame_) return;
    passes.pointerPassFrame = lastFrame_;
    const engine::Input& input = eng.input();
    const UiRegistry* registry = UiRegistry::find(eng);
    // Undrawn roots are laid out only when a pointer is to be hit-tested.
    if (!registry || registry->drawn || !input.pointers().empty() || !pointers_.empty() || mousePosition_) {
        rootsOf(eng, layoutRoots_);
        for (UiRoot* root : layoutRoots_) root->updateLayout();
    }

    ended_.clear();
    // Pointers that vanished without a release (input was reset): let go without a click.
    for (std::size_t i = 0; i < pointers_.size(); ++i) {
        if (!input.pointer(pointers_[i].id)) {
            release(i, false);
            ended_.push_back(pointers_[i].id);
        }
    }
    for (const engine::Pointer& p : input.pointers()) {
        std::size_t index = pointers_.size();
        for (std::size_t i = 0; i < pointers_.size(); ++i) {
            if (pointers_[i].id == p.id) index = i;
        }
        bool began = false;
        if (index == pointers_.size()) {
            // A pointer that went down before the toolkit saw it is ignored until it is released.
            if (p.phase != engine::PointerPhase::Began && p.phase != engine::PointerPhase::Ended) continue;
            if (std::find(ended_.begin(), ended_.end(), p.id) != ended_.end()) continue;
            PointerState state;
            state.id = p.id;
            pointers_.push_back(state);
            began = true;
        }
        processPointer(index, p, began);
    }
    current_ = -1;
    std::erase_if(pointers_, [this](const PointerState& s) { return std::find(ended_.begin(), ended_.end(), s.id) != ended_.end(); });
    updateHover();
}

void EventSystem::processPointer(std::size_t index, const engine::Pointer& p, bool began) {
    current_ = static_cast<int>(index);
    PointerState& s = pointers_[index];
    s.position = p.position;
    s.delta = began ? glm::vec2(0.0f) : p.delta;
    if (began || p.phase != engine::PointerPhase::Stationary) lastPosition_ = p.position;

    engine::Entity* hit = raycast(p.position);
    s.hit = hit;
    engine::Entity* under = findReceiver(hit, kPress | kClick | kDragOver);
    if (!under) under = hit;

    if (began) {
        s.pressPosition = p.position;
        s.under = under;
        s.pressed = findReceiver(hit, kPress | kClick);
        s.dragged = findReceiver(hit, kDrag);
        s.eligibleForClick = true;
        s.dragging = false;
        sendPress(s.pressed.get(), true);
    } else {
        if (s.under.get() != under) {
            engine::Entity* old = s.under.get();
            s.under = under;
            sendDragOut(old);
            sendDragOver(under);
        }
        if (!s.dragging && s.dragged && glm::length(p.position - s.pressPosition) >= dragThreshold) {
            s.dragging = true;
            sendDragStart(s.dragged.get());
            if (s.pressed && s.pressed != s.dragged) {
                // The drag belongs to something else (a scroll view under a button): no click.
                engine::Entity* pressed = s.pressed.get();
                s.pressed = nullptr;
                s.eligibleForClick = false;
                sendPress(pressed, false);
            }
        }
        if (s.dragging && s.delta != glm::vec2(0.0f)) sendDrag(s.dragged.get(), s.delta);
    }
    if (p.phase == engine::PointerPhase::Ended) {
        release(index, true);
        ended_.push_back(s.id);
    }
}

void EventSystem::release(std::size_t index, bool click) {
    const int previous = current_;
    current_ = static_cast<int>(index);
    PointerState& s = pointers_[index];
    engine::Entity* pressed = s.pressed.get();
    s.pressed = nullptr;
    sendPress(pressed, false);
    if (click && s.eligibleForClick && pressed && s.under.get() == pressed) sendClick(pressed);
    s.eligibleForClick = false;
    if (s.dragging) {
        s.dragging = false;
        sendDragEnd(s.dragged.get());
    }
    current_ = previous;
}

void EventSystem::updateHover() {
    std::optional<glm::vec2> at = mousePosition_;
    if (const engine::Pointer* mouse = engine().input().pointer(0)) at = mouse->position;
    engine::Entity* target = at ? findReceiver(raycast(*at), kHover) : nullptr;
    if (target == hovered_.get()) return;
    engine::Entity* old = hovered_.get();
    hovered_ = target;
    sendHover(old, false);
    sendHover(target, true);
}

// ----- receivers -----

bool EventSystem::receives(const engine::Entity& entity, std::uint8_t kinds) {
    if (!entity.isAlive() || !entity.activeInHierarchy()) return false;
    for (const auto& c : entity.components()) {
        if (!c->isAlive() || !c->isActiveAndEnabled()) continue;
        engine::Component* p = c.get();
        if (((kinds & kPress) && dynamic_cast<PressHandler*>(p)) || ((kinds & kClick) && dynamic_cast<ClickHandler*>(p)) ||
            ((kinds & kDrag) && dynamic_cast<DragHandler*>(p)) || ((kinds & kDragOver) && dynamic_cast<DragOverHandler*>(p)) ||
            ((kinds & kHover) && dynamic_cast<HoverHandler*>(p))) {
            return true;
        }
        if (auto* w = dynamic_cast<Widget*>(p); w && (w->eventKinds() & kinds)) return true;
    }
    return false;
}

engine::Entity* EventSystem::findReceiver(engine::Entity* from, std::uint8_t kinds) {
    if (!from || !from->isAlive()) return nullptr;
    for (engine::Transform* t = &from->transform(); t; t = t->parent()) {
        if (receives(t->entity(), kinds)) return &t->entity();
    }
    return nullptr;
}

void EventSystem::sendPress(engine::Entity* target, bool pressed) {
    dispatch<PressHandler>(target, [&](PressHandler& h) { h.onPress(pressed); }, [&](WidgetEvents& e) { e.press.invoke(pressed); });
}
void EventSystem::sendClick(engine::Entity* target) {
    dispatch<ClickHandler>(target, [](ClickHandler& h) { h.onClick(); }, [](WidgetEvents& e) { e.click.invoke(); });
}
void EventSystem::sendDragStart(engine::Entity* target) {
    dispatch<DragHandler>(target, [](DragHandler& h) { h.onDragStart(); }, [](WidgetEvents& e) { e.dragStart.invoke(); });
}
void EventSystem::sendDrag(engine::Entity* target, glm::vec2 delta) {
    dispatch<DragHandler>(target, [&](DragHandler& h) { h.onDrag(delta); }, [&](WidgetEvents& e) { e.drag.invoke(delta); });
}
void EventSystem::sendDragEnd(engine::Entity* target) {
    dispatch<DragHandler>(target, [](DragHandler& h) { h.onDragEnd(); }, [](WidgetEvents& e) { e.dragEnd.invoke(); });
}
void EventSystem::sendDragOver(engine::Entity* target) {
    dispatch<DragOverHandler>(target, [](DragOverHandler& h) { h.onDragOver(); }, [](WidgetEvents& e) { e.dragOver.invoke(); });
}
void EventSystem::sendDragOut(engine::Entity* target) {
    dispatch<DragOverHandler>(target, [](DragOverHandler& h) { h.onDragOut(); }, [](WidgetEvents& e) { e.dragOut.invoke(); });
}
void EventSystem::sendHover(engine::Entity* target, bool over) {
    dispatch<HoverHandler>(target, [&](HoverHandler& h) { h.onHover(over); }, [&](WidgetEvents& e) { e.hover.invoke(over); });
}

void EventSystem::describe(engine::ComponentType<EventSystem>& type) {
    type.field("dragThreshold", &EventSystem::dragThreshold);
}

}  // namespace ui
