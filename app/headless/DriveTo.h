#pragma once
// The headless `drive-to X Z [timeout Ss]` command, and the report's traffic section.

#include "platform/engine/Engine.h"

class Report;
class ScriptCommands;

/// Adds `drive-to X Z [timeout Ss]`: drives the car named "PlayerCar" along the lanes to the
/// point (X, Z) with a traffic::RouteDriver, the car's active driver meanwhile (the player's
/// input writes without effect). Done when the car is within 10 m of the point (it is left
/// braking and handed back to the player); fails the run when it is not there after the
/// time-out (default 180 simulated seconds), saying how far it still was.
void registerDriveToCommand(ScriptCommands& commands);

/// Adds the "traffic" section: {"cars": traffic cars alive, "zones": zones in the lane graph,
/// "lanes": lanes in it}.
void addTrafficReport(Report& report, engine::Engine& engine);
