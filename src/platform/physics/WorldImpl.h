#pragma once
// Internal: the state behind PhysicsWorld. Colliders and rigid bodies register here while they
// are live; the world owns every Bullet object except the rigid bodies' own btRigidBody, which
// the RigidBody component keeps so that its velocities outlive rebuilds.
//
// Entries point straight at their component and its transform, like the engine's own per-hook
// lists: an entry exists exactly from the component's onEnable to its onDisable, which the engine
// always runs before a component or its entity is destroyed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ProjectSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace physics::detail {

/// Distance (m) under which two shapes count as touching. Bullet keeps contact points up to its
/// breaking threshold (0.02 m) apart; counting only the nearer ones keeps resting contacts from
/// flickering.
inline constexpr float kTouchDistance = 0.01f;

/// Marks the Bullet objects whose user pointer is an ObjectRecord (in their third user index).
inline constexpr int kRecordTag = 0x50485953;

/// A collider's Bullet shape and the data it refers to. Members the shape points into are
/// declared first so that they outlive it.
struct BuiltShape {
    std::shared_ptr<const void> shared;  ///< data shared with other shapes (a mesh's collision tree)
    std::vector<float> vertexData;
    std::vector<int> indexData;
    std::vector<float> heightData;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::unique_ptr<btCollisionShape> shape;
    btVector3 offset{0, 0, 0};  ///< the shape's origin in the entity frame, metres
    float volume = 0.0f;        ///< m³, for sharing a body's mass among its colliders
    bool concave = false;       ///< a triangle mesh or height field: static use only
};

/// Bullet's dynamics world with two changes: bodies join a simulation island (and so wake each
/// other) when their shapes touch, not already when their bounds overlap, so a body asleep next
/// to a passing one stays asleep until it is touched; and sleeping bodies cost nothing in the
/// motion prediction (Bullet predicts every dynamic body each step, asleep or not).
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration);

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
};

/// What a Bullet collision object's user pointer leads to.
struct ObjectRecord {
    enum class Kind : std::uint8_t { Collider, Body };
    explicit ObjectRecord(Kind k) : kind(k) {}
    Kind kind;
    engine::InstanceId owner = 0;  ///< objects with the same owner never touch
    int layer = 0;
    std::uint32_t mask = 0;        ///< layers this one touches, from the collision matrix
    std::int64_t activeStep = -1;  ///< last step in whose narrow phase the object was awake
    std::int64_t testedStep = -1;  ///< last step for which its trigger overlaps were tested
    bool dirty = false;            ///< test its trigger overlaps before the next step
};

struct BodyEntry;

struct ColliderEntry : ObjectRecord {
    ColliderEntry() : ObjectRecord(Kind::Collider) {}
    Collider* collider = nullptr;            ///< live while registered: removed in its onDisable
    engine::Transform* transform = nullptr;  ///< the collider's
    engine::InstanceId id = 0;
    std::unique_ptr<BuiltShape> shape;
    glm::vec3 builtScale{1.0f};
    bool trigger = false;
    float friction = 0.6f;
    float bounciness = 0.0f;
    BodyEntry* body = nullptr;                       ///< the body it moves with, or null when static
    int childIndex = -1;                             ///< index in the body's compound, or -1
    std::unique_ptr<btCollisionObject> object;       ///< own object: static collider or trigger
    bool inWorld = false;                            ///< `object` is in the Bullet world (one of the two)
    bool inTriggerWorld = false;                     ///< ... in the static triggers' world, not the dynamics world
    btTransform local = btTransform::getIdentity();  ///< shape frame in the body's entity frame
    std::uint64_t syncedVersion = ~0ull;             ///< transform version last pushed or pulled
    bool needsPlacement = true;                      ///< find the body it belongs to
    bool shapeDirty = true;                          ///< rebuild the shape
    bool refusedLogged = false;                      ///< the body's refusal was logged
    bool watching = false;  ///< static: its transform is watched, and it is synced only when told of a change
    bool pending = false;   ///< on the list of colliders to sync at the next step
    int pairCount = 0;
    std::size_t slot = 0;
};

