#pragma once
// The remote configuration's and the cross-promotion's parts of the headless report.

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds the script command `promo`:
///
///   promo json TEXT          the remote JSON's manager applies TEXT (as ParseJSON does its default)
///   promo menu ID            the main-menu slot's id, as the remote file sets it
///   promo pause ID           the pause slot's id
///   promo place TEMPLATE     places a promotion template (the slots, the pop-up) under the UI root
///                            drawn on top, as a menu that holds it would
///
/// and `remote-request BUCKET`: the depot gets an identity and the variant the bucket, as a
/// build's scene gives them, and the manager asks for the remote file again.
void registerRemoteCommands(ScriptCommands& commands);

/// Adds `remote`: `{"present", "storeConfigured", "source" ("stored", "fallback" or "remote"),
/// "requests", "refreshPeriod", "lastRefresh" (ISO 8601 UTC), "received", "secondAttempt",
/// "lastFailure", "promoMenu", "promoPause", "promoMenuLaunched", "promoPauseLaunched"}`, and
/// `crossPromotion`: `{"present", "rows": [{"promo", "url", "sprite"}…], "moreGames", "slots":
/// [{"location", "selectedPromo", "shown", "sprite"}…], "popUp": {"enabled", "constantlyShow",
/// "imageId", "link", "description", "alreadyShownInSession", "shown"}}`.
void addRemoteReport(Report& report, engine::Engine& engine);
