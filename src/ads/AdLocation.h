#pragma once
// Where an ad was shown.

#include "platform/engine/EnumNames.h"

enum class AdLocation : int {
    none = 0,
    game = 1,
    pause = 2,
    menu = 3,
};

DRIVESIM_ENUM_NAMES(AdLocation, none, game, pause, menu);
