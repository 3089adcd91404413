#include "platform/physics/PhysicsComponents.h"

#include "platform/engine/ContentCache.h"
#include "platform/engine/RenderComponents.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightFieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace physics {

namespace {

template <class T>
engine::ComponentRegistry::Builder<T>& colliderFields(engine::ComponentRegistry::Builder<T>& builder) {
    return builder.field("isTrigger", &Collider::isTrigger)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness)
        .template property<bool>("enabled", [](T& c, const bool& enabled) { c.setEnabled(enabled); });
}

}  // namespace

void registerPhysicsComponents(engine::ComponentRegistry& registry) {
    registry.add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .property<glm::vec3>("centerOfMass", [](RigidBody& b, const glm::vec3& local) { b.setCenterOfMass(local); });

    auto box = registry.add<BoxCollider>("BoxCollider");
    colliderFields(box).field("size", &BoxCollider::size).field("center", &BoxCollider::center);

    auto sphere = registry.add<SphereCollider>("SphereCollider");
    colliderFields(sphere).field("radius", &SphereCollider::radius).field("center", &SphereCollider::center);

    auto mesh = registry.add<MeshCollider>("MeshCollider");
    colliderFields(mesh)
        .field("convex", &MeshCollider::convex)
        .field("vertices", &MeshCollider::vertices)
        .field("indices", &MeshCollider::indices)
        .property<engine::MeshPtr>("mesh", [](MeshCollider& c, const engine::MeshPtr& m) { c.setSharedMesh(m); })
        .check([](const engine::Json& fields, engine::ValidateContext& ctx) -> engine::Result<void> {
            // A triangle mesh named by path: build its collision tree now, on the loading thread.
            const auto path = fields.find("mesh");
            if (!ctx.content || path == fields.end() || !path->is_string()) return {};
            const auto convex = fields.find("convex");
            if (convex != fields.end() && convex->is_boolean() && convex->get<bool>()) return {};
            auto loaded = ctx.content->mesh(path->get<std::string>());
            if (!loaded) return {};  // primitives and bad paths: the field's own check speaks
            if (auto r = MeshCollider::prepareTree(**loaded); !r) return engine::makeError("field \"mesh\": " + r.error().message);
            return {};
        });

    auto field = registry.add<HeightFieldCollider>("HeightFieldCollider");
    colliderFields(field)
        .field("columns", &HeightFieldCollider::columns)
        .field("rows", &HeightFieldCollider::rows)
        .field("spacing", &HeightFieldCollider::spacing)
        .field("heights", &HeightFieldCollider::heights);
}

}  // namespace physics
