/*
 * Maps the pointer state to one of three colours and writes it to every listed label and sprite
 * that still exists.
 */
#include "menus/ChangeTextColor.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"

void ChangeTextColor::describe(engine::ComponentType<ChangeTextColor>& type) {
    type.field("textArray", &ChangeTextColor::textArray)
        .field("imageArray", &ChangeTextColor::imageArray)
        .field("NormalColor", &ChangeTextColor::NormalColor)
        .field("PointEnterColor", &ChangeTextColor::PointEnterColor)
        .field("PointDownColor", &ChangeTextColor::PointDownColor);
}

void ChangeTextColor::ChangeState(TextState state) {
    // A repeated state paints nothing, so a colour field changed meanwhile shows only at a later
    // change of state. onCreate calls paint directly, since the state already starts as Normal and
    // would be turned away here.
    if (state == currentState_) return;
    currentState_ = state;
    switch (state) {
        case TextState::Normal: paint(NormalColor); break;
        case TextState::PointEnter: paint(PointEnterColor); break;
        case TextState::PointDown: paint(PointDownColor); break;
    }
}

void ChangeTextColor::paint(engine::Color color) {
    for (const auto& text : textArray) {
        if (ui::Label* label = text.get()) label->color = color;
    }
    for (const auto& image : imageArray) {
        if (ui::Sprite* sprite = image.get()) sprite->color = color;
    }
}