struct BodyEntry : ObjectRecord {
    BodyEntry() : ObjectRecord(Kind::Body) {}
    RigidBody* component = nullptr;          ///< live while registered: removed in its onDisable
    engine::Transform* transform = nullptr;  ///< the body's
    engine::InstanceId id = 0;
    btRigidBody* rb = nullptr;  ///< owned by the component
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderEntry*> children;                ///< by compound child index
    std::vector<ColliderEntry*> members;                 ///< every collider placed on this body
    btTransform principal = btTransform::getIdentity();  ///< body frame in the entity frame
    bool inWorld = false;
    bool needsRebuild = true;
    std::uint64_t syncedVersion = ~0ull;
    btVector3 stepVelocity{0, 0, 0};  ///< at the start of the step, for contact reports
    btVector3 stepAngular{0, 0, 0};
    btVector3 stepCenter{0, 0, 0};
    bool followersAwake = false;  ///< triggers riding on it are looked at by the narrow phase
    std::size_t slot = 0;
};

/// Two colliders in touch. `a` has the smaller instance id.
struct Pair {
    enum class Kind : std::uint8_t { Trigger, Collision };
    ColliderEntry* a = nullptr;
    ColliderEntry* b = nullptr;
    Kind kind = Kind::Trigger;
    std::uint64_t serial = 0;  ///< tells a pair from a later one of the same colliders
    std::int64_t stamp = 0;    ///< last step that confirmed or kept it
    bool enteredA = false;     ///< side a has had its enter notice
    bool enteredB = false;
};

struct Notice {
    enum class Type : std::uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
    Type type = Type::TriggerEnter;
    std::uint64_t key = 0;
    std::uint64_t serial = 0;
    bool sideA = true;  ///< the receiver is the pair's side a
    engine::Ref<Collider> receiver;
    Collider* other = nullptr;               ///< memory stays valid until the frame's end
    engine::Ref<engine::Entity> targets[2];  ///< the receiver's entity and its body's entity
    engine::CollisionInfo info;              ///< collision notices
};

class World {
public:
    explicit World(engine::Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    engine::Engine& engine() const { return engine_; }
    btDiscreteDynamicsWorld& bulletWorld() { return world_; }

    // ----- registration (components call these from onEnable / onDisable) -----
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void colliderShapeChanged(Collider& collider);
    void colliderMaterialChanged(Collider& collider);
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void bodyNeedsRebuild(RigidBody& body);

    // ----- stepping -----
    void step();
    /// Builds, places and pushes what changed since the last step. With `testTriggers`, also
    /// tests the trigger overlaps of objects the narrow phase would not look at.
    void sync(bool testTriggers);

    // ----- queries -----
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                      std::uint32_t layerMask, QueryTriggers triggers) const;
    std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                       std::uint32_t layerMask, QueryTriggers triggers) const;
    std::vector<Collider*> overlap(btCollisionShape& shape, const btTransform& at, std::uint32_t layerMask,
                                   QueryTriggers triggers);

    const btVector3& gravity() const { return gravity_; }
    void setGravity(const btVector3& gravity);
    PhysicsWorld::Stats stats() const;

    /// The collider of a Bullet object's part (compound child index or triangle), or null.
    static ColliderEntry* colliderOf(const btCollisionObject* object, int index);
    /// The record of one of this world's objects; null for objects that others added to the Bullet
    /// world directly (whatever their user pointer holds).
    static ObjectRecord* recordOf(const btCollisionObject* object) {
        return object->getUserIndex3() == kRecordTag ? static_cast<ObjectRecord*>(object->getUserPointer()) : nullptr;
    }
    /// Makes `object` lead to `record` (or to nothing when null).
    static void tag(btCollisionObject& object, ObjectRecord* record) {
        object.setUserPointer(record);
        object.setUserIndex3(record ? kRecordTag : -1);
    }

