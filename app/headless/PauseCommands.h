#pragma once
// Headless script commands and report section for the pause menu and the application's focus.
//
//   slide TARGET VALUE    a finger goes down on the slider TARGET at VALUE (0…1) along it and up
//                         again in the same frame, as a tap on that point of the track does
//   focus lost|gained     the window loses or regains focus (the engine's focus notice)
//   app pause|resume      the system sends the application to the background or brings it back

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds slide, focus and app.
void registerPauseCommands(ScriptCommands& commands);

/// Adds `pause`: `{"gameIsPaused", "screen" (a pause screen is registered), "panel" (the pause
/// panel is shown), "controls" ("ARROWS", "STEER", "ACCEL": the selected control-type button, or
/// null), "units" ("KMH" while the toggle is on, "MPH" while off), "volume" (the slider, 0…1),
/// "language" (the selector's state by name), "musicVolume" (the music source's volume)}`; the
/// widget entries are null without a screen; the whole section is null without the manager.
void addPauseReport(Report& report, engine::Engine& engine);
