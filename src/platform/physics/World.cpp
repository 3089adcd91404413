/*
 * Keeps a Bullet dynamics world in step with the engine's entities and turns the contacts it finds
 * into enter and exit callbacks. Registration and setting changes mostly mark records; sync later
 * assigns colliders to bodies, builds shapes and adds or moves Bullet objects, so it has to run
 * before the simulation. A step then applies queued forces, tests static triggers, simulates,
 * writes body poses back to the transforms and folds the contacts into one pair table. Pairs and
 * records are stamped with the step number, which tells a lost contact from one nobody looked at.
 * Callbacks are queued as notices and delivered last, because handlers may add or remove
 * colliders.
 */
#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldImpl.h"

namespace physics::detail {

namespace {

// The smaller id goes into the high half, so both orders give one key: ids 7 and 3 as well as 3
// and 7 give (3 << 32) | 7.
std::uint64_t pairKey(engine::InstanceId a, engine::InstanceId b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b));
    const auto hi = static_cast<std::uint32_t>(std::max(a, b));
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// Layer 3 becomes bit value 8. The shift is done unsigned so that layer 31 is defined too; the
// layer must lie in 0 to 31.
int groupOf(int layer) { return static_cast<int>(1u << static_cast<unsigned>(layer)); }
int maskOf(std::uint32_t mask) { return static_cast<int>(mask); }

/// Shape of a body that is not in the world: never collides, never queried.
btCollisionShape* placeholderShape() {
    // One instance serves every body without a compound. Bullet keeps a raw pointer to it, so it
    // has to outlive those bodies' use of it.
    static btEmptyShape shape;
    return &shape;
}

/// Contact points as Bullet creates them: smooth the inner edges of triangle meshes and height
/// fields (a box sliding over a flat mesh must not catch on its triangle edges) and combine the
/// two colliders' materials by averaging.
bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int /*partId0*/, int index0,
                    const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // While a mesh or height field is tested, the wrapper's shape is the single triangle at hand,
    // not the whole mesh, which is why the type test is made on the wrapper.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    }
    const ColliderEntry* c0 = World::colliderOf(w0->getCollisionObject(), index0);
    const ColliderEntry* c1 = World::colliderOf(w1->getCollisionObject(), index1);
    // The materials come from the collider entries and not from the Bullet objects, since the
    // children of one compound may differ. Frictions 0.2 and 0.6 give 0.4. If either side has no
    // known collider, the values Bullet combined itself stay.
    if (c0 && c1) {
        cp.m_combinedFriction = 0.5f * (c0->friction + c1->friction);
        cp.m_combinedRestitution = 0.5f * (c0->bounciness + c1->bounciness);
    }
    return true;
}

/// The object a collider's contacts are reported on: its body's compound or its own object.
const ObjectRecord* objectRecordOf(const ColliderEntry& e) {
    // Solid colliders of a body share its compound, so the body's record stands for them. A
    // trigger riding on a body has childIndex -1 and reports on its own object. Null means that
    // the collider has nothing in Bullet at the moment.
    if (e.childIndex >= 0 && e.body && e.body->inWorld) return e.body;
    if (e.inWorld) return &e;
    return nullptr;
}

// Returns null for a record that is out of the world, which lets sync skip a dirty record whose
// object was taken out after it was marked.
btCollisionObject* objectOf(ObjectRecord& r) {
    if (r.kind == ObjectRecord::Kind::Body) {
        auto& b = static_cast<BodyEntry&>(r);
        return b.inWorld ? b.rb : nullptr;
    }
    auto& c = static_cast<ColliderEntry&>(r);
    return c.inWorld ? c.object.get() : nullptr;
}

// Joins bodies into islands by manifolds that hold contact points instead of by overlapping
// bounds, so two bodies that are close but do not touch can fall asleep and wake independently.
class ContactIslands final : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        // As Bullet numbers the objects: static and kinematic ones belong to no island.
        int index = 0;
        btCollisionObjectArray& objects = world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* object = objects[i];
            // Tags run from 0 to index - 1 without gaps, because they serve as element numbers in
            // the union-find that is set up with index elements below.
            if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
            object->setCompanionId(-1);
            object->setHitFraction(1.0f);
            // Bullet lets a body that its island woke fall asleep again as soon as nothing awake
            // touches it, even in mid-air (a stack whose bottom box was knocked out). Here a
            // woken body stays awake until it has been still for the whole deactivation time.
            if (object->getActivationState() == WANTS_DEACTIVATION &&
                object->getDeactivationTime() < gDeactivationTime) {
                object->setActivationState(ACTIVE_TAG);
            }
        }
        initUnionFind(index);
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            // A manifold can remain after its contacts are gone, while the bounds still overlap;
            // an empty one must not tie two islands together.
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            // Static, kinematic and no-response objects do not merge islands, and the first two
            // got no tag above, so theirs must not reach unite. Two crates on one static floor
            // therefore stay in separate islands.
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands()) {
                getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
            }
        }
    }
};

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
    // The base made its own manager with btAlignedAlloc and frees it the same way.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    // The base class destructor will destroy this manager in place and release it with
    // btAlignedFree, so memory from plain new would go back to the wrong allocator.
    m_islandManager = new (btAlignedAlloc(sizeof(ContactIslands), 16)) ContactIslands();
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    // A sleeping body has no velocity: its prediction is where it is.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        // A skipped body keeps the interpolation transform it already has, which is why
        // rebuildBody sets that transform along with the world transform.
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

btCollisionShape* emptyBodyShape() { return placeholderShape(); }

World& worldOf(engine::Engine& engine) { return attach(engine).impl(); }

// ----- construction -----

World::World(engine::Engine& engine) : engine_(engine) {
    world_.setGravity(gravity_);
    // Static and sleeping objects keep their bounds until something moves them.
    world_.setForceUpdateAllAabbs(false);
    world_.getPairCache()->setOverlapFilterCallback(&filter_);
    triggers_.getPairCache()->setOverlapFilterCallback(&noPairs_);
    // This callback is a process-wide Bullet global; each World installs the same function. Bullet
    // calls it only for contacts where at least one object carries CF_CUSTOM_MATERIAL_CALLBACK,
    // which addOwnObject sets.
    gContactAddedCallback = onContactAdded;
}

// Bullet holds raw pointers to the bodies, objects and shapes behind these records, so they are
// unlinked here before the members are destroyed. No pairs are ended and no exit notices go out.
World::~World() {
    // Components unregister before the world goes; whatever is left is only taken out of Bullet.
    for (auto& b : bodies_) {
        if (b->inWorld) world_.removeRigidBody(b->rb);
    }
    for (auto& c : colliders_) {
        if (c->inWorld) ownWorld(*c).removeCollisionObject(c->object.get());
    }
}

