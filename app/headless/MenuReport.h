#pragma once
// The main menu's part of the headless report.

#include "headless/Report.h"

/// Adds `menu`, null outside the menu scene: `{"panel": "main" | "gameMode" | null, "banner",
/// "rateButton", "moreGames", "privacy" (the channel's buttons shown), "buttons" (the shown
/// buttons' MainMenuButton names, in scene order), "title", "policyViewed", "rateUsCounter",
/// "timeZone": {"offsetHours", "daylightSaving"}}`.
void addMenuReport(Report& report, engine::Engine& engine);
