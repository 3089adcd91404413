#pragma once
// The vehicle model package: a raycast-wheel car on Bullet, its damage, its engine sound, the
// default car and the proving ground. Include the single headers where only one part is needed.

#include "platform/vehicle/model/Chassis.h"
#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/EngineSound.h"
#include "platform/vehicle/model/ProvingGround.h"
#include "platform/vehicle/model/RayCaster.h"
#include "platform/vehicle/model/SettingsJson.h"
#include "platform/vehicle/model/VehicleControl.h"
#include "platform/vehicle/model/VehicleDamage.h"
#include "platform/vehicle/model/VehicleModel.h"
#include "platform/vehicle/model/VehicleSettings.h"
