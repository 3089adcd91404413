/*
 * Impacts add to one damage total and to an offset per vertex; a repair scales both down together.
 * Distances are measured to the rest vertices, so earlier dents don't shift later ones. Impacts
 * during a repair fade by the same deadline.
 */
#include "platform/vehicle/model/VehicleDamage.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vehicle {

VehicleDamage::VehicleDamage(DamageSettings settings, std::vector<glm::vec3> restVertices)
    : settings_(settings), rest_(std::move(restVertices)), offsets_(rest_.size(), glm::vec3(0.0f)) {}

void VehicleDamage::addImpact(const glm::vec3& point, const glm::vec3& impulse) {
    const float strength = glm::length(impulse);
    const float excess = strength - settings_.impulseThreshold;
    // Negated so that a NaN impulse is dropped too.
    if (!(excess > 0.0f)) return;
    // With the defaults, 14,500 N s adds 12,000 / 60,000 = 0.2.
    damage_ = std::min(1.0f, damage_ + excess / std::max(settings_.impulseToWreck, 1.0f));
    const glm::vec3 push = impulse / strength;
    const float depth = excess * settings_.dentPerImpulse;
    const float radius = std::max(settings_.dentRadius, 1e-3f);
    for (std::size_t i = 0; i < rest_.size(); ++i) {
        const float distance = glm::length(rest_[i] - point);
        if (distance >= radius) continue;
        const float falloff = 1.0f - distance / radius;
        // Squared falloff: half the radius away, the push is a quarter of the depth.
        glm::vec3 offset = offsets_[i] + push * (depth * falloff * falloff);
        const float length = glm::length(offset);
        if (length > settings_.maxDent) offset *= settings_.maxDent / length;
        offsets_[i] = offset;
    }
}

void VehicleDamage::step(float dt) {
    if (repairSwitch_) {
        repairSwitch_ = false;
        // The floor lets a zero repair time pass the check below. Setting the switch mid-repair
        // restarts the countdown.
        repairLeft_ = std::max(settings_.repairTime, 1e-6f);
    }
    if (repairLeft_ <= 0.0f) return;
    // Shrink towards zero so that the repair ends exactly when its time is up.
    const float share = settings_.repairTime <= 0.0f ? 1.0f : std::min(dt / repairLeft_, 1.0f);
    repairLeft_ -= dt;
    if (repairLeft_ <= 0.0f || share >= 1.0f) {
        repairLeft_ = 0.0f;
        damage_ = 0.0f;
        std::fill(offsets_.begin(), offsets_.end(), glm::vec3(0.0f));
        return;
    }
    // Dividing by the time left makes the fade linear: 0.5 s in 0.1 s steps keeps 4/5, then 3/4,
    // then 2/3.
    damage_ *= 1.0f - share;
    for (auto& o : offsets_) o *= 1.0f - share;
}

}  // namespace vehicle
