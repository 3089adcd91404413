#pragma once
// Drives with the keyboard through the same HUD features as the on-screen buttons: Up/W and
// Down/S are the pedals, Space the handbrake, C the next camera, R the reset, P the pause button;
// Left/A and Right/D steer through the steering source of the stored control type (the arrow
// buttons, the on-screen wheel turned as if dragged and springing back when the keys are let go,
// or the tilt). Escape is the back key and is left to the back-key handlers. Sits on the HUD next
// to GUI_Drive.

#include "platform/engine/Component.h"

class GUI_Drive;

class KeyboardDriving : public engine::Component {
public:
    /// Degrees per second the on-screen wheel turns while a steering key is held.
    float wheelDegreesPerSecond = 900.0f;
    /// Tilt per second (device acceleration x) while a steering key is held, in tilt mode.
    float tiltPerSecond = 2.5f;

    void onFrame() override;

private:
    bool gas_ = false, brake_ = false, handbrake_ = false, left_ = false, right_ = false;
    float tilt_ = 0.0f;
};