// Both sides have to agree: layer 1 (group 2) meets layer 3 (group 8) only if layer 1's mask has
// bit 3 and layer 3's mask has bit 1.
bool World::Filter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0) return false;
    if ((b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) return false;
    const ObjectRecord* ra = recordOf(static_cast<const btCollisionObject*>(a->m_clientObject));
    const ObjectRecord* rb = recordOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    // The solid colliders of a body and the triggers riding on it share the body's id as owner, so
    // they do not pair with each other. An object without a record is let through.
    return !ra || !rb || ra->owner != rb->owner;
}

// For a body the index is Bullet's compound child index, which equals the position in children
// because rebuildBody fills both in the same order. For a collider's own object the index is
// ignored, as it may be a triangle number of a mesh.
ColliderEntry* World::colliderOf(const btCollisionObject* object, int index) {
    ObjectRecord* r = recordOf(object);
    if (!r) return nullptr;
    if (r->kind == ObjectRecord::Kind::Collider) return static_cast<ColliderEntry*>(r);
    auto* b = static_cast<BodyEntry*>(r);
    if (index >= 0 && static_cast<std::size_t>(index) < b->children.size())
        return b->children[static_cast<std::size_t>(index)];
    // Without a usable index a lone child is still certain; among several children the right one
    // cannot be told, so the result is null.
    return b->children.size() == 1 ? b->children.front() : nullptr;
}

// Bullet passes a new gravity on only to active bodies in its world. The loop also reaches
// sleeping bodies and those waiting to be rebuilt, and leaves out bodies flagged to ignore world
// gravity.
void World::setGravity(const btVector3& gravity) {
    gravity_ = gravity;
    world_.setGravity(gravity);
    for (auto& b : bodies_) {
        if (!(b->rb->getFlags() & BT_DISABLE_WORLD_GRAVITY) && !b->rb->isStaticOrKinematicObject())
            b->rb->setGravity(gravity);
    }
}

// Bodies are counted only while in the world, and awake ones only if they are dynamic. The
// collider count covers every registered collider, including those whose settings make no shape.
PhysicsWorld::Stats World::stats() const {
    PhysicsWorld::Stats s;
    for (const auto& b : bodies_) {
        if (!b->inWorld) continue;
        ++s.bodies;
        if (!b->rb->isStaticOrKinematicObject() && b->rb->isActive()) ++s.awakeBodies;
    }
    s.colliders = static_cast<int>(colliders_.size());
    s.pairs = static_cast<int>(pairs_.size());
    s.steps = step_;
    s.lastStepSeconds = lastStepSeconds_;
    return s;
}

// ----- registration -----

void World::addCollider(Collider& collider) {
    assert(!collider.entry_);
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &collider;
    e->transform = &collider.transform();
    e->id = collider.instanceId();
    e->trigger = collider.isTrigger;
    e->friction = collider.friction;
    e->bounciness = collider.bounciness;
    // The slot is the entry's index in colliders_; it lets removeCollider find the entry without a
    // search and must be kept right whenever entries trade places.
    e->slot = colliders_.size();
    // The vector holds entries by pointer, so this raw link and those in pairs, members and the
    // work lists stay valid when colliders_ grows or is reordered.
    collider.entry_ = e.get();
    markPending(*e);
    colliders_.push_back(std::move(e));
}

// Removes every raw pointer to the entry (pairs, body members, dirty and pending lists) before the
// entry is freed. The pairs go first, while both entries still exist, so that the other side of a
// trigger pair can be told it was left.
void World::removeCollider(Collider& collider) {
    ColliderEntry* e = collider.entry_;
    if (!e) return;
    endPairsOf(*e);
    removeOwnObject(*e);
    detachFromBody(*e);
    std::erase(dirty_, static_cast<ObjectRecord*>(e));
    if (e->pending) std::erase(pending_, e);
    if (e->watching) e->transform->unwatch();
    collider.entry_ = nullptr;
    const std::size_t slot = e->slot;
    // The last entry fills the gap: removing slot 1 of 5 moves entry 4 to slot 1 and rewrites its
    // slot. The pop then frees the removed entry.
    if (slot + 1 != colliders_.size()) {
        std::swap(colliders_[slot], colliders_.back());
        colliders_[slot]->slot = slot;
    }
    colliders_.pop_back();
    // Exit handlers run only now, when no list refers to the removed collider any more, so they
    // can register or remove colliders themselves. If a delivery is already under way, this
    // returns at once and that delivery takes the new notices.
    deliver();
}

void World::colliderShapeChanged(Collider& collider) {
    ColliderEntry* e = collider.entry_;
    if (!e) return;
    if (collider.isTrigger != e->trigger) {
        // A trigger and a solid collider make different pairs: start over.
        removeCollider(collider);
        addCollider(collider);
        return;
    }
    // Only a mark, so several changes before the next sync cost one shape build. It also gives a
    // collider whose last build failed another try.
    e->shapeDirty = true;
    markPending(*e);
    colliderMaterialChanged(collider);
}

// Copying the values is enough: onContactAdded reads them from the entry as Bullet adds or renews
// contact points, so no shape is rebuilt.
void World::colliderMaterialChanged(Collider& collider) {
    ColliderEntry* e = collider.entry_;
    if (!e) return;
    e->friction = collider.friction;
    e->bounciness = collider.bounciness;
}

void World::addBody(RigidBody& component) {
    assert(!component.entry_);
    auto b = std::make_unique<BodyEntry>();
    b->component = &component;
    b->transform = &component.transform();
    b->id = component.instanceId();
    b->owner = b->id;
    b->rb = &component.body();
    b->slot = bodies_.size();
    // The tag leads from a Bullet object back to its record; the pair filter, the trigger probes
    // and the contact collection depend on it.
    tag(*b->rb, b.get());
    component.entry_ = b.get();
    bodies_.push_back(std::move(b));
    // Colliders at and below the entity may belong to this body now.
    for (Collider* c : component.entity().getComponentsInChildren<Collider>()) {
        if (c->entry_) {
            c->entry_->needsPlacement = true;
            markPending(*c->entry_);
        }
    }
}

void World::removeBody(RigidBody& component) {
    BodyEntry* b = component.entry_;
    if (!b) return;
    // The compound refers to the members' shapes, so the body has to give it up before the members
    // are released.
    takeBodyOutOfWorld(*b);
    for (ColliderEntry* m : b->members) {
        // Placed again at the next sync: static, or on another body. Their pairs stay.
        removeOwnObject(*m);
        m->body = nullptr;
        m->childIndex = -1;
        m->needsPlacement = true;
        markPending(*m);
    }
    b->members.clear();
    // The record does not own the Bullet body, which therefore must not go on pointing at a record
    // that is about to be freed.
    tag(*b->rb, nullptr);
    std::erase(dirty_, static_cast<ObjectRecord*>(b));
    component.entry_ = nullptr;
    const std::size_t slot = b->slot;
    if (slot + 1 != bodies_.size()) {
        std::swap(bodies_[slot], bodies_.back());
        bodies_[slot]->slot = slot;
    }
    bodies_.pop_back();
}

