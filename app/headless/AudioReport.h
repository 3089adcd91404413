#pragma once
// The audio part of the headless report.

#include "headless/Report.h"

/// Adds the `audio` section: the global pause, the master volume, whether the reverb is on, the
/// mixer's playing voices, the pause-menu manager's music (or null) and every audio source of
/// the loaded scenes.
void addAudioReport(Report& report, engine::Engine& engine);
