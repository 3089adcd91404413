/*
 * Exposes the label as a scene field and forwards text to it, dropping the text while no label
 * exists.
 */
#include "modes/UI_TimeCounter.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Label.h"

void UI_TimeCounter::describe(engine::ComponentType<UI_TimeCounter>& type) {
    type.field("counterLabel", &UI_TimeCounter::counterLabel);
}

void UI_TimeCounter::SetCounterLabelText(std::string_view text) {
    if (ui::Label* label = counterLabel.get()) label->setText(text);
}
