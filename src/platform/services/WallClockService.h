#pragma once
// The game's wall clock as an engine service, provided when the run keeps a clock of its own
// (headless runs and replays: the start time plus the simulated time), so that every reader of
// the date (the notifications, the remote configuration's refresh period) reads the same one.
// Without the service, readers use the system clock.

#include "platform/services/LocalNotificationService.h"

namespace services {

struct WallClockService {
    WallClock now;
};

}  // namespace services
