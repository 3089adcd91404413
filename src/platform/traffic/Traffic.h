#pragma once
// The traffic package: the lane graph read from the zones' road data, the autopilot, the traffic
// manager and spawner, and the route driver. docs/traffic.md describes how they work together.

#include "platform/traffic/Autopilot.h"
#include "platform/traffic/CarPainter.h"
#include "platform/traffic/LaneGraph.h"
#include "platform/traffic/RoadData.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/traffic/RouteDriver.h"
#include "platform/traffic/TrafficComponents.h"
#include "platform/traffic/TrafficLight.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/traffic/TrafficSpawner.h"
