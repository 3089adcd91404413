#pragma once
// A mask over the game behind a native ad: hidden when it starts, and `Show` hides it too.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"

class JADMask : public engine::Component {
public:
    static void describe(engine::ComponentType<JADMask>& type) { type.field("View", &JADMask::View); }
    engine::Ref<engine::Entity> View;

    void onStart() override { hideView(); }
    /// Hides the mask whatever `val` holds (the channel never asks for it shown).
    void Show(const std::string& /*val*/) { hideView(); }

private:
    void hideView() {
        if (engine::Entity* v = View.get()) v->setActive(false);
    }
};
