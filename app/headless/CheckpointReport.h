#pragma once
// The checkpoint run in the headless report, and the `drive-to-checkpoint` script command.

#include <nlohmann/json.hpp>

#include "headless/Report.h"

class ScriptCommands;

/// Adds the `checkpoints` section (null while no circuit is loaded): `index` (the live waypoint),
/// `count` (waypoints), `live` (the live waypoint's name), `laps` (times the circuit went from its
/// last waypoint back to the first), `lapSeconds` (game seconds of the last lap, null before the
/// first), `lapTimes` (every lap's), `arrow` (null without one: `active`, `target` the name of
/// what it points at, `turnLeft` the degrees between the helper's forward and the target).
/// A lap is timed from the circuit's start, then from the end of the previous lap.
void addCheckpointReport(Report& report, engine::Engine& engine);

/// `{"index", "count", "lapSeconds"}` of the loaded circuit, or null (the `game` section's
/// `checkpoint`). Needs addCheckpointReport for the lap times.
nlohmann::json checkpointSummary(engine::Engine& engine);

/// Adds `drive-to-checkpoint [timeout Ss]`: drives the player car along the lanes through the
/// live waypoint, as drive-to does, to a point 15 m beyond it along its forward direction and
/// 1.75 m right of its centre (in a lane that runs the gate's way); done as soon as the live waypoint changes. Fails when the car arrives beyond without the circuit
/// moving on, when there is no circuit, or after the time-out (default 180 simulated seconds).
void registerDriveToCheckpointCommand(ScriptCommands& commands);
