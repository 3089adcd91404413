/*
 * Connects the player car's parts with the HUD, the stored paint colour and the main camera.
 * onCreate looks up child points and vehicle components and subscribes to steering; onStart then
 * paints the body and hands this car's tuning to the camera. The getters read the vehicle
 * components afresh on each call and fall back to neutral values when one is absent. Colour passes
 * through the protected store, currentCarColor and the body's material, and previewing and storing
 * are separate steps.
 */
#include "vehicle/CarStatus.h"

#include "core/Converter.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Transform.h"
#include "platform/services/Stores.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CurveFOV.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace {

// Looks one level down only and returns the first child of that name. A null parent gives null, so
// a car without "CameraPositions" simply ends up with four empty camera references.
engine::Transform* directChild(const engine::Transform* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (engine::Transform* child : parent->children()) {
        if (child->entity().name() == name) return child;
    }
    return nullptr;
}

// Null when the engine has no Stores service; callers then skip saving or use the default colour.
services::KeyValueStore* protectedStore(engine::Engine& engine) {
    auto* stores = engine.service<services::Stores>();
    return stores ? &stores->protectedPrefs() : nullptr;
}

}  // namespace

void CarStatus::onCreate() {
    // Assigned only when the child exists, so a CoM set by the scene file survives.
    if (engine::Transform* com = directChild(&transform(), "CoM")) CoM = com;
    engine::Transform* positions = directChild(&transform(), "CameraPositions");
    camera_DriverSeat = directChild(positions, "DriverSeat");
    camera_LeftFrontWheel = directChild(positions, "LeftFrontWheel");
    camera_Bonnet = directChild(positions, "Bonnet");
    camera_ThirdPerson = directChild(positions, "ThirdPerson");
    // The order differs from the lookups above because it is the order in which the HUD steps
    // through the views.
    cameraTransforms = {camera_ThirdPerson, camera_LeftFrontWheel, camera_Bonnet, camera_DriverSeat};

    vehicleController = getComponent<vehicle::VehicleController>();
    vehicleAudio = getComponent<vehicle::VehicleAudio>();
    if (vehicle::VehicleController* controller = vehicleController.get()) {
        // The listener holds a reference it can test rather than a bare this, because the
        // controller may call it when this component is gone.
        engine::Ref<CarStatus> self = this;
        controller->setSteerListener([self](std::size_t, float degrees) {
            CarStatus* status = self.get();
            if (!status) return;
            const vehicle::VehicleController* c = status->vehicleController.get();
            if (c) status->TurnSteeringWheel(degrees, c->maxSteerAngleDegrees());
        });
    }
}

void CarStatus::onStart() {
    // Runs first because the early return below would otherwise leave a car unpainted when there
    // is no camera or no CurveFOV on it.
    LoadCarMaterialColor();
    engine::Camera* camera = engine::Camera::main(engine());
    CurveFOV* fov = camera ? camera->getComponent<CurveFOV>() : nullptr;
    if (!fov) return;
    fov->fovAnimationCurve = fovAnimationCurve;
    fov->speedMaxFOV = speedMaxFOV;
    fov->carStatus = this;
    // Reached only when the camera also carries a CurveFOV, so the follow distance and height
    // depend on that component too.
    if (auto* controller = camera->getComponent<VehicleTarvekCameraController>()) {
        controller->smoothFollow.distance = thirdPersionCameraDistance;
        controller->smoothFollow.height = thirdPersonCameraHeight;
    }
}

float CarStatus::GetSpeedMSFloat() const {
    const vehicle::VehicleController* controller = vehicleController.get();
    return controller ? controller->forwardSpeed() : 0.0f;
}

std::string CarStatus::GetSpeed() {
    // The unrounded value is kept in speedMS; only the returned text is rounded.
    speedMS = GetSpeedMSFloat() * multiplier;
    return Converter::MSToCurrentUnits(speedMS, false);
}

std::string CarStatus::GearText(int gear) {
    if (gear > 0) return std::to_string(gear);
    return gear < 0 ? "R" : "N";
}

std::string CarStatus::GetGear() const {
    const vehicle::VehicleAudio* audio = vehicleAudio.get();
    // A car without an audio component shows "N".
    return GearText(audio ? audio->gear() : 0);
}

