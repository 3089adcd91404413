#include "platform/traffic/TrafficSpawner.h"

namespace traffic {

void TrafficSpawner::Initialize() { initialized_ = true; }

}  // namespace traffic
