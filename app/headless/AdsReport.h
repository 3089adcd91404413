#pragma once
// The ads facade's part of the headless report.

#include "headless/Report.h"

/// Adds `ads`: `{"present", "disabledAds", "gameIsPaused", "gameOnMenu", "lastAdLocation",
/// "videosRewarded", "videosFailed", "timeCounter": {"present", "started", "timeBetweenAds",
/// "notice"}}`; "present" false (and nothing else) without the facade or its clock.
void addAdsReport(Report& report, engine::Engine& engine);