void World::bodyNeedsRebuild(RigidBody& component) {
    if (component.entry_) component.entry_->needsRebuild = true;
}

// ----- sync -----

void World::sync(bool testTriggers) {
    takeChanges();
    // The list is moved out and the flags are cleared before the loop, so a collider marked again
    // while it is being synced goes into a fresh list for the next sync and does not change the
    // one being walked.
    std::vector<ColliderEntry*> pending = std::move(pending_);
    pending_.clear();
    for (ColliderEntry* e : pending) e->pending = false;
    for (ColliderEntry* e : pending) {
        syncCollider(*e);
        updateWatch(*e);
    }
    // Bodies move the colliders on them: those are looked at every step (a snapshot, as a
    // collider may leave its body here).
    riders_.clear();
    for (const auto& b : bodies_) riders_.insert(riders_.end(), b->members.begin(), b->members.end());
    for (ColliderEntry* e : riders_) {
        syncCollider(*e);
        updateWatch(*e);
    }
    // Bodies come last because the collider passes above set needsRebuild on them; one rebuild
    // here then covers all the changes to a body's colliders.
    for (std::size_t i = 0; i < bodies_.size(); ++i) syncBody(*bodies_[i]);
    // Without the test the dirty list and its flags are kept, so the next sync that does test
    // still finds these objects.
    if (!testTriggers) return;
    // Objects that are new, rebuilt, refiltered or moved while static or asleep: the narrow
    // phase may not look at them, so their trigger overlaps are tested here.
    std::vector<ObjectRecord*> dirty = std::move(dirty_);
    dirty_.clear();
    for (ObjectRecord* r : dirty) {
        r->dirty = false;
        if (btCollisionObject* object = objectOf(*r)) testTriggerOverlaps(*r, *object);
    }
}

void World::takeChanges() {
    // These are the transforms updateWatch registered for colliders without a body. Colliders on
    // bodies do not depend on this list, as sync visits them each time.
    for (engine::Transform* t : engine_.takeWatchedChanges()) {
        for (const auto& component : t->entity().components()) {
            auto* collider = dynamic_cast<Collider*>(component.get());
            if (!collider || !collider->entry_) continue;
            collider->entry_->needsPlacement = true;  // a new parent may mean a body
            markPending(*collider->entry_);
        }
    }
    bool matrixChanged = false;
    for (int layer = 0; layer < engine::ProjectSettings::kLayerCount; ++layer) {
        const std::uint32_t mask = engine_.project().collisionMask(layer);
        auto& known = matrix_[static_cast<std::size_t>(layer)];
        if (mask != known) {
            known = mask;
            matrixChanged = true;
        }
    }
    // Groups and masks are fixed when an object is added to Bullet, so a changed matrix sends all
    // colliders through syncCollider and its refilter. Bodies need no mark: syncBody compares
    // their mask on every sync.
    if (matrixChanged) {
        for (auto& e : colliders_) markPending(*e);
    }
}

void World::markPending(ColliderEntry& e) {
    if (e.pending) return;
    e.pending = true;
    pending_.push_back(&e);
}

// A static collider is watched, so it costs nothing in sync until its transform changes; one on a
// body is polled instead. The watching flag ensures that each watch is matched by one unwatch.
void World::updateWatch(ColliderEntry& e) {
    const bool isStatic = e.body == nullptr;
    if (isStatic == e.watching) return;
    e.watching = isStatic;
    if (isStatic) {
        e.transform->watch();
    } else {
        e.transform->unwatch();
    }
}

void World::markDirty(ObjectRecord& record) {
    if (record.dirty) return;
    record.dirty = true;
    dirty_.push_back(&record);
}

// The search starts at the collider's own entity and goes up, so the nearest registered body wins:
// a collider on a wheel that has a body belongs to the wheel and not to the car above it.
BodyEntry* World::findOwner(const Collider& collider) const {
    for (const engine::Transform* t = &collider.transform(); t; t = t->parent()) {
        for (const auto& component : t->entity().components()) {
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->entry_) return body->entry_;
        }
    }
    return nullptr;
}

// The shape's offset is applied inside the entity's frame and turns with it: at (5, 0, 0), turned
// a quarter about z, an offset of (0, 1, 0) puts the object at (4, 0, 0).
btTransform World::colliderFrame(const ColliderEntry& e) const {
    btTransform frame = frameOf(*e.transform);
    if (e.shape) frame = frame * btTransform(btQuaternion::getIdentity(), e.shape->offset);
    return frame;
}

void World::syncCollider(ColliderEntry& e) {
    const engine::Transform& t = *e.transform;
    const std::uint64_t version = t.version();
    // A changed version means that the transform moved since the last look. pullBodies and
    // rebuildBody store the version they leave behind, so poses written by the simulation are not
    // taken for moves made from outside.
    const bool moved = version != e.syncedVersion;
    e.syncedVersion = version;
    if (moved) e.needsPlacement = true;  // a new parent may mean a new body
    if (e.needsPlacement) {
        e.needsPlacement = false;
        place(e, findOwner(*e.collider));
    }
    // Scale is built into the shape, so it needs a new shape; a change of position or rotation
    // alone only moves the object.
    if (moved && !nearlyEqual(t.lossyScale(), e.builtScale)) e.shapeDirty = true;

    if (e.body) {
        if (e.shapeDirty) {
            // The shape is not replaced here because the body's compound may still point at the
            // old one. rebuildBody drops the compound first and builds the shape after that.
            e.body->needsRebuild = true;
        } else if (moved && !e.body->needsRebuild) {
            // Pose relative to the body's entity. If both move together, say the body from x = 0
            // to 10 and the collider from 1 to 11, this stays 1 and nothing is rebuilt.
            const btTransform local = frameOf(*e.body->transform).inverse() * colliderFrame(e);
            if (e.childIndex >= 0) {
                if (!nearlyEqual(local, e.local)) e.body->needsRebuild = true;  // moved within the body
            } else if (e.inWorld) {
                // A trigger riding on the body is no part of the compound, so a move within the
                // body needs only a new pose and new bounds, no rebuild.
                e.local = local;
                e.object->setWorldTransform(colliderFrame(e));
                world_.updateSingleAabb(e.object.get());
                markDirty(e);
            }
        }
        // Only riding triggers are in the world by themselves here. Solid children are filtered by
        // the body's layer, in syncBody.
        if (e.inWorld && !e.body->needsRebuild) refilter(e, *e.object, false);
        return;
    }
    // Static.
    if (e.shapeDirty) {
        // The old object goes first, since ensureShape frees the shape it points at.
        removeOwnObject(e);
        if (!ensureShape(e)) return;
    }
    if (!e.shape) return;  // its settings make no shape: wait for them to change
    if (!e.inWorld) {
        addOwnObject(e, false);
        return;
    }
    if (moved) {
        // Bullet is told not to refresh the bounds of resting objects by itself, so after the move
        // they are updated by hand; otherwise the broadphase would keep finding the collider at
        // its old place.
        e.object->setWorldTransform(colliderFrame(e));
        ownWorld(e).updateSingleAabb(e.object.get());
        markDirty(e);
    }
    refilter(e, *e.object, false);
}

