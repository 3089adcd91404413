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
        d.first = rest.size();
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
        if (!renderer || d.first + d.rest.size() > offsets.size()) continue;
        const engine::MeshPtr& mesh = renderer->mesh();  // the renderer's own copy, made once
        if (!mesh || mesh->vertexCount() != d.rest.size()) continue;
        std::vector<glm::vec3> positions(d.rest.size());
        for (std::size_t i = 0; i < d.rest.size(); ++i) positions[i] = d.rest[i] + d.toMesh * offsets[d.first + i];
        mesh->setPositions(std::move(positions));
        mesh->recalculateNormals();
    }
}

float VehicleDamageComponent::deepestDent() const {
    float deepest = 0.0f;
    for (const Deformed& d : deformed_) {
        const engine::MeshRenderer* renderer = d.renderer.get();
        if (!renderer) continue;
        const engine::MeshPtr& drawn = renderer->drawnMesh();
        if (!drawn || drawn->vertexCount() != d.rest.size()) continue;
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
    model_.addImpact(toBody * (point - transform().position()), toBody * impulse);
    if (glm::length(impulse) > model_.settings().impulseThreshold) dentsChanged_ = true;
}

void VehicleDamageComponent::onCollisionEnter(const engine::CollisionInfo& collision) {
    if (collision.contacts.empty()) return;
    addWorldImpact(collision.contacts.front().point, collision.impulse);
}

void VehicleDamageComponent::describe(engine::ComponentType<VehicleDamageComponent>& type) {
    type.field("repair", &VehicleDamageComponent::repair)
        .field("minimumImpulse", &VehicleDamageComponent::minimumImpulse)
        .field("deformedRenderers", &VehicleDamageComponent::deformedRenderers);
}

}  // namespace vehicle