// The base 500 rpm under idle keeps the ratio above zero at idle. Idle 1000 and gear-up 5500 give
// base 500, so 1000 rpm yields 0.1 and 3000 rpm yields 0.5. gearUpRpm has to lie above the base
// for the ratio to rise with engine speed.
float CarStatus::RevsRange(float rpm, float idleRpm, float gearUpRpm) {
    const float base = idleRpm - 500.0f;
    return (rpm - base) / (gearUpRpm - base);
}

float CarStatus::GetRevs01Range() const {
    const vehicle::VehicleAudio* audio = vehicleAudio.get();
    if (!audio) return 0.0f;
    return RevsRange(audio->engineRpm(), audio->idleRpm(), audio->gearUpRpm());
}

// currentCarColor is not touched here; it follows at the next LoadCarMaterialColor. Without a
// store the colour is dropped silently.
void CarStatus::SetCarMaterialColor(const engine::Color& color) {
    services::KeyValueStore* store = protectedStore(engine());
    if (!store) return;
    store->setFloat(KEY_CAR_CURRENT_COLOR_R, color.r);
    store->setFloat(KEY_CAR_CURRENT_COLOR_G, color.g);
    store->setFloat(KEY_CAR_CURRENT_COLOR_B, color.b);
}

engine::Color CarStatus::LoadCarMaterialColor() {
    engine::Color color{defaultCarColor.r, defaultCarColor.g, defaultCarColor.b, 1.0f};
    if (const services::KeyValueStore* store = protectedStore(engine())) {
        // Each component falls back on its own, so a partly stored colour is completed from the
        // default.
        color.r = store->getFloat(KEY_CAR_CURRENT_COLOR_R, defaultCarColor.r);
        color.g = store->getFloat(KEY_CAR_CURRENT_COLOR_G, defaultCarColor.g);
        color.b = store->getFloat(KEY_CAR_CURRENT_COLOR_B, defaultCarColor.b);
    }
    currentCarColor = color;
    PreviewCarMaterialColor(color);
    return color;
}

engine::Color CarStatus::GetCarMaterialColor() const {
    engine::MeshRenderer* body = rendererBody.get();
    const engine::Material* material = body ? body->drawnMaterial(0) : nullptr;
    return material ? material->color() : engine::Color::white();
}

void CarStatus::PreviewCarMaterialColor(const engine::Color& color) {
    engine::MeshRenderer* body = rendererBody.get();
    if (!body) return;
    if (engine::MaterialPtr material = body->material()) material->setColor(color);
}

// Without a body or material the default becomes white. A stored colour still takes precedence at
// the next load.
void CarStatus::OverWriteDefaultColor() { defaultCarColor = GetCarMaterialColor(); }

void CarStatus::TurnSteeringWheel(float angle, float steerMax) {
    // Avoids dividing by zero for a car that cannot steer.
    if (steerMax == 0.0f) return;
    // With 520 degrees at full lock, 15 of 30 degrees of steering turn the wheel to -260. The
    // angle is absolute, so repeated calls for several steered wheels do not add up.
    const float z = -static_cast<float>(steeringWheelMax) * angle / steerMax;
    for (auto& ref : SteeringWheels) {
        engine::Transform* wheel = ref.get();
        if (!wheel) continue;
        const glm::vec3 euler = wheel->localEulerAngles();
        wheel->setLocalEulerAngles({euler.x, euler.y, z});
    }
}

void CarStatus::describe(engine::ComponentType<CarStatus>& type) {
    type.field("CoM", &CarStatus::CoM)
        .field("currentCameraPosition", &CarStatus::currentCameraPosition)
        .field("rendererBody", &CarStatus::rendererBody)
        .field("defaultCarColor", &CarStatus::defaultCarColor)
        .field("steeringWheelMax", &CarStatus::steeringWheelMax)
        .field("SteeringWheels", &CarStatus::SteeringWheels)
        .field("speedMaxFOV", &CarStatus::speedMaxFOV)
        .field("fovAnimationCurve", &CarStatus::fovAnimationCurve)
        .field("multiplier", &CarStatus::multiplier)
        .field("thirdPersionCameraDistance", &CarStatus::thirdPersionCameraDistance)
        .field("thirdPersonCameraHeight", &CarStatus::thirdPersonCameraHeight);
}
