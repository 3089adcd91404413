#pragma once
// A rigid body: makes its entity a physics object built from the colliders on the entity and on
// its descendants (those below another rigid body belong to that one). Dynamic bodies move under
// gravity, forces and contacts, and the physics step writes their placement back to the
// transform; kinematic bodies follow their transform and push dynamic bodies out of the way.
//
// The body is (re)built at the first step after it is enabled and whenever its colliders change.
// Its collision layer is its own entity's, for all its solid colliders (triggers riding on it keep
// their entities' layers). Settings are plain fields for scene files; on a live body use the
// setters.
//
// A kinematic body takes the velocity of its last move: moving it by code every step pushes what
// it meets at that speed, and a long jump is a hard shove.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class btRigidBody;

namespace physics {

namespace detail {
struct BodyEntry;
class World;
}  // namespace detail

/// How addForce, addForceAtPosition and addTorque read their vector. Every mode takes effect at
/// the next step.
enum class ForceMode : std::uint8_t {
    Force,           ///< N (N·m for torques), acting over the step: Δv = F / m · dt
    Acceleration,    ///< m/s² (rad/s²), acting over the step, whatever the mass: Δv = a · dt
    Impulse,         ///< N·s (N·m·s), all of it in the step: Δv = J / m
    VelocityChange,  ///< m/s (rad/s), whatever the mass: Δv = Δv
};

class RigidBody final : public engine::Component {
public:
    static void describe(engine::ComponentType<RigidBody>& type);  ///< the fields scene files may set
    static constexpr float kMinimumMass = 1e-6f;  ///< kg; smaller masses are raised to this

    RigidBody();
    ~RigidBody() override;

    // ----- settings (scene data) -----
    float mass = 1.0f;          ///< kg, shared among the colliders by volume
    float drag = 0.0f;          ///< 1/s; each step scales the velocity by 1 / (1 + drag · step)
    float angularDrag = 0.05f;  ///< 1/s; the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;  ///< moved by its transform only; feels no force or contact

    void setMass(float kg);
    void setDrag(float perSecond);
    void setAngularDrag(float perSecond);
    void setUseGravity(bool use);
    void setKinematic(bool kinematic);

    /// Centre of mass in the entity's frame (metres, rotated with the entity, not scaled).
    /// Computed from the colliders' volumes unless set.
    glm::vec3 centerOfMass() const;
    void setCenterOfMass(const glm::vec3& local);
    /// Goes back to the centre of mass computed from the colliders.
    void resetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;
    /// Principal moments of inertia, kg·m², about the centre of mass.
    glm::vec3 inertiaTensor() const;

    /// Velocity of the centre of mass, m/s.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& metresPerSecond);
    /// rad/s in world axes.
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& radiansPerSecond);
    /// Velocity of the body's material at a world point, m/s.
    glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;

    /// Forces wake the body; velocity() reads the old value until the next step, whatever the
    /// mode. A kinematic or disabled body ignores them.
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    /// A force at a world point: the force plus the torque it makes about the centre of mass.
    void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    /// Puts the body to sleep now, with zero velocity: it stays still and skips contact checks
    /// against static and sleeping objects until something awake touches it or it is woken.
    void sleep();
    void wakeUp();
    bool isSleeping() const;

    /// The Bullet body, for platform packages that need more than this interface (read its state,
    /// apply forces). Do not add it to a world or change its flags or shape.
    btRigidBody& bulletBody();

    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::World;
    btRigidBody& body() const;
    /// Writes mass, inertia, kinematic and gravity flags to the Bullet body.
    void applySettings();

    /// What the force calls asked for since the last step, applied at the next one.
    struct PendingForces {
        glm::vec3 force{0.0f};                  ///< N, acts over the step
        glm::vec3 torque{0.0f};                 ///< N·m, acts over the step
        glm::vec3 velocityChange{0.0f};         ///< m/s
        glm::vec3 angularImpulse{0.0f};         ///< N·m·s
        glm::vec3 angularVelocityChange{0.0f};  ///< rad/s
        glm::vec3 angularAcceleration{0.0f};    ///< rad/s², acts over the step
        bool any = false;
    };

    mutable std::unique_ptr<btRigidBody> body_;  ///< made on first use; keeps velocities across rebuilds
    detail::BodyEntry* entry_ = nullptr;         ///< set while registered with a world
    std::optional<glm::vec3> centerOfMassOverride_;
    glm::vec3 unitInertia_{1.0f / 6.0f};  ///< principal moments per kg (a unit cube until built)
    PendingForces pending_;
};

}  // namespace physics

DRIVESIM_ENUM_NAMES(physics::ForceMode, Force, Acceleration, Impulse, VelocityChange);
