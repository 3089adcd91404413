/*
 * Adds up speed times frame time in metres and converts the sum only for display, so a change of
 * unit rescales the whole trip without touching the stored distance.
 */
#include "drive/TripOdometer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drive/GUI_Drive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/VehicleController.h"

std::string TripOdometer::format(double metres, bool miles) {
    // 12345 m gives "12.3" in kilometres and "7.7" in miles; a negative distance shows as "0.0".
    const double value = std::max(metres, 0.0) / (miles ? 1609.344 : 1000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::min(value, 99999.9));
    return text;
}

void TripOdometer::onStart() {
    // format never returns an empty text, so the first pass is sure to write the label.
    shown_.clear();
    onLateFrame();
}

void TripOdometer::onLateFrame() {
    const GUI_Drive* hud = getComponent<GUI_Drive>();
    if (hud && hud->isCarReady) {
        if (const vehicle::VehicleController* car = hud->currentVehicleController.get()) {
            const double step = std::abs(static_cast<double>(car->forwardSpeed())) * engine().time().deltaTime;
            // One infinite or NaN step would spoil the running sum for good.
            if (std::isfinite(step)) metres += step;
        }
    }
    // The unit its label shows (GUI_Drive writes it from the stored setting, again on resume).
    const ui::Label* unit = hud ? hud->lbOdometerUnit.get() : nullptr;
    const bool miles = unit && unit->text() == "MPH";
    std::string text = format(metres, miles);
    if (text == shown_) return;
    shown_ = std::move(text);
    if (ui::Label* label = lbOdometer.get()) label->setText(shown_);
}

void TripOdometer::describe(engine::ComponentType<TripOdometer>& type) { type.field("lbOdometer", &TripOdometer::lbOdometer); }