void World::place(ColliderEntry& e, BodyEntry* owner) {
    // Also covers a static collider that stays static, where both are null. A move that does not
    // change the owner keeps the object and the compound.
    if (owner == e.body) return;
    detachFromBody(e);
    removeOwnObject(e);
    if (owner) {
        e.body = owner;
        owner->members.push_back(&e);
        owner->needsRebuild = true;
    }
    // A static collider gets its own object in syncCollider.
}

// Leaves the collider without an owner and the body marked for a rebuild. A riding trigger or a
// refused mesh has childIndex -1, so the body can stay in the world until then.
void World::detachFromBody(ColliderEntry& e) {
    BodyEntry* b = e.body;
    if (!b) return;
    std::erase(b->members, &e);
    // The compound refers to this collider's shape: take the body out until it is rebuilt.
    if (e.childIndex >= 0) takeBodyOutOfWorld(*b);
    e.body = nullptr;
    e.childIndex = -1;
    b->needsRebuild = true;
}

// May be called for a body that is already out. The order matters: the body leaves Bullet and gets
// the placeholder before the compound is freed, so it does not point at a dead shape. Triggers
// riding on the body keep their own objects.
void World::takeBodyOutOfWorld(BodyEntry& b) {
    if (b.inWorld) world_.removeRigidBody(b.rb);
    b.inWorld = false;
    b.rb->setCollisionShape(placeholderShape());
    b.compound.reset();
    for (ColliderEntry* child : b.children) child->childIndex = -1;
    b.children.clear();
}

bool World::ensureShape(ColliderEntry& e) {
    Collider& c = *e.collider;
    const glm::vec3 scale = e.transform->lossyScale();
    // The flag and the scale are settled even if the build fails below, so a bad collider logs one
    // error and is not built again until its settings or its scale change.
    e.shapeDirty = false;
    e.builtScale = scale;
    e.trigger = c.isTrigger;
    e.friction = c.friction;
    e.bounciness = c.bounciness;
    std::string error;
    e.shape = c.buildShape(scale, error);
    if (!e.shape) {
        engine::logError(error, &c);
        return false;
    }
    return true;
}

// Puts the collider into Bullet as an object of its own. A follower is a trigger moved along with
// its body, hence kinematic; anything else is static. The shape must exist and the collider must
// not be in a world yet.
void World::addOwnObject(ColliderEntry& e, bool follower) {
    assert(e.shape && !e.inWorld);
    if (!e.object) e.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *e.object;
    o.setCollisionShape(e.shape->shape.get());
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    flags |= follower ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Overlaps are still found, but the solver pushes nothing apart. The trigger probes recognise
    // a trigger by this same flag.
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    tag(o, &e);
    const btTransform frame = colliderFrame(e);
    o.setWorldTransform(frame);
    o.setInterpolationWorldTransform(frame);
    o.setFriction(e.friction);
    o.setRestitution(e.bounciness);
    const engine::Entity& entity = e.collider->entity();
    // A follower takes the body's id, which stops it from pairing with the body it rides on.
    e.owner = follower ? e.body->id : entity.instanceId();
    e.layer = entity.layer();
    e.mask = engine_.project().collisionMask(e.layer);
    // Set before ownWorld is asked for the world below, and cleared in removeOwnObject only after
    // the removal, so that both calls name the same world.
    e.inTriggerWorld = e.trigger && !follower;
    ownWorld(e).addCollisionObject(&o, groupOf(e.layer), maskOf(e.mask));
    // The object starts asleep. prepareBodies wakes a follower together with its body, and the
    // dirty mark gets the new object tested for triggers even while it sleeps.
    o.forceActivationState(ISLAND_SLEEPING);
    e.inWorld = true;
    markDirty(e);
}

void World::removeOwnObject(ColliderEntry& e) {
    if (e.inWorld) ownWorld(e).removeCollisionObject(e.object.get());
    e.inWorld = false;
    e.inTriggerWorld = false;
    e.object.reset();
}

// Bullet takes group and mask only when an object is added, so a change of layer or matrix means
// removing and adding it again. With nothing changed this costs two comparisons, which is why sync
// can call it freely.
void World::refilter(ObjectRecord& record, btCollisionObject& object, bool isBody) {
    const int layer = record.kind == ObjectRecord::Kind::Body
                          ? static_cast<BodyEntry&>(record).component->entity().layer()
                          : static_cast<ColliderEntry&>(record).collider->entity().layer();
    const std::uint32_t mask = engine_.project().collisionMask(layer);
    if (layer == record.layer && mask == record.mask) return;
    record.layer = layer;
    record.mask = mask;
    if (isBody) {
        auto& rb = static_cast<btRigidBody&>(object);
        world_.removeRigidBody(&rb);
        world_.addRigidBody(&rb, groupOf(layer), maskOf(mask));
    } else {
        // The activation state is put back, so a follower that is awake with its body stays awake.
        const int state = object.getActivationState();
        btCollisionWorld& own = ownWorld(static_cast<ColliderEntry&>(record));
        own.removeCollisionObject(&object);
        own.addCollisionObject(&object, groupOf(layer), maskOf(mask));
        object.forceActivationState(state);
    }
    markDirty(record);
}

void World::syncBody(BodyEntry& b) {
    if (b.needsRebuild) {
        // The rebuild reads the current transform and layer itself, so nothing below is needed
        // after it.
        rebuildBody(b);
        return;
    }
    if (!b.inWorld) return;
    engine::Transform& t = *b.transform;
    const std::uint64_t version = t.version();
    if (version != b.syncedVersion) {
        b.syncedVersion = version;
        // Bullet's body frame lies at the centre of mass along the principal axes, not at the
        // entity. With the centre of mass 1 above the entity, an entity at y = 2 gives a Bullet
        // body at y = 3.
        const btTransform frame = frameOf(t) * b.principal;
        btRigidBody& rb = *b.rb;
        if (rb.isKinematicObject()) {
            rb.setWorldTransform(frame);  // Bullet derives the kinematic velocity from the move
        } else {
            rb.setCenterOfMassTransform(frame);
            // A body moved from outside must wake, or one that slept on a floor would hang in the
            // air at its new place.
            rb.activate(true);
        }
        world_.updateSingleAabb(&rb);
    }
    refilter(b, *b.rb, true);
}

