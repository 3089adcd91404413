/*
 * Turns impacts into dents on the car's drawn meshes. At the start the vertices of the chosen
 * renderers are joined into one car-frame list for the damage model, and each renderer remembers
 * where its run begins. Collisions feed impulses to that model; the physics step advances it and,
 * when dents may have changed, rebuilds positions, normals and colours from the stored rest data.
 * Because each rebuild starts from rest and not from the last drawn shape, errors do not pile up.
 */
#include "platform/vehicle/VehicleDamageComponent.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderComponents.h"
#include "platform/engine/Transform.h"

namespace vehicle {

VehicleDamageComponent::VehicleDamageComponent() = default;

void VehicleDamageComponent::onStart() { takeRestShape(); }

// Skipped renderers get no entry, so deformed_ need not line up with deformedRenderers by index.
void VehicleDamageComponent::takeRestShape() {
    deformed_.clear();
    std::vector<glm::vec3> rest;
    const glm::mat4 toCar = transform().worldToLocal();
    for (const auto& ref : deformedRenderers) {
        engine::MeshRenderer* renderer = ref.get();
        if (!renderer || !renderer->sharedMesh()) continue;
        const glm::mat4 meshToCar = toCar * renderer->transform().localToWorld();
        Deformed d;
        d.renderer = renderer;
        d.rest = renderer->sharedMesh()->positions();
        d.restNormals = renderer->sharedMesh()->normals();
        d.restColors = renderer->sharedMesh()->colors();
        // Guarantees one rest normal per vertex, which showDents relies on when it copies and
        // restores them.
        if (d.restNormals.size() != d.rest.size()) d.restNormals = engine::computeNormals(d.rest, renderer->sharedMesh()->indices());
        // Meshes of 100 and 50 vertices start at 0 and 100, so vertex 7 of the second is number
        // 107 in the model.
        d.first = rest.size();
        // Offsets are directions, so only the linear part is inverted. For a mesh drawn at scale
        // 0.01, a 0.02 m offset becomes 2 mesh units.
        d.toMesh = glm::inverse(glm::mat3(meshToCar));
        for (const glm::vec3& p : d.rest) rest.push_back(glm::vec3(meshToCar * glm::vec4(p, 1.0f)));
        deformed_.push_back(std::move(d));
    }
    model_ = VehicleDamage(model_.settings(), std::move(rest));
    dentsChanged_ = false;
}

void VehicleDamageComponent::onStep() {
    if (repair) {
        model_.setRepairSwitch(true);
        repair = false;
    }
    // Read before the step, so that the step which finishes a repair still triggers a redraw of
    // the final shape.
    const bool wasRepairing = model_.repairing() || model_.repairSwitch();
    model_.step(static_cast<float>(engine().time().fixedDelta));
    if (wasRepairing) dentsChanged_ = true;
    if (dentsChanged_) showDents();
}

void VehicleDamageComponent::showDents() {
    dentsChanged_ = false;
    const auto& offsets = model_.offsets();
    for (Deformed& d : deformed_) {
        engine::MeshRenderer* renderer = d.renderer.get();
        // Guards the slice of offsets read below against a renderer that is gone or a list that is
        // too short.
        if (!renderer || d.first + d.rest.size() > offsets.size()) continue;
        const std::size_t n = d.rest.size();
        bool dented = false;
        for (std::size_t i = 0; i < n && !dented; ++i) dented = offsets[d.first + i] != glm::vec3(0.0f);
        if (!dented && !renderer->hasOwnMesh()) continue;  // never dented: nothing to copy or undo
        const engine::MeshPtr& mesh = renderer->mesh();  // the renderer's own copy, made once
        if (!mesh || mesh->vertexCount() != n) continue;
        if (!dented) {
            // Repaired: the mesh as it came, not a recomputation of it.
            mesh->setPositions(d.rest);
            mesh->setNormals(d.restNormals);
            mesh->setColors(d.restColors);
            continue;
        }
        std::vector<glm::vec3> positions(n);
        std::vector<bool> moved(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec3& offset = offsets[d.first + i];
            moved[i] = offset != glm::vec3(0.0f);
            // Untouched vertices take the rest value itself, free of rounding.
            positions[i] = moved[i] ? d.rest[i] + d.toMesh * offset : d.rest[i];
        }
        // New normals only for the corners of triangles a dent moved: recomputing the rest would
        // replace the authored normals of faces nobody touched.
        const auto& indices = mesh->indices();
        std::vector<glm::vec3> sums(n, glm::vec3(0.0f));
        std::vector<bool> reshaped(n, false);
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a >= n || b >= n || c >= n || !(moved[a] || moved[b] || moved[c])) continue;
            // Left unnormalised: its length is twice the triangle's area, so larger faces weigh
            // more in the vertex normal.
            const glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
            for (std::uint32_t v : {a, b, c}) {
                sums[v] += face;
                reshaped[v] = true;
            }
        }
        std::vector<glm::vec3> normals = d.restNormals;
        for (std::size_t i = 0; i < n; ++i) {
            const float length = glm::length(sums[i]);
            // Triangles squashed to nothing give a sum near zero; the rest normal stays instead of
            // a division by it.
            if (reshaped[i] && length > 1e-12f) normals[i] = sums[i] / length;
        }
        // A mesh without a full set of colours starts from white, which leaves the scuff factor as
        // the vertex colour.
        std::vector<engine::Color> colors = d.restColors.size() == n ? d.restColors : std::vector<engine::Color>(n, engine::Color::white());
        for (std::size_t i = 0; i < n; ++i) {
            if (!moved[i]) continue;
            // A 0.01 m dent gives 0.01 / 0.04 = 0.25, so red is multiplied by 1 − 0.7 × 0.25 =
            // 0.825. Alpha is left alone.
            const float scuff = std::min(glm::length(offsets[d.first + i]) / kScuffDepth, 1.0f);
            engine::Color& c = colors[i];
            c.r *= 1.0f + (kScuffed.r - 1.0f) * scuff;
            c.g *= 1.0f + (kScuffed.g - 1.0f) * scuff;
            c.b *= 1.0f + (kScuffed.b - 1.0f) * scuff;
        }
        mesh->setPositions(std::move(positions));
        mesh->setNormals(std::move(normals));
        mesh->setColors(std::move(colors));
    }
}

