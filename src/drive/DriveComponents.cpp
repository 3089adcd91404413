/*
 * Binds the driving-control component classes to the names by which scene files refer to them.
 */
#include "drive/DriveComponents.h"

#include "drive/CarSteeringWheel.h"
#include "drive/GUI_Drive.h"
#include "drive/GUI_DriveButtons.h"
#include "drive/KeyboardDriving.h"
#include "drive/Manager_Drive.h"
#include "drive/TripOdometer.h"
#include "drive/UISlideButton.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/engine/ComponentRegistry.h"

void registerDriveComponents(engine::ComponentRegistry& registry) {
    // The string, not the class name, is what a scene file has to match, so renaming a class must
    // leave its string alone unless the scenes change with it.
    registry.add<Manager_Drive>("Manager_Drive");
    registry.add<KeyboardDriving>("KeyboardDriving");
    registry.add<VehicleTarvekInput>("VehicleTarvekInput");
    registry.add<GUI_Drive>("GUI_Drive");
    registry.add<GUI_DriveButtons>("GUI_DriveButtons");
    registry.add<CarSteeringWheel>("CarSteeringWheel");
    registry.add<UISlideButton>("UISlideButton");
    registry.add<TripOdometer>("TripOdometer");
}
