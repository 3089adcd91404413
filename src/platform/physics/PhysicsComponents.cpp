/*
 * Ties each type name that scene and template files use to its component class; the names belong
 * to the file format, so renaming one breaks the files that use it.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightFieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace physics {

void registerPhysicsComponents(engine::ComponentRegistry& registry) {
    registry.add<RigidBody>("RigidBody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<HeightFieldCollider>("HeightFieldCollider");
}

}  // namespace physics
