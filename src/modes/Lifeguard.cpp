/*
 * Checks the car's height on a repeating timer and has the car loader reset it when it is too low.
 * A missing drive manager, HUD or car ends the check without effect.
 */
#include "modes/Lifeguard.h"

#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Transform.h"
#include "vehicle/Manager_CarLoader.h"

void Lifeguard::onStart() {
    invokeRepeating(kFirstCheckSeconds, kCheckIntervalSeconds, [this] { CheckCarPositionForLifeguard(); });
}

void Lifeguard::CheckCarPositionForLifeguard() {
    if (!flag) return;
    Manager_Drive* drive = Manager_Drive::instance();
    GUI_Drive* hud = drive ? drive->guiDrive.get() : nullptr;
    engine::Transform* car = hud ? hud->currentCar.get() : nullptr;
    if (!car || car->position().y > maxY) return;
    // Lowered around the reset, so a check reached from inside it returns at once.
    flag = false;
    if (Manager_CarLoader* loader = Manager_CarLoader::instance()) loader->ResetCarAtCurrentSpawnPoint();
    flag = true;
}

void Lifeguard::describe(engine::ComponentType<Lifeguard>& type) {
    type.field("maxY", &Lifeguard::maxY).field("flag", &Lifeguard::flag);
}
