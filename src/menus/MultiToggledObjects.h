#pragma once
// Cycles through a list of objects, showing exactly one: each click shows the next (after the
// last, the first) and then runs `onChangeValue`. When created it already moves one step on from
// the state the scene gives, so a scene state of 0 shows the second object. Setting the state from
// code shows that object and runs no callback. The language selector of the pause menu.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/PointerHandlers.h"

class MultiToggledObjects : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<MultiToggledObjects>& type);  ///< `objects`, `currentState`

    std::vector<engine::Ref<engine::Entity>> objects;
    ui::Callbacks<> onChangeValue;

    int currentState() const { return currentState_; }
    /// Shows the object at `state` and hides the others; no callback.
    void setCurrentState(int state);

    void onCreate() override;
    void onClick() override;

private:
    void refresh();
    /// (state + 1) modulo the count; 0 with no objects.
    int next() const;
    int currentState_ = 0;
};
