#pragma once
// Damage from impacts: a total from 0 (new) to 1 (wrecked) and per-vertex dents of the body mesh
// that a renderer adds to the rest vertices. The engine feeds impacts from its collision notices.
// Setting the repair switch starts a repair on the next `step`, which clears the switch and takes
// the damage and the dents back to nothing over `repairTime`.

#include <vector>

#include <glm/vec3.hpp>

namespace vehicle {

struct DamageSettings {
    float impulseThreshold = 2500.0f;  ///< impacts below this (N s) leave no mark; about a 2 m/s knock for 1,200 kg
    float impulseToWreck = 60000.0f;   ///< impulse beyond the threshold, summed over impacts (N s), that makes damage 1
    float dentPerImpulse = 2.0e-5f;    ///< dent depth at the impact point per N s beyond the threshold (m)
    float dentRadius = 0.6f;           ///< vertices up to this far from the impact dent, less with distance (m)
    float maxDent = 0.25f;             ///< deepest a vertex is ever pushed in (m)
    float repairTime = 0.5f;           ///< s a repair takes; 0 repairs on the next step at once
};

class VehicleDamage {
public:
    /// `restVertices`: the body mesh in body space (m); may be empty (total damage only).
    explicit VehicleDamage(DamageSettings settings = {}, std::vector<glm::vec3> restVertices = {});

    /// An impact at `point` with `impulse` (body space, m and N s, the push the body received).
    void addImpact(const glm::vec3& point, const glm::vec3& impulse);
    /// Advances a running repair and starts one when the switch is set (dt in s).
    void step(float dt);

    /// 0 … 1.
    float damage() const { return damage_; }
    /// Per rest vertex, body space (m): add to the rest vertex to draw the dented body.
    const std::vector<glm::vec3>& offsets() const { return offsets_; }
    const std::vector<glm::vec3>& restVertices() const { return rest_; }
    bool repairSwitch() const { return repairSwitch_; }
    void setRepairSwitch(bool on) { repairSwitch_ = on; }
    bool repairing() const { return repairLeft_ > 0.0f; }
    const DamageSettings& settings() const { return settings_; }

private:
    DamageSettings settings_;
    std::vector<glm::vec3> rest_;
    std::vector<glm::vec3> offsets_;
    float damage_ = 0.0f;
    bool repairSwitch_ = false;
    float repairLeft_ = 0.0f;
};

}  // namespace vehicle
