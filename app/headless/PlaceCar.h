#pragma once
// The headless `place-car X Y Z YAW` command: puts the player car at (X, Y, Z), turned YAW
// degrees about the vertical, at rest — for scripts that need the car in a given place (inside a
// trigger zone, below the lifeguard's height) without driving it there.

class ScriptCommands;

/// Adds place-car.
void registerPlaceCarCommand(ScriptCommands& commands);