void World::rebuildBody(BodyEntry& b) {
    // The old compound has to be gone before the loop, because ensureShape may free shapes it
    // refers to.
    takeBodyOutOfWorld(b);
    b.needsRebuild = false;
    RigidBody& component = *b.component;
    engine::Transform& t = *b.transform;
    const btTransform entityFrame = frameOf(t);
    const btTransform toEntity = entityFrame.inverse();

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
    std::vector<btScalar> volumes;
    for (ColliderEntry* m : b.members) {
        const bool rescaled = !nearlyEqual(m->transform->lossyScale(), m->builtScale);
        if (m->shapeDirty || rescaled) {
            removeOwnObject(*m);
            ensureShape(*m);
        }
        // A collider without a shape stays a member, so it joins the body at a later rebuild once
        // its settings make a shape.
        if (!m->shape) continue;
        m->local = toEntity * colliderFrame(*m);
        m->syncedVersion = m->transform->version();
        if (m->trigger) {
            // Triggers move with the body as objects of their own: a compound child cannot be
            // told apart from the solid ones for contact response.
            if (!m->inWorld) addOwnObject(*m, true);
            continue;
        }
        // The collider may have had an object of its own before it became a solid part of this
        // body; left in the world it would collide a second time.
        removeOwnObject(*m);
        if (m->shape->concave) {
            if (!m->refusedLogged) {
                engine::logError("A rigid body cannot use a triangle mesh or height field: make the collider on \"" +
                                     m->collider->name() + "\" convex or move it off the body",
                                 m->collider);
                m->refusedLogged = true;
            }
            // A refused collider stays a member without an object or a child index, so it collides
            // with nothing while it is on this body.
            continue;
        }
        // The index is taken before the push, so it equals both the position in children and the
        // child number Bullet assigns in the next call.
        m->childIndex = static_cast<int>(b.children.size());
        b.children.push_back(m);
        compound->addChildShape(m->local, m->shape->shape.get());
        // The floor keeps the total above zero for the division below, even if each volume is
        // zero.
        volumes.push_back(std::max(m->shape->volume, 1e-9f));
    }

    const float mass = std::max(component.mass, RigidBody::kMinimumMass);
    btTransform principal = btTransform::getIdentity();
    // Inertia per unit of mass for a body without solid colliders, which can then still be turned
    // by a torque.
    btVector3 unitInertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
    if (!b.children.empty()) {
        btScalar total = 0;
        for (btScalar v : volumes) total += v;
        std::vector<btScalar> masses;
        masses.reserve(volumes.size());
        // The mass is shared out by volume, as if all the colliders had one density: mass 12 over
        // volumes 1 and 3 gives 3 and 9.
        for (btScalar v : volumes) masses.push_back(mass * v / total);
        btVector3 inertia;
        compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        unitInertia = inertia / mass;
        // Raises each axis separately. Bullet reads an inertia of zero as an axis that cannot
        // turn.
        unitInertia.setMax(btVector3(1e-6f, 1e-6f, 1e-6f));
    }
    // The override replaces only the position of the centre of mass; the axes and the inertia stay
    // as computed from the colliders.
    if (component.centerOfMassOverride_) principal.setOrigin(toBt(*component.centerOfMassOverride_));
    const btTransform toPrincipal = principal.inverse();
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        // Children are moved into the principal frame to make up for the body being placed there.
        // A single sphere at y = 1 gets child position 0 while the body sits 1 above the entity,
        // so the sphere stays where it was. The bounds are recalculated once, after the loop.
        compound->updateChildTransform(static_cast<int>(i), toPrincipal * b.children[i]->local, false);
    }
    compound->recalculateLocalAabb();

    btRigidBody& rb = *b.rb;
    rb.setCollisionShape(compound.get());
    b.compound = std::move(compound);
    b.principal = principal;
    component.unitInertia_ = toGlm(unitInertia);
    component.applySettings();
    const btTransform bodyFrame = entityFrame * principal;
    rb.setCenterOfMassTransform(bodyFrame);
    // Bullet derives a kinematic body's velocity from the step between this transform and the
    // world transform, so both must start equal or the rebuild would look like a fast move.
    rb.setInterpolationWorldTransform(bodyFrame);
    tag(rb, &b);
    b.owner = b.id;
    b.layer = component.entity().layer();
    b.mask = engine_.project().collisionMask(b.layer);
    world_.addRigidBody(&rb, groupOf(b.layer), maskOf(b.mask));
    if (component.useGravity && !rb.isStaticOrKinematicObject()) rb.setGravity(gravity_);
    b.inWorld = true;
    b.syncedVersion = t.version();
    markDirty(b);
    // Triggers that move with the body follow its new frame.
    for (ColliderEntry* m : b.members) {
        if (m->inWorld && m->object) m->owner = b.id;
    }
}

// ----- trigger overlap tests -----

namespace {

/// Finds the triggers an object touches (or, for a trigger, everything it touches) that the
/// collision matrix lets it pair with.
struct TriggerProbe final : btCollisionWorld::ContactResultCallback {
    const ObjectRecord* self = nullptr;
    bool selfIsTrigger = false;
    std::vector<std::pair<ColliderEntry*, ColliderEntry*>> found;

    // Group and mask come from the record, so the probe applies the same layer rule as the
    // dynamics world's pair filter.
    TriggerProbe(const ObjectRecord& record, const btCollisionObject& object) : self(&record) {
        selfIsTrigger = (object.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        m_collisionFilterGroup = groupOf(record.layer);
        m_collisionFilterMask = maskOf(record.mask);
        m_closestDistanceThreshold = kTouchDistance;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((proxy->m_collisionFilterGroup & m_collisionFilterMask) == 0) return false;
        if ((m_collisionFilterGroup & proxy->m_collisionFilterMask) == 0) return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ObjectRecord* r = World::recordOf(other);
        if (!r || r->owner == self->owner) return false;
        // A solid object only looks for triggers; a trigger looks for everything.
        return selfIsTrigger || (other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }
    // One pair can be reported several times and in either order; found keeps the repeats, as
    // confirm sorts the two and only stamps a pair it already knows.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > kTouchDistance) return 0;
        ColliderEntry* c0 = World::colliderOf(w0->getCollisionObject(), index0);
        ColliderEntry* c1 = World::colliderOf(w1->getCollisionObject(), index1);
        if (c0 && c1 && c0 != c1 && (c0->trigger || c1->trigger)) found.emplace_back(c0, c1);
        return 0;
    }
};

/// The static triggers whose bounds come within touching distance of an object's: the narrow
/// test of each one the probe accepts.
/// Hands the contact points of one narrow test to a probe, each with the colliders (compound
/// child indices) it joins; where the points lie does not matter to a trigger.
struct ProbeResult final : btManifoldResult {
    TriggerProbe* probe = nullptr;
    ProbeResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, TriggerProbe& p)
        : btManifoldResult(a, b), probe(&p) {}
    void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld, btScalar depth) override {
        // The local positions stay zero because the probe reads only the distance and the child
        // indices. No manifold is involved, so nothing of this test remains in Bullet.
        btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), normalOnBInWorld, depth);
        point.m_positionWorldOnB = pointInWorld;
        point.m_positionWorldOnA = pointInWorld + normalOnBInWorld * depth;
        probe->addSingleResult(point, m_body0Wrap, m_partId0, m_index0, m_body1Wrap, m_partId1, m_index1);
    }
};

