#pragma once
// The remote configuration's and the cross-promotion's parts of the headless report.

#include "headless/Report.h"

/// Adds `remote`: `{"present", "storeConfigured", "source" ("stored", "fallback" or "remote"),
/// "requests", "refreshPeriod", "lastRefresh" (ISO 8601 UTC), "received", "secondAttempt",
/// "lastFailure", "promoMenu", "promoPause", "promoMenuLaunched", "promoPauseLaunched"}`, and
/// `crossPromotion`: `{"present", "rows": [{"promo", "url", "sprite"}…], "moreGames", "slots":
/// [{"location", "selectedPromo", "shown", "sprite"}…], "popUp": {"enabled", "constantlyShow",
/// "imageId", "link", "description", "alreadyShownInSession", "shown"}}`.
void addRemoteReport(Report& report, engine::Engine& engine);
