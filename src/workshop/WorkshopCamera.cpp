/*
 * Remembers the placement set up in the scene as the landscape one, then each late frame writes
 * either that or the portrait placement to the transform and camera.
 */
#include "workshop/WorkshopCamera.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"

// The values must be taken before the first late frame, which may overwrite them with the portrait
// ones.
void WorkshopCamera::onCreate() {
    landscapePosition_ = transform().localPosition();
    landscapeRotation_ = transform().localEulerAngles();
    if (const engine::Camera* camera = getComponent<engine::Camera>()) landscapeFieldOfView_ = camera->fieldOfView;
}

void WorkshopCamera::onLateFrame() {
    const engine::Application& app = engine().application();
    // A square screen counts as landscape.
    const bool portrait = app.screenHeight() > app.screenWidth();
    // Written every frame, so a turned screen takes effect at once and other changes to this local
    // transform do not last.
    transform().setLocalPosition(portrait ? portraitPosition : landscapePosition_);
    transform().setLocalEulerAngles(portrait ? portraitRotation : landscapeRotation_);
    if (engine::Camera* camera = getComponent<engine::Camera>()) {
        camera->fieldOfView = portrait ? portraitFieldOfView : landscapeFieldOfView_;
    }
}

void WorkshopCamera::describe(engine::ComponentType<WorkshopCamera>& type) {
    type.field("portraitPosition", &WorkshopCamera::portraitPosition)
        .field("portraitRotation", &WorkshopCamera::portraitRotation)
        .field("portraitFieldOfView", &WorkshopCamera::portraitFieldOfView);
}