struct StaticTriggerQuery final : btBroadphaseAabbCallback {
    btCollisionWorld* triggers = nullptr;
    btCollisionObject* object = nullptr;
    TriggerProbe* probe = nullptr;
    bool awake = false;  ///< `object` is awake: the narrow phase's own algorithms serve

    // Returns true in every case, which keeps the broadphase going to the next overlapping
    // trigger. The object itself is skipped because a static trigger being tested is found in this
    // world too.
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == object || !probe->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        if (!awake) {
            // Two objects at rest: only the closest-point algorithms look at them.
            triggers->contactPairTest(object, other, *probe);
            return true;
        }
        // The contact algorithms the dynamics world's narrow phase would use (a box against a
        // box has its own, where the closest-point ones run GJK and EPA for a car deep inside a
        // zone volume), made for this test and dropped after it.
        btCollisionObjectWrapper a(nullptr, object->getCollisionShape(), object, object->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper b(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1, -1);
        btDispatcher& dispatcher = *triggers->getDispatcher();
        btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&a, &b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        if (!algorithm) return true;
        ProbeResult result(&a, &b, *probe);
        algorithm->processCollision(&a, &b, triggers->getDispatchInfo(), &result);
        // The dispatcher supplied the memory and only takes it back, so the destructor has to be
        // called by hand first.
        algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(algorithm);
        return true;
    }
};

}  // namespace

// Looks in both worlds, since a static trigger is not among the dynamics world's objects. The
// testedStep stamp tells collectContacts that this object's trigger pairs were examined, so those
// not confirmed in this step can end.
void World::testTriggerOverlaps(ObjectRecord& record, btCollisionObject& object) {
    TriggerProbe probe(record, object);
    world_.contactTest(&object, probe);
    record.testedStep = step_;
    for (auto [x, y] : probe.found) confirm(*x, *y, Pair::Kind::Trigger, nullptr);
    testStaticTriggers(record, object);
}

void World::testStaticTriggers(ObjectRecord& record, btCollisionObject& object) {
    if (triggers_.getNumCollisionObjects() == 0) return;
    TriggerProbe probe(record, object);
    StaticTriggerQuery query;
    query.triggers = &triggers_;
    query.object = &object;
    query.probe = &probe;
    query.awake = object.isActive();
    btVector3 lo, hi;
    // The bounds are computed from the shape and the current pose and widened by the touching
    // distance, so a trigger just within reach is not missed.
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    const btVector3 reach(kTouchDistance, kTouchDistance, kTouchDistance);
    triggerBroadphase_.aabbTest(lo - reach, hi + reach, query);
    for (auto [x, y] : probe.found) confirm(*x, *y, Pair::Kind::Trigger, nullptr);
}

void World::testAwakeObjects() {
    if (triggers_.getNumCollisionObjects() == 0) return;
    // What the narrow phase does for the dynamics world's objects, at the same positions (the
    // step's start): only objects awake in this step are looked at, so a pair of a sleeping body
    // and a static trigger keeps its state.
    for (auto& up : bodies_) {
        BodyEntry& b = *up;
        // activeStep is set in prepareBodies, so this pass has to follow it. A body without solid
        // children has nothing of its own to test, but the triggers riding on it may.
        if (!b.inWorld || b.activeStep != step_) continue;
        if (!b.children.empty()) testStaticTriggers(b, *b.rb);
        for (ColliderEntry* m : b.members) {
            if (m->inWorld && m->object && m->activeStep == step_) testStaticTriggers(*m, *m->object);
        }
    }
}

// ----- stepping -----

void World::step() {
    const auto started = std::chrono::steady_clock::now();
    // Raised before anything else, so each stamp made during this step equals step_ and older ones
    // do not.
    ++step_;
    const auto dt = static_cast<float>(engine_.time().fixedDelta);
    sync(true);
    prepareBodies(dt);
    testAwakeObjects();
    // With zero substeps Bullet advances by exactly dt in one go, without collecting leftover time
    // or interpolating poses.
    world_.stepSimulation(dt, 0, dt);
    pullBodies();
    collectContacts();
    deliver();
    lastStepSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Forces and torques are left for Bullet to integrate over the step, while velocity changes act at
// once. The angular impulse becomes a speed through the inverse inertia, and the acceleration
// through dt: 10 over a step of 0.02 adds 0.2. Clearing at the end keeps a request from acting
// twice.
void World::applyPendingForces(btRigidBody& rb, RigidBody::PendingForces& pending, float dt) {
    rb.applyCentralForce(toBt(pending.force));
    rb.applyTorque(toBt(pending.torque));
    rb.setLinearVelocity(rb.getLinearVelocity() + toBt(pending.velocityChange));
    const btVector3 angular = rb.getInvInertiaTensorWorld() * toBt(pending.angularImpulse) +
                              toBt(pending.angularVelocityChange) + toBt(pending.angularAcceleration) * dt;
    rb.setAngularVelocity(rb.getAngularVelocity() + angular);
    pending = {};
}

void World::prepareBodies(float dt) {
    for (auto& up : bodies_) {
        BodyEntry& b = *up;
        if (!b.inWorld) continue;
        btRigidBody& rb = *b.rb;
        // Force calls wake the body, and sleep() drops what they asked: a sleeping body has
        // nothing pending.
        const bool awake = rb.isActive();
        if (awake) {
            b.activeStep = step_;
            if (!rb.isKinematicObject()) {
                RigidBody& component = *b.component;
                if (component.pending_.any) applyPendingForces(rb, component.pending_, dt);
                // Dividing can slow the body but not reverse it, however large the drag: speed 10
                // with drag 5 and a step of 0.02 gives 10 / 1.1, about 9.09.
                if (component.drag > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1.0f + component.drag * dt));
                if (component.angularDrag > 0) {
                    rb.setAngularVelocity(rb.getAngularVelocity() / (1.0f + component.angularDrag * dt));
                }
                // Kept from before the solver runs, because collision reports need the speed at
                // which the bodies met and not the one left after the impact.
                b.stepVelocity = rb.getLinearVelocity();
                b.stepAngular = rb.getAngularVelocity();
                b.stepCenter = rb.getCenterOfMassPosition();
            }
        }
        // Triggers riding on the body are looked at by the narrow phase while the body is awake.
        if (!awake && !b.followersAwake) continue;
        for (ColliderEntry* m : b.members) {
            if (!m->inWorld) continue;
            m->object->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
            if (awake) m->activeStep = step_;
        }
        // When the body falls asleep the loop runs once more to put its followers to sleep; after
        // that a sleeping body is skipped above.
        b.followersAwake = awake;
    }
}