// Measures the meshes as drawn, not the model's offsets, so a dent not yet shown does not count.
// Returns 0 when nothing can be compared.
float VehicleDamageComponent::deepestDent() const {
    float deepest = 0.0f;
    for (const Deformed& d : deformed_) {
        const engine::MeshRenderer* renderer = d.renderer.get();
        if (!renderer) continue;
        const engine::MeshPtr& drawn = renderer->drawnMesh();
        if (!drawn || drawn->vertexCount() != d.rest.size()) continue;
        // Undoes toMesh, so that distances come out in the car's frame whatever the mesh's own
        // scale.
        const glm::mat3 toCar = glm::inverse(d.toMesh);
        const auto& positions = drawn->positions();
        for (std::size_t i = 0; i < d.rest.size(); ++i) deepest = std::max(deepest, glm::length(toCar * (positions[i] - d.rest[i])));
    }
    return deepest;
}

void VehicleDamageComponent::addWorldImpact(const glm::vec3& point, const glm::vec3& impulse) {
    if (glm::length(impulse) < minimumImpulse) return;
    // Into body space: the model works in the car's own frame.
    const glm::quat toBody = glm::inverse(transform().rotation());
    // The point is moved and turned into the car's frame; the impulse is a direction with a size,
    // so it is only turned.
    model_.addImpact(toBody * (point - transform().position()), toBody * impulse);
    // Impulses from minimumImpulse up to this threshold still reach the model but ask for no
    // redraw.
    if (glm::length(impulse) > model_.settings().impulseThreshold) dentsChanged_ = true;
}

void VehicleDamageComponent::onCollisionEnter(const engine::CollisionInfo& collision) {
    if (collision.contacts.empty()) return;
    // The collision's whole impulse is applied at its first contact point.
    addWorldImpact(collision.contacts.front().point, collision.impulse);
}

void VehicleDamageComponent::describe(engine::ComponentType<VehicleDamageComponent>& type) {
    type.field("repair", &VehicleDamageComponent::repair)
        .field("minimumImpulse", &VehicleDamageComponent::minimumImpulse)
        .field("deformedRenderers", &VehicleDamageComponent::deformedRenderers);
}

}  // namespace vehicle
