#pragma once
// Registration of the physics components for scene and template files.
//
//   {"type": "RigidBody", "fields": {"mass": 1200, "drag": 0.05, "centerOfMass": [0, -0.3, 0.1]}}
//   {"type": "BoxCollider", "fields": {"size": [2, 1, 4], "center": [0, 0.5, 0], "isTrigger": false}}
//   {"type": "SphereCollider", "fields": {"radius": 0.3}}
//   {"type": "MeshCollider", "fields": {"convex": true, "vertices": [[0,0,0], ...], "indices": [0, 1, 2, ...]}}
//   {"type": "HeightFieldCollider", "fields": {"columns": 65, "rows": 65, "spacing": [2, 2], "heights": [...]}}
// Every collider also takes "friction", "bounciness" and "enabled".

#include "platform/engine/ComponentRegistry.h"

namespace physics {

void registerPhysicsComponents(engine::ComponentRegistry& registry);

}  // namespace physics
