#pragma once
// Headless script commands for the driving screen, and the report's `hud` and `settings`
// sections. A TARGET is a UI element by entity path ("HUD/pnHUD/Pedals/Gas") or by the text it
// shows ("ABS"); `press` and `release` also take a HUD button's car feature (GAS, BRAKES, …).
//
//   tap TARGET            a pointer goes down and up on the target's centre in one frame
//   press TARGET          a pointer goes down on the target and stays down
//   release TARGET        the pointer that `press TARGET` put down goes up where it is
//   drag TARGET DX DY     down on the target, moved by (DX, DY) screen pixels over 10 frames, up
//   tilt X Y Z            the device acceleration (g)
//   locate TARGET         logs "Script: TARGET is at X Y of WxH" (screen pixels from the bottom
//                         left): where a player outside the game (the browser check) touches it
//   say TEXT              logs "Script: TEXT": a cue for that player

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds tap, press, release, drag, tilt, locate and say.
void registerHudCommands(ScriptCommands& commands);

/// Adds `hud` (speed, speedUnit, odometer, odometerUnit, gear as shown, revs as the gauge's fill, controls
/// "arrows" / "steer" / "none", abs, tc, esp as the toggles show them, camera: the applied camera
/// position's name or null, visible) — null while there is no HUD — and `settings` (the stored
/// settings by their key names; null without a settings manager).
void addHudReport(Report& report, engine::Engine& engine);
