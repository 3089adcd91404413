#pragma once
// The game's name for the vehicle package's camera controller on the main camera.

#include "platform/vehicle/CameraController.h"

using VehicleTarvekCameraController = vehicle::CameraController;
