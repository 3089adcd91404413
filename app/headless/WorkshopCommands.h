#pragma once
// Headless script command and report section for the workshop.
//
//   pick-color R G B     the player picks this colour (each 0…1) on the workshop's colour picker,
//                        as a drag on the picker would: the car previews it

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds pick-color.
void registerWorkshopCommands(ScriptCommands& commands);

/// Adds `workshop`: `{"loaded" (the workshop's screen is there), "chosen": [r, g, b, a] (the
/// colour last previewed), "previous": [r, g, b, a] (the stored colour when the workshop opened),
/// "picker": [r, g, b], "question": "repeatVideoPaint" | "lostPaint" (asked and not yet
/// answered), "stored": [r, g, b] (the car colour in the store), "returnPlace": {"position",
/// "euler"} (where the car comes back to the world), "playerCarPaint": [r, g, b] (the player car's
/// body as drawn)}`; each null when it does not apply.
void addWorkshopReport(Report& report, engine::Engine& engine);
