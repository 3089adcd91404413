#pragma once
// A toggle: a button with an on/off value. A click flips the value (then runs the click list);
// the checkmark entity is active while the toggle is on. In a group, turning one toggle on turns
// the others off, and (unless the group allows it) clicking the toggle that is on keeps it on.

#include <vector>

#include "platform/engine/Entity.h"
#include "platform/ui/Button.h"

namespace ui {

class ToggleGroup;

class Toggle : public Button {
public:
    static void describe(engine::ComponentType<Toggle>& type);  ///< the fields scene files may set
    engine::Ref<engine::Entity> checkmark;  ///< active while on; may be absent
    engine::Ref<ToggleGroup> group;         ///< set before the toggle is enabled, or through setGroup
    /// Runs with the new value whenever the value changes, from a click or from setValue.
    Callbacks<bool> onChanged;

    bool value() const { return on_; }
    /// Changes the value; the change event runs when it actually changes.
    void setValue(bool on);
    /// Changes the value without running the change event (restoring stored settings).
    void setValueWithoutNotify(bool on);
    void setGroup(ToggleGroup* newGroup);

    void onClick() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    void apply(bool on, bool notify);
    bool on_ = false;
    ToggleGroup* joined_ = nullptr;  ///< the group this toggle is registered with while enabled
};

/// Keeps at most one of its toggles on.
class ToggleGroup final : public engine::Component {
public:
    static void describe(engine::ComponentType<ToggleGroup>& type);  ///< the fields scene files may set
    bool allowSwitchOff = false;  ///< the toggle that is on may be clicked off, leaving none on

    /// The toggle that is on, or null.
    Toggle* activeToggle() const;
    const std::vector<engine::Ref<Toggle>>& toggles() const { return toggles_; }

private:
    friend class Toggle;
    void add(Toggle& toggle);
    void remove(Toggle& toggle);
    /// `toggle` turned on: the others go off (with their change events).
    void turnedOn(Toggle& toggle);
    std::vector<engine::Ref<Toggle>> toggles_;
};

}  // namespace ui
