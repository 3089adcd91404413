#pragma once
// The `car` section of the headless report: how the player car looks after what happened to it.

#include "headless/Report.h"

/// Adds the `car` section (null without a player car): `damage` (0…1), `deepestDent` (m, the
/// largest distance a vertex of the body stands from its rest place), `crashes` (hits that made a
/// sound), `lastCrashImpulse` (N·s), `lastCrashVolume` (0…1), `camera` (the camera position
/// applied, `None` before the first switch), `cameraShaking` (seconds of shake left).
void addCarReport(Report& report, engine::Engine& engine);
