#pragma once
// The parts of a composite button, for code that changes its text, picture or look.

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Widget.h"

class ButtonComponents : public engine::Component {
public:
    static void describe(engine::ComponentType<ButtonComponents>& type) {
        type.field("label", &ButtonComponents::label)
            .field("sprite", &ButtonComponents::sprite)
            .field("widget", &ButtonComponents::widget);
    }
    engine::Ref<ui::Label> label;
    engine::Ref<ui::Sprite> sprite;
    engine::Ref<ui::Widget> widget;
};
