#pragma once
// Turns the player's controls into the vehicle controller's four inputs: the HUD's buttons raise
// and lower pressed flags, and each physics step ramps the controls at a fixed rate, picks the
// steering source from the stored control type, turns a brake request at standstill into
// reverse driving and hands the result to the controller as its player driver (kept while the
// player drives the car: not while drive-to or an autopilot does). Also lights the brake
// lights, lifts and levels the car, and resets the vehicle from a key.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Input.h"

namespace vehicle {
class VehicleController;
}

class VehicleTarvekInput : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleTarvekInput>& type);  ///< the fields scene files may set
    static constexpr float STEP_INCREMENT = 0.0375f;  ///< ramp of throttle, brake and steering per step
    static constexpr float STEP_DECREMENT = 0.0375f;  ///< fall-back of the same per step
    static constexpr float STEP_HANDBRAKE = 0.0425f;  ///< ramp of the handbrake, both ways

    engine::Ref<vehicle::VehicleController> target;    ///< receives the inputs; found when absent
    bool continuousForwardAndReverse = true;           ///< brake at standstill drives backwards
    engine::Key resetVehicleKey = engine::Key::Return;
    engine::Ref<engine::Transform> currentCar;         ///< moved by ResetCar
    std::vector<engine::Ref<engine::Transform>> brakeLights;  ///< shown by scaling
    float timeBreaking = 0.5f;                         ///< s, time constant of the brake lights

    bool m_doReset = false;
    float gas = 0.0f;       ///< 0…1
    float brakes = 0.0f;    ///< −1…0
    float handbrake = 0.0f; ///< 0…1
    float dirLeft = 0.0f;   ///< −1…0
    float dirRight = 0.0f;  ///< 0…1
    bool isBraking = false, isRight = false, isLeft = false, isGas = false, isHandBrake = false;

    // The values computed in the current step, before the forward/reverse decision.
    float steerInput = 0.0f;
    float forwardInput = 0.0f;
    float reverseInput = 0.0f;
    float handbrakeInput = 0.0f;

    void Gas(bool isPressed) { isGas = isPressed; }
    void Handbrake(bool isPressed) { isHandBrake = isPressed; }
    void DirLeft(bool isPressed) { isLeft = isPressed; }
    void DirRight(bool isPressed) { isRight = isPressed; }
    /// Stores the flag and restarts the brake-light animation (growing or shrinking).
    void Brake(bool isPressed);
    /// Releases every button (the accumulators fall back at their usual rate).
    void ResetAllTouchInput();
    /// Lifts the car 3 m and levels it, keeping its heading.
    void ResetCar();

    void onEnable() override;
    void onFrame() override;
    void onStep() override;

private:
    engine::FrameTask BrakeLights(bool increment);
    engine::TaskHandle brakeLightTask_;
};