void World::pullBodies() {
    for (auto& up : bodies_) {
        BodyEntry& b = *up;
        if (!b.inWorld) continue;
        btRigidBody& rb = *b.rb;
        if (rb.isKinematicObject()) {
            // The velocity Bullet derived from this step's move, for contact reports.
            b.stepVelocity = rb.getLinearVelocity();
            b.stepAngular = rb.getAngularVelocity();
            b.stepCenter = rb.getCenterOfMassPosition();
            continue;
        }
        // A body that slept at the start of the step is not written back, so its transform keeps
        // its version and the next sync sees no move.
        if (b.activeStep != step_) continue;
        // Undoes the product made in syncBody: from the frame at the centre of mass back to the
        // entity's frame.
        const btTransform frame = rb.getWorldTransform() * b.principal.inverse();
        engine::Transform& t = *b.transform;
        t.setPositionAndRotation(toGlm(frame.getOrigin()), toGlm(frame.getRotation()));
        // Storing the version marks this pose as already known; otherwise the next sync would take
        // it for a move from outside and wake the body. The members' versions are stored below for
        // the same reason.
        b.syncedVersion = t.version();
        for (ColliderEntry* m : b.members) {
            if (m->inWorld) {
                m->object->setWorldTransform(colliderFrame(*m));
                world_.updateSingleAabb(m->object.get());
            }
            m->syncedVersion = m->transform->version();
        }
    }
}

// Only a solid child of a dynamic body counts. A follower trigger has childIndex -1 and is left
// out, as are static and kinematic colliders.
bool World::isDynamic(const ColliderEntry& e) const {
    return e.body && e.childIndex >= 0 && !e.body->rb->isStaticOrKinematicObject();
}

// Tells whether a pair that was not confirmed can be believed to be over. The separate overlap
// test looks only for triggers, so it says nothing about collision pairs; those need an object
// that was awake in the step.
bool World::evaluated(const ColliderEntry& e, Pair::Kind kind) const {
    const ObjectRecord* r = objectRecordOf(e);
    if (!r) return true;  // out of the world: touches nothing
    if (r->activeStep == step_) return true;
    return kind == Pair::Kind::Trigger && r->testedStep == step_;
}

void World::collectContacts() {
    const int count = dispatcher_.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
        const ObjectRecord* r0 = recordOf(m->getBody0());
        const ObjectRecord* r1 = recordOf(m->getBody1());
        if (!r0 || !r1) continue;
        // Pairs that the narrow phase skipped (both asleep or static) keep their state.
        if (r0->activeStep != step_ && r1->activeStep != step_) continue;
        const btManifoldPoint* touching = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            // Bullet also keeps points between surfaces that are still a little apart; only a
            // point within the touching distance makes a pair.
            if (m->getContactPoint(p).getDistance() <= kTouchDistance) {
                touching = &m->getContactPoint(p);
                break;
            }
        }
        if (!touching) continue;
        ColliderEntry* c0 = colliderOf(m->getBody0(), touching->m_index0);
        ColliderEntry* c1 = colliderOf(m->getBody1(), touching->m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->trigger || c1->trigger) {
            confirm(*c0, *c1, Pair::Kind::Trigger, nullptr);
        } else if (isDynamic(*c0) || isDynamic(*c1)) {
            confirm(*c0, *c1, Pair::Kind::Collision, m);
        }
    }
    // Leaves go out before enters: a collider that moved from one trigger into the next hears
    // that it left the first one first.
    const std::size_t firstExit = notices_.size();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.stamp == step_) {
            ++it;
            continue;
        }
        // One side that was looked at is enough to end the pair. If neither was, as with a body
        // asleep inside a static trigger, the pair is carried over without a notice.
        if (!evaluated(*p.a, p.kind) && !evaluated(*p.b, p.kind)) {
            p.stamp = step_;  // neither side was looked at: nothing can have changed
            ++it;
            continue;
        }
        if (p.kind == Pair::Kind::Trigger) {
            // Only a side that was really told of the enter hears the exit. Collision pairs end
            // silently.
            if (p.enteredA) queueExit(*p.a, *p.b);
            if (p.enteredB) queueExit(*p.b, *p.a);
        }
        --p.a->pairCount;
        --p.b->pairCount;
        it = pairs_.erase(it);
    }
    // Moves the exits to the front and keeps the order within both groups: enter 1, enter 2, exit
    // 1, exit 2 becomes exit 1, exit 2, enter 1, enter 2.
    std::rotate(notices_.begin(), notices_.begin() + static_cast<std::ptrdiff_t>(firstExit), notices_.end());
}

// ----- pairs and notices -----

void World::confirm(ColliderEntry& x, ColliderEntry& y, Pair::Kind kind, const btPersistentManifold* manifold) {
    ColliderEntry* a = &x;
    ColliderEntry* b = &y;
    // Sorting by id makes a and b the same whichever way Bullet reports the two, so the entered
    // flags keep belonging to the same side.
    if (b->id < a->id) std::swap(a, b);
    const std::uint64_t key = pairKey(a->id, b->id);
    if (auto it = pairs_.find(key); it != pairs_.end()) {
        Pair& p = it->second;
        if (p.kind == kind) {
            // A known pair is only stamped, which is why enter is told once and not in each step
            // of the contact.
            p.stamp = step_;
            return;
        }
        // The pair changed kind (a body turned kinematic or back): end the old one first.
        if (p.kind == Pair::Kind::Trigger) {
            if (p.enteredA) queueExit(*p.a, *p.b);
            if (p.enteredB) queueExit(*p.b, *p.a);
        }
        --p.a->pairCount;
        --p.b->pairCount;
        pairs_.erase(it);
    }
    Pair p;
    p.a = a;
    p.b = b;
    p.kind = kind;
    // The key is reused when the same two colliders meet again; the serial lets deliverOne tell a
    // notice of the earlier contact from the current one.
    p.serial = nextSerial_++;
    p.stamp = step_;
    ++a->pairCount;
    ++b->pairCount;
    const Pair& stored = pairs_.emplace(key, p).first->second;
    queueEnter(stored, key, manifold);
}

