/*
 * Keeps pressed flags set by the HUD and turns them, once per physics step, into ramped values
 * that are written to the vehicle controller. A step reads the ramps first and advances them
 * afterwards, so a press reaches the car one step later. The reset key is noticed per frame and
 * carried out in a step, while the brake lamps run as a frame task started by Brake.
 */
#include "drive/VehicleTarvekInput.h"

#include <algorithm>
#include <cmath>

#include "core/Manager_PlayerSettings.h"
#include "drive/Manager_Drive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/VehicleController.h"

void VehicleTarvekInput::onEnable() {
    if (!target) target = getComponent<vehicle::VehicleController>();
}

void VehicleTarvekInput::onFrame() {
    // A key press is seen in one frame only, and a step need not fall in that frame, so it is
    // latched until onStep clears it.
    if (target && engine().input().keyPressed(resetVehicleKey)) m_doReset = true;
}

void VehicleTarvekInput::onStep() {
    vehicle::VehicleController* controller = target.get();
    if (!controller) return;
    steerInput = 0.0f;
    forwardInput = gas;
    handbrakeInput = handbrake;
    // brakes runs from 0 down to −1; with the sign turned, both pedals read 0…1 below.
    reverseInput = -brakes;

    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    const auto control = settings ? settings->GetTypeControl() : Manager_PlayerSettings::TypeControl::ARROWS;
    switch (control) {
        case Manager_PlayerSettings::TypeControl::ACCEL:
            // The gain of 1.3 reaches full lock at an x of about 0.77.
            steerInput = std::clamp(engine().input().acceleration().x * 1.3f, -1.0f, 1.0f);
            break;
        case Manager_PlayerSettings::TypeControl::STEER:
            if (Manager_Drive* drive = Manager_Drive::instance()) steerInput = drive->GetWheelAngleScaledToOne();
            break;
        // The two have opposite signs, so both arrows fully held cancel to 0.
        case Manager_PlayerSettings::TypeControl::ARROWS: steerInput = dirLeft + dirRight; break;
        default: break;
    }

    // At 0.0375 per step a pedal needs 27 steps from 0 to 1, and the limit catches the overshoot;
    // the handbrake at 0.0425 needs 24.
    gas = isGas ? std::min(gas + STEP_INCREMENT, 1.0f) : std::max(gas - STEP_DECREMENT, 0.0f);
    brakes = isBraking ? std::max(brakes - STEP_INCREMENT, -1.0f) : std::min(brakes + STEP_DECREMENT, 0.0f);
    handbrake = isHandBrake ? std::min(handbrake + STEP_HANDBRAKE, 1.0f) : std::max(handbrake - STEP_HANDBRAKE, 0.0f);
    dirLeft = isLeft ? std::max(dirLeft - STEP_INCREMENT, -1.0f) : std::min(dirLeft + STEP_DECREMENT, 0.0f);
    dirRight = isRight ? std::min(dirRight + STEP_INCREMENT, 1.0f) : std::max(dirRight - STEP_DECREMENT, 0.0f);

    const float f = forwardInput;
    const float r = reverseInput;
    const float v = controller->forwardSpeed();
    float throttle = 0.0f;
    float brake = 0.0f;
    if (continuousForwardAndReverse) {
        // Rolling forward at 5 with the brake pedal at 0.6 gives brake 0.6; once the speed is 0.1
        // or less, the same pedal gives throttle −0.6, which is reverse. Gas brakes a car rolling
        // backwards faster than 0.1. With both pedals down and no forward motion, reverse wins.
        if (v > 0.1f) {
            throttle = f;
            brake = r;
        } else if (r > 0.1f) {
            throttle = -r;
        } else if (f > 0.1f) {
            if (v < -0.1f) {
                brake = f;
            } else {
                throttle = f;
            }
        }
    } else {
        const auto& input = engine().input();
        // Here reversing is chosen by hand: Ctrl turns the brake pedal into reverse, and gas is
        // ignored meanwhile.
        if (input.keyHeld(engine::Key::LeftControl) || input.keyHeld(engine::Key::RightControl)) {
            throttle = -r;
        } else {
            throttle = f;
            brake = r;
        }
    }
    // The player's values count while the player drives the car (see VehicleController).
    controller->write(vehicle::Driver::Player, {steerInput, throttle, brake, handbrakeInput});
    if (m_doReset) {
        controller->resetVehicle();
        m_doReset = false;
    }
}

void VehicleTarvekInput::Brake(bool isPressed) {
    isBraking = isPressed;
    // Two running animations would both scale the same lamps, so the old one is stopped first.
    if (brakeLightTask_.isRunning()) stopTask(brakeLightTask_);
    brakeLightTask_ = startTask(BrakeLights(isPressed));
}

void VehicleTarvekInput::ResetAllTouchInput() {
    // Goes through Brake, not the bare flag, so the lamps are animated too.
    Brake(false);
    isRight = false;
    isLeft = false;
    isGas = false;
    isHandBrake = false;
}

void VehicleTarvekInput::ResetCar() {
    engine::Transform* car = currentCar.get();
    if (!car) return;
    const glm::vec3 p = car->position();
    car->setPosition({p.x, p.y + 3.0f, p.z});
    car->setLocalEulerAngles({0.0f, car->localEulerAngles().y, 0.0f});
}

engine::FrameTask VehicleTarvekInput::BrakeLights(bool increment) {
    float time = 0.0f;
    // Starts at the current brake ramp: a press at −0.4 begins with the lamps at scale 0.4.
    float step = std::abs(brakes);
    while (step <= 1.0f) {
        for (auto& light : brakeLights) {
            const float s = std::clamp(step, 0.0f, 1.0f);
            if (engine::Transform* t = light.get()) t->setLocalScale({s, s, s});
            time += static_cast<float>(engine().time().deltaTime);
            step += (increment ? 1.0f : -1.0f) * time / timeBreaking;
        }
        co_await engine::nextFrame();
    }
    // The last increment overshoots 1 before it is drawn, which would leave each lamp short of
    // its size (by up to a third at 60 fps): a finished growth shows the lamps fully lit.
    for (auto& light : brakeLights) {
        if (engine::Transform* t = light.get()) t->setLocalScale({1.0f, 1.0f, 1.0f});
    }
}

void VehicleTarvekInput::describe(engine::ComponentType<VehicleTarvekInput>& type) {
    type.field("target", &VehicleTarvekInput::target)
        .field("continuousForwardAndReverse", &VehicleTarvekInput::continuousForwardAndReverse)
        .field("resetVehicleKey", &VehicleTarvekInput::resetVehicleKey)
        .field("currentCar", &VehicleTarvekInput::currentCar)
        .field("brakeLights", &VehicleTarvekInput::brakeLights)
        .field("timeBreaking", &VehicleTarvekInput::timeBreaking);
}
