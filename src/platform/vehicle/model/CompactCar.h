#pragma once
// The default car: a front-driven compact hatchback of 1,200 kg with about 78 kW, five gears,
// ABS, TC and ESP. Roughly 0–100 km/h in 10–11 s and 185 km/h flat out.

#include "platform/vehicle/model/VehicleSettings.h"

namespace vehicle {

VehicleSettings compactCar();

}  // namespace vehicle
