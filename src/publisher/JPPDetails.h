/*
 * Splits its two actions between owners: showing goes to the channel through MyADManager, while
 * hiding switches off the local View.
 */
#pragma once
// A privacy detail view: `show` asks for the channel's privacy-policy page, `hide` hides the view.

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "publisher/MyADManager.h"

class JPPDetails : public engine::Component {
public:
    static void describe(engine::ComponentType<JPPDetails>& type) {
        type.field("contetText", &JPPDetails::contetText).field("View", &JPPDetails::View).field("scrollView", &JPPDetails::scrollView);
    }
    engine::Ref<ui::Label> contetText;
    engine::Ref<engine::Entity> View;
    engine::Ref<ui::ScrollView> scrollView;

    // Leaves View as it is, so a hidden View is not brought back by this call.
    void show() { MyADManager::Instance()->ShowYszc(); }
    // An unset View is skipped.
    void hide() {
        if (engine::Entity* v = View.get()) v->setActive(false);
    }
};