// The collider's own entity hears the notice first, then the entity of its body. The second is
// left out if both are the same, or the components there would be called twice.
void World::fillTargets(Notice& n, ColliderEntry& receiver) const {
    engine::Entity& own = receiver.collider->entity();
    n.targets[0] = &own;
    if (receiver.body) {
        engine::Entity& bodyEntity = receiver.body->component->entity();
        if (&bodyEntity != &own) n.targets[1] = &bodyEntity;
    }
}

void World::queueEnter(const Pair& pair, std::uint64_t key, const btPersistentManifold* manifold) {
    for (int side = 0; side < 2; ++side) {
        ColliderEntry& self = side == 0 ? *pair.a : *pair.b;
        ColliderEntry& other = side == 0 ? *pair.b : *pair.a;
        Notice n;
        n.type = pair.kind == Pair::Kind::Trigger ? Notice::Type::TriggerEnter : Notice::Type::CollisionEnter;
        n.key = key;
        n.serial = pair.serial;
        n.sideA = side == 0;
        n.receiver = self.collider;
        n.other = other.collider;
        fillTargets(n, self);
        // The contact data is copied now, as handlers run later and Bullet may have changed the
        // manifold by then. Records are compared because a child collider's contacts are held on
        // its body.
        if (manifold) {
            const bool selfIsBody0 = objectRecordOf(self) == recordOf(manifold->getBody0());
            n.info = collisionInfo(self, other, selfIsBody0, *manifold);
        }
        notices_.push_back(std::move(n));
    }
}

// Carries no key or serial, because the pair is erased by the time the notice is delivered and
// there is nothing left to check it against.
void World::queueExit(ColliderEntry& receiver, ColliderEntry& other) {
    Notice n;
    n.type = Notice::Type::TriggerExit;
    n.receiver = receiver.collider;
    n.other = other.collider;
    fillTargets(n, receiver);
    notices_.push_back(std::move(n));
}

engine::CollisionInfo World::collisionInfo(ColliderEntry& self, ColliderEntry& other, bool selfIsBody0,
                                           const btPersistentManifold& manifold) const {
    engine::CollisionInfo info;
    info.collider = self.collider;
    info.otherCollider = other.collider;
    info.other = &other.collider->entity();
    // Bullet's normal points from the second object towards the first. The sign turns it, and the
    // impulse with it, towards self on whichever side self is.
    const float sign = selfIsBody0 ? 1.0f : -1.0f;
    btVector3 impulse(0, 0, 0);
    for (int p = 0; p < manifold.getNumContacts(); ++p) {
        const btManifoldPoint& pt = manifold.getContactPoint(p);
        if (pt.getDistance() > kTouchDistance) continue;
        // Normal and friction impulses are summed over the touching points, so the result is the
        // whole push of this manifold in the step.
        impulse += pt.m_normalWorldOnB * pt.m_appliedImpulse + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                   pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
        engine::ContactPoint cp;
        cp.point = toGlm(0.5f * (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()));
        cp.normal = toGlm(pt.m_normalWorldOnB * sign);
        cp.separation = pt.getDistance();
        info.contacts.push_back(cp);
    }
    info.impulse = toGlm(impulse * sign);
    auto velocityAt = [](const ColliderEntry& e, const btVector3& point) {
        if (!e.body || e.childIndex < 0) return btVector3(0, 0, 0);
        const BodyEntry& b = *e.body;
        // Velocity of a point on a turning body: at rest but spinning at 2 about z, a point 3 away
        // along x moves at 6 along y. A collider that is not a solid part of a body counts as
        // still.
        return b.stepVelocity + b.stepAngular.cross(point - b.stepCenter);
    };
    if (!info.contacts.empty()) {
        const btVector3 point = toBt(info.contacts.front().point);
        // Other minus self, at the first contact point: if self moves at 5 along x into something
        // still, the result is -5 along x.
        info.relativeVelocity = toGlm(velocityAt(other, point) - velocityAt(self, point));
    }
    return info;
}

// Runs while the entry still exists, since pairs point straight at it. Only the other side is
// told: the entry's own collider is about to be unregistered, and deliverOne would drop its
// notice. A pair count of zero saves the walk through the table.
void World::endPairsOf(ColliderEntry& e) {
    if (e.pairCount == 0) return;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.a != &e && p.b != &e) {
            ++it;
            continue;
        }
        const bool eIsA = p.a == &e;
        ColliderEntry& other = eIsA ? *p.b : *p.a;
        const bool otherEntered = eIsA ? p.enteredB : p.enteredA;
        if (p.kind == Pair::Kind::Trigger && otherEntered) queueExit(other, e);
        --p.a->pairCount;
        --p.b->pairCount;
        it = pairs_.erase(it);
    }
}

void World::deliver() {
    if (delivering_) return;  // the outer delivery picks up what handlers queue
    delivering_ = true;
    // The size is read anew on each pass, so notices queued by handlers are delivered in this same
    // run, after those already waiting.
    for (std::size_t i = 0; i < notices_.size(); ++i) {
        Notice n = std::move(notices_[i]);  // handlers may queue more and move the vector
        deliverOne(n);
    }
    notices_.clear();
    delivering_ = false;
}

void World::deliverOne(Notice& n) {
    Collider* self = n.receiver.get();
    // An earlier handler may have destroyed, unregistered or disabled the receiver since the
    // notice was queued.
    if (!self || !self->entry_ || !self->isActiveAndEnabled()) return;
    if (n.type != Notice::Type::TriggerExit) {
        auto it = pairs_.find(n.key);
        // The entered flag is set next, before any handler runs, so that a handler which removes
        // the other collider still gets the matching exit for this side.
        if (it == pairs_.end() || it->second.serial != n.serial) return;  // ended before it was told
        (n.sideA ? it->second.enteredA : it->second.enteredB) = true;
    }
    std::vector<engine::Ref<engine::Component>> receivers;
    for (auto& target : n.targets) {
        engine::Entity* entity = target.get();
        if (!entity || !entity->activeInHierarchy()) continue;
        receivers.clear();
        // The components are copied as references first, because a handler may add or remove
        // components on this entity; each one is checked again just before its call.
        for (const auto& c : entity->components()) receivers.emplace_back(c.get());
        for (auto& ref : receivers) {
            engine::Component* c = ref.get();
            if (!c || !c->isActiveAndEnabled()) continue;
            switch (n.type) {
                case Notice::Type::TriggerEnter: c->onTriggerEnter(*n.other); break;
                case Notice::Type::TriggerExit: c->onTriggerExit(*n.other); break;
                case Notice::Type::CollisionEnter: c->onCollisionEnter(n.info); break;
            }
        }
    }
}

}  // namespace physics::detail