private:
    // sync
    /// The colliders that the engine says have changed (their transform, an ancestor's, their
    /// layer) and, after a change to the collision matrix, all of them, become pending.
    void takeChanges();
    void markPending(ColliderEntry& e);
    /// A static collider is watched; one on a body is not (it is synced with its body).
    void updateWatch(ColliderEntry& e);
    void syncCollider(ColliderEntry& e);
    void syncBody(BodyEntry& b);
    BodyEntry* findOwner(const Collider& collider) const;
    void place(ColliderEntry& e, BodyEntry* owner);
    bool ensureShape(ColliderEntry& e);
    void addOwnObject(ColliderEntry& e, bool follower);
    void removeOwnObject(ColliderEntry& e);
    void detachFromBody(ColliderEntry& e);
    void takeBodyOutOfWorld(BodyEntry& b);
    void rebuildBody(BodyEntry& b);
    btTransform colliderFrame(const ColliderEntry& e) const;
    void refilter(ObjectRecord& record, btCollisionObject& object, bool isBody);
    void markDirty(ObjectRecord& record);
    void testTriggerOverlaps(ObjectRecord& record, btCollisionObject& object);
    /// Confirms the pairs of `object` with the static triggers it touches.
    void testStaticTriggers(ObjectRecord& record, btCollisionObject& object);
    /// The awake objects of this step against the static triggers.
    void testAwakeObjects();
    btCollisionWorld& ownWorld(const ColliderEntry& e) { return e.inTriggerWorld ? triggers_ : world_; }

    // step
    void prepareBodies(float dt);
    static void applyPendingForces(btRigidBody& rb, RigidBody::PendingForces& pending, float dt);
    void pullBodies();
    void collectContacts();

    // pairs and notices
    void confirm(ColliderEntry& x, ColliderEntry& y, Pair::Kind kind, const btPersistentManifold* manifold);
    void endPairsOf(ColliderEntry& e);
    void queueEnter(const Pair& pair, std::uint64_t key, const btPersistentManifold* manifold);
    void queueExit(ColliderEntry& receiver, ColliderEntry& other);
    void fillTargets(Notice& n, ColliderEntry& receiver) const;
    engine::CollisionInfo collisionInfo(ColliderEntry& self, ColliderEntry& other, bool selfIsBody0,
                                        const btPersistentManifold& manifold) const;
    bool evaluated(const ColliderEntry& e, Pair::Kind kind) const;
    void deliver();
    void deliverOne(Notice& n);

    bool isDynamic(const ColliderEntry& e) const;

    engine::Engine& engine_;
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };
    Filter filter_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    DynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    // Static triggers (a trigger collider on no body) live in a collision world of their own,
    // which is never stepped: Bullet's step walks every object of the dynamics world each time
    // (bounds, islands, activation), and a zone holds hundreds of triggers that never move (the
    // resting props' among them). Before each step the objects that are awake are tested against
    // them instead (testAwakeObjects), and objects that are new or moved as before. The world
    // keeps no pairs of its own: its broad phase only answers box queries.
    struct NoPairs : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
    };
    NoPairs noPairs_;
    btCollisionDispatcher triggerDispatcher_{&config_};
    btDbvtBroadphase triggerBroadphase_;
    btCollisionWorld triggers_{&triggerDispatcher_, &triggerBroadphase_, &config_};
    btVector3 gravity_{0, PhysicsWorld::kDefaultGravity, 0};

    std::vector<std::unique_ptr<ColliderEntry>> colliders_;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
    std::vector<ObjectRecord*> dirty_;
    // The per-step sync looks at the pending colliders and the ones riding on bodies only: a
    // static collider (the ground, a building, a resting prop's trigger) costs the step nothing
    // until the engine reports a change to it.
    std::vector<ColliderEntry*> pending_;
    std::vector<ColliderEntry*> riders_;  ///< scratch: the colliders on bodies, for one sync
    std::array<std::uint32_t, engine::ProjectSettings::kLayerCount> matrix_{};  ///< as last synced
    std::unordered_map<std::uint64_t, Pair> pairs_;
    std::uint64_t nextSerial_ = 1;
    std::vector<Notice> notices_;
    bool delivering_ = false;
    std::int64_t step_ = 0;
    double lastStepSeconds_ = 0.0;
};

/// The world of a component's engine, attached on first use.
World& worldOf(engine::Engine& engine);
/// The shape a rigid body has while it is out of the world.
btCollisionShape* emptyBodyShape();

}  // namespace physics::detail
