#pragma once
// The lifeguard, in the game scene: one second after it starts and then every 0.3 s of game time
// (standing still while the time scale is 0) it looks at the height of the car the HUD drives;
// at or below maxY the car has left the world, and the car loader puts it back on the current
// zone's spawn point.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class Lifeguard : public engine::Component {
public:
    static void describe(engine::ComponentType<Lifeguard>& type);  ///< the fields scene files may set

    float maxY = -11.4f;  ///< world height (m) at or below which the car counts as lost
    bool flag = true;     ///< checks run only while set; cleared for the duration of a rescue

    static constexpr float kFirstCheckSeconds = 1.0f;
    static constexpr float kCheckIntervalSeconds = 0.3f;

    void onStart() override;
    /// One check: rescues the HUD's current car when it is at or below maxY.
    void CheckCarPositionForLifeguard();
};
