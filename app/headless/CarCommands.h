#pragma once
// Headless script commands for the player car.
//
//   place-car X Y Z YAW   puts the player car at (X, Y, Z), turned YAW degrees about the vertical
//                         (0 faces +z), at rest: for runs that need the car somewhere, such as
//                         inside a trigger volume or below the lifeguard's height

#include "headless/Script.h"

/// Adds place-car.
void registerCarCommands(ScriptCommands& commands);
