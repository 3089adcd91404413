#pragma once
// The crashable props in the headless report.

#include <nlohmann/json.hpp>

#include "headless/Report.h"

/// Adds the `props` section: `total` (crashable props in the loaded scenes), `resting` (neither
/// armed nor crashed), `armed` (with their solid collider and sleeping body, not crashed),
/// `crashed`, `queue` (entries of the run's queue of crashed props, repeated and stale ones
/// included) and `queueLive` (those whose prop still exists).
void addPropsReport(Report& report, engine::Engine& engine);

/// The queue's live entries, oldest first: each `{"name", "position": [x, y, z], "crashed"}`
/// (`crashed` false for an entry whose prop was put back by distance since).
nlohmann::json crashedPropsReport();
