/*
 * Ties five workshop component classes to the strings by which scene files ask for them; a class
 * can change its C++ name freely, but changing a string breaks scenes using it.
 */
#include "workshop/WorkshopComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "workshop/GUI_Workshop.h"
#include "workshop/GUI_Workshop_Buttons.h"
#include "workshop/Manager_Workshop.h"
#include "workshop/UI_Workshop.h"
#include "workshop/WorkshopCamera.h"

void registerWorkshopComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_Workshop>("Manager_Workshop");
    registry.add<GUI_Workshop>("GUI_Workshop");
    registry.add<GUI_Workshop_Buttons>("GUI_Workshop_Buttons");
    registry.add<UI_Workshop>("UI_Workshop");
    registry.add<WorkshopCamera>("WorkshopCamera");
}
