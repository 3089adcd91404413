/*
 * Turns a car's creation position into a shape index by hashing, then puts that shape's meshes on
 * the body and trim renderers. No random source is involved, so the choice depends on nothing but
 * the position and the number of shapes.
 */
#include "vehicle/TrafficBodyShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderComponents.h"
#include "platform/engine/Transform.h"

std::size_t TrafficBodyShapes::ShapeFor(const glm::vec3& position, std::size_t count) {
    if (count == 0) return 0;
    // Centimetres of the position, mixed (FNV-1a over the three whole numbers).
    std::uint64_t h = 1469598103934665603ull;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = position[axis];
        // Rounding to whole centimetres hides tiny float differences: 1.234 and 1.2341 both give
        // 123. NaN and infinity count as 0, since llround has no defined result for them.
        const auto cm = static_cast<std::int64_t>(std::isfinite(v) ? std::llround(static_cast<double>(v) * 100.0) : 0);
        auto bits = static_cast<std::uint64_t>(cm);
        for (int b = 0; b < 8; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return static_cast<std::size_t>(h % count);
}

void TrafficBodyShapes::UseShape(std::size_t index) {
    if (index >= bodyMeshes.size()) return;
    if (engine::MeshRenderer* body = bodyRenderer.get()) body->setSharedMesh(bodyMeshes[index]);
    // When there are fewer trim meshes than body meshes, the trim keeps the mesh it had while the
    // body still changes.
    if (engine::MeshRenderer* trim = trimRenderer.get(); trim && index < trimMeshes.size()) trim->setSharedMesh(trimMeshes[index]);
    shape = static_cast<int>(index);
}

void TrafficBodyShapes::onCreate() {
    // Without shapes the renderers keep their meshes and `shape` stays −1.
    if (bodyMeshes.empty()) return;
    UseShape(ShapeFor(transform().position(), bodyMeshes.size()));
}

void TrafficBodyShapes::describe(engine::ComponentType<TrafficBodyShapes>& type) {
    type.field("bodyRenderer", &TrafficBodyShapes::bodyRenderer)
        .field("trimRenderer", &TrafficBodyShapes::trimRenderer)
        .field("bodyMeshes", &TrafficBodyShapes::bodyMeshes)
        .field("trimMeshes", &TrafficBodyShapes::trimMeshes);
}
