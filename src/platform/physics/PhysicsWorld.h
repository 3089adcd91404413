#pragma once
// The physics world of an engine: one Bullet dynamics world that the engine steps once per fixed
// step (0.02 s), right after every component's onStep, with layers filtered by the project's
// collision matrix, trigger and collision notices, and queries. README.md beside this file
// describes one step, when pairs start and end, and how bodies sleep.
//
// Notices go to every live component of the entities involved: the collider's, and the body's
// when the collider rides on a body of another entity. A collider that is disabled, destroyed or
// unloaded ends its pairs at once; the other side hears its leave right then. The other collider
// of a notice is valid for the duration of the call: keep a Ref to it.
//
// Queries (raycasts, overlaps) see the world as the last step left it, plus whatever
// syncTransforms() pushed since. A ray that starts inside a convex collider does not hit it.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class btDiscreteDynamicsWorld;

namespace engine {
class Engine;
class Entity;
}  // namespace engine

namespace physics {

class Collider;
class RigidBody;

namespace detail {
class World;
}

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Whether a query reports trigger colliders.
enum class QueryTriggers : std::uint8_t { Ignore, Collide };

struct RaycastHit {
    glm::vec3 point{0.0f};             ///< world position of the hit
    glm::vec3 normal{0.0f};            ///< unit surface normal at the hit, facing the ray's origin side
    float distance = 0.0f;             ///< metres from the ray's origin
    Collider* collider = nullptr;      ///< valid this frame; keep a Ref for longer
    RigidBody* rigidBody = nullptr;    ///< the body the collider moves with, or null
    engine::Entity* entity = nullptr;  ///< the collider's entity
};

class PhysicsWorld {
public:
    static constexpr float kDefaultGravity = -9.81f;  ///< m/s² along y

    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    engine::Engine& engine() const;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& metresPerSecondSquared);

    /// The nearest collider along a ray. `direction` need not be unit length; a zero direction
    /// hits nothing. `layerMask` selects the entity layers (bit i for layer i); the collision
    /// matrix plays no part in queries.
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every collider along a ray, nearest first.
    std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                       float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Colliders that overlap a sphere or a box (half extents in metres), each once.
    std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore) const;
    std::vector<Collider*> overlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                                      std::uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore) const;

    /// Runs the sync part of a step now (builds new objects, pushes moved transforms), so that
    /// queries made before the next step see them. Raises no notices.
    void syncTransforms();

    struct Stats {
        int bodies = 0;       ///< rigid bodies in the Bullet world
        int awakeBodies = 0;  ///< of which dynamic and awake
        int colliders = 0;    ///< registered colliders
        int pairs = 0;        ///< touching pairs being tracked (trigger and collision)
        std::int64_t steps = 0;
        double lastStepSeconds = 0.0;  ///< wall-clock time the last step took (sync to delivery)
    };
    Stats stats() const;

    /// The Bullet world, for platform packages that drive Bullet bodies themselves (a vehicle
    /// casting its own wheel rays). Objects added to it directly take part in the simulation but
    /// in no notice or query of this world.
    btDiscreteDynamicsWorld& bulletWorld();

    /// Internal: what the package's components talk to.
    detail::World& impl() { return *impl_; }

private:
    friend PhysicsWorld& attach(engine::Engine& engine);
    explicit PhysicsWorld(engine::Engine& engine);
    std::unique_ptr<detail::World> impl_;
};

/// The world of an engine, created on first use; the engine steps it from then on. Colliders and
/// bodies call this themselves when enabled, so a caller needs it only to reach the world (or to
/// set its gravity before anything is built). The world is released when the engine shuts down.
PhysicsWorld& attach(engine::Engine& engine);
/// The engine's world, or null when none was attached.
PhysicsWorld* findWorld(const engine::Engine& engine);

}  // namespace physics
