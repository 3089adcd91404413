#pragma once
// The HUD's trip odometer: the distance the player's car has driven in this game, shown beside
// the odometer's unit label ("KMH" or "MPH", written there by GUI_Drive) in kilometres or miles,
// as that label says, one decimal. It counts the car's speed over game time (a pause counts nothing, nor does the
// reset's lift) and keeps counting across the cars the game spawns (a rescue, a workshop visit
// keeps the HUD); a new game starts a new HUD at 0. Sits on the HUD root next to GUI_Drive.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class Label;
}

class TripOdometer : public engine::Component {
public:
    static void describe(engine::ComponentType<TripOdometer>& type);

    engine::Ref<ui::Label> lbOdometer;  ///< the distance, e.g. "12.3"
    double metres = 0.0;                ///< driven so far

    /// The text for a distance in the stored unit: kilometres for KMH, miles for MPH.
    static std::string format(double metres, bool miles);

    void onStart() override;
    void onLateFrame() override;

private:
    std::string shown_;
};
