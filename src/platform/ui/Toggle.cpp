/*
 * Keeps an on/off value in step with its checkmark, group and listeners. Every change passes
 * through apply, which stores the value, then lets the joined group switch the others off, then
 * notifies. The group field names the wanted group, while joined_ records the actual registration,
 * which is dropped on disable. The group turns members off through their own setValue, and since
 * they go off, that does not lead back into turnedOn.
 */
#include "platform/ui/Toggle.h"
#include "platform/engine/ComponentRegistry.h"

#include <algorithm>

namespace ui {

void Toggle::setValue(bool on) { apply(on, true); }
void Toggle::setValueWithoutNotify(bool on) { apply(on, false); }

void Toggle::apply(bool on, bool notify) {
    const bool changed = on != on_;
    on_ = on;
    if (engine::Entity* mark = checkmark.get()) mark->setActive(on_);
    if (!changed) return;
    // The others go off before this toggle's own event, so its listeners find the group already
    // settled. Their events run even when this change is silent.
    if (on_ && joined_) joined_->turnedOn(*this);
    if (notify) onChanged.invoke(on_);
}

void Toggle::setGroup(ToggleGroup* newGroup) {
    if (joined_) joined_->remove(*this);
    joined_ = nullptr;
    group = newGroup;
    // An inactive toggle only remembers the group; onEnable joins it later.
    if (newGroup && isActiveAndEnabled()) {
        joined_ = newGroup;
        newGroup->add(*this);
    }
}

void Toggle::onClick() {
    if (!interactable()) return;
    // A toggle held on by its group keeps its value, but the click list below still runs.
    if (!(on_ && joined_ && !joined_->allowSwitchOff)) setValue(!on_);
    Button::onClick();
}

void Toggle::onEnable() {
    Button::onEnable();
    if (engine::Entity* mark = checkmark.get()) mark->setActive(on_);
    // Testing joined_ prevents a second entry in the group's list.
    if (ToggleGroup* g = group.get(); g && !joined_) {
        joined_ = g;
        g->add(*this);
    }
}

void Toggle::onStart() {
    Button::onStart();
    if (engine::Entity* mark = checkmark.get()) mark->setActive(on_);
}

// The value is kept, so add checks it again on the next enable in case another toggle has come on.
void Toggle::onDisable() {
    if (joined_) joined_->remove(*this);
    joined_ = nullptr;
}

Toggle* ToggleGroup::activeToggle() const {
    for (const auto& t : toggles_) {
        if (Toggle* toggle = t.get(); toggle && toggle->value()) return toggle;
    }
    return nullptr;
}

void ToggleGroup::add(Toggle& toggle) {
    // A second toggle that arrives on gives way to the one already on.
    if (toggle.value()) {
        if (Toggle* on = activeToggle(); on && on != &toggle) toggle.setValueWithoutNotify(false);
    }
    toggles_.emplace_back(&toggle);
}

void ToggleGroup::remove(Toggle& toggle) {
    // Also sweeps out entries whose toggle no longer exists.
    std::erase_if(toggles_, [&](const engine::Ref<Toggle>& t) { return t.isAbsent() || t == &toggle; });
}

void ToggleGroup::turnedOn(Toggle& toggle) {
    const auto others = toggles_;  // change events may add or remove toggles
    for (const auto& t : others) {
        Toggle* other = t.get();
        if (other && other != &toggle && other->value()) other->setValue(false);
    }
}

void Toggle::describe(engine::ComponentType<Toggle>& type) {
    type.inherit<Selectable>()
        .enabledProperty()
        .field("checkmark", &Toggle::checkmark)
        .field("group", &Toggle::group)
        .property<bool>("value", [](Toggle& t, const bool& on) { t.setValueWithoutNotify(on); });
}

void ToggleGroup::describe(engine::ComponentType<ToggleGroup>& type) {
    type.enabledProperty().field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

}  // namespace ui
