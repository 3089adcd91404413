/*
 * Passes a click on to the workshop screen according to the button's control; the screen is looked
 * up once, at start, and without it clicks do nothing.
 */
#include "workshop/GUI_Workshop_Buttons.h"

#include "platform/engine/ComponentRegistry.h"
#include "workshop/GUI_Workshop.h"
#include "workshop/Manager_Workshop.h"

void GUI_Workshop_Buttons::onStart() {
    // Read at start, not at creation, because the screen enters itself in the manager during its
    // own onCreate.
    if (Manager_Workshop* workshop = Manager_Workshop::instance()) guiWorkshop = workshop->gui_Workshop;
}

void GUI_Workshop_Buttons::onClick() {
    GUI_Workshop* gui = guiWorkshop.get();
    if (!gui) return;
    switch (workshopControl) {
        case WorkshopControls::DRIVE: gui->BackToGame(); break;
        case WorkshopControls::VIDEO_REWARD: gui->PaintCarAfterVideoReward(); break;
        case WorkshopControls::APPLY: break;
    }
}

void GUI_Workshop_Buttons::describe(engine::ComponentType<GUI_Workshop_Buttons>& type) {
    type.field("workshopControl", &GUI_Workshop_Buttons::workshopControl);
}
