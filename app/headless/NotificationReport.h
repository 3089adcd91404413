#pragma once
// The toasts and local notifications part of the headless report.

#include "headless/Report.h"

/// Adds `toasts`: the texts of every toast shown so far, oldest first (the last 64).
void addToastReport(Report& report, engine::Engine& engine);

/// Adds `notifications`: the pending local notifications, soonest first, each
/// `{"id", "title", "due"}` with the due time as an ISO 8601 local date and time.
void addNotificationReport(Report& report, engine::Engine& engine);
