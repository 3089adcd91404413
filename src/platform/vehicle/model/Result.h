#pragma once
// Results of loading or checking vehicle data: the engine's result type.

#include "platform/engine/Result.h"

namespace vehicle {
using engine::Error;
using engine::Result;
}  // namespace vehicle
