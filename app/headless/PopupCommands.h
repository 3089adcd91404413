#pragma once
// Headless script commands and report sections for the pop-up queue and the back key.
//
//   back                            the back key (Escape) goes down in one frame and up in the next
//   popup ok MESSAGE [OK]           queue an OK pop-up through the notifications manager
//   popup yesno TITLE MESSAGE [NO YES]       queue a windowed yes/no pop-up
//   popup fullscreen TITLE MESSAGE [NO YES]  queue a full-screen yes/no pop-up
//
// A button text left out keeps the template's. The buttons of a scripted yes/no pop-up log
// "Script pop-up answered: no" (or yes) before it closes, for `expect-log`. `tap TEXT` presses a
// pop-up's button by the text it shows.

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds back and popup.
void registerPopupCommands(ScriptCommands& commands);

/// Adds `popup` (the pop-up on screen: {"kind": "ok" | "yesno" | "fullscreen", "title" (null for
/// OK), "message", "buttons": [texts, No before Yes]}, or null), `popupQueue` (requests waiting,
/// the one on screen included) and `backStack` (back-key handlers registered).
void addPopupReport(Report& report, engine::Engine& engine);
