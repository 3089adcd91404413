#pragma once
// A piece of street furniture that the car can knock over (a cone, a bin, a sign, a bench).
//
// At rest a prop is a static object with a trigger and no physics, on layer "Crashable Off",
// which touches only cars and crashed props (content/project.json), so that hundreds of them
// cost next to nothing. When something enters the trigger the prop is armed: it gets a solid
// collider (the convex hull of its mesh, or for a flat prop a box 0.05 larger than the mesh's on
// each axis) and a sleeping rigid body. When something then hits it, it crashes: the trigger goes
// off, the prop moves to layer "CrashableActive" (which touches the world), wakes, plays its
// crash sound and joins the run's queue of crashed props.
//
// The queue is capped: when it holds more than `activeCrashablesLimit` live props, the oldest are
// put back. A crashed prop is also put back once the player car is `resetDistance` away. Putting
// back drops the physics, returns the prop to where it stood and makes it a resting prop again;
// a prop that is not `respawnable` is destroyed instead. The queue keeps an entry per crash, so a
// prop that was put back by distance and crashes again is in it twice; the entries of destroyed
// props (unloaded with their zone, or not respawnable) are dropped at each crash, before the cap
// is checked, and do not count towards it.

#include <deque>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/AudioClip.h"
#include "platform/engine/CallbackList.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Mesh.h"

namespace physics {
class Collider;
class RigidBody;
}  // namespace physics

class Crashable : public engine::Component {
public:
    static void describe(engine::ComponentType<Crashable>& type);  ///< the fields scene files may set

    static constexpr const char* kRestingLayer = "Crashable Off";
    static constexpr const char* kActiveLayer = "CrashableActive";
    static constexpr float kPlaneGrowth = 0.05f;  ///< metres added to each side length of a flat prop's box

    // ----- the run's queue (one for all props of all scenes; a new engine run starts it empty) -----
    /// Crashed props beyond this many are put back, oldest first (30).
    static int& activeCrashablesLimit();
    /// Crashed props in crash order, one entry per crash.
    static std::deque<engine::Ref<Crashable>>& activeCrashables();
    /// Entries of the queue whose prop still exists.
    static int LiveCrashables();

    // ----- scene data -----
    engine::AudioClipPtr crashSound;            ///< played once at the prop when it crashes; optional
    engine::MeshPtr mainMesh;                   ///< shape of the solid collider; the renderer's mesh when unset
    engine::Ref<physics::Collider> trigger;     ///< the prop's own collider, used as its trigger
    float resetDistance = 40.0f;                ///< metres from the player car at which a crashed prop is put back
    float mass = 5.0f;                          ///< kg, of the rigid body
    bool respawnable = true;                    ///< put back (true) or destroyed (false)
    bool isPlane = false;                       ///< a box instead of the mesh's hull (thin, flat props)
    float crashVolume = 1.0f;                   ///< 0…1, of the crash sound

    // ----- state -----
    engine::Ref<physics::Collider> rigidbodyCollider;  ///< the solid collider added on approach
    bool crashableReady = false;         ///< the solid collider and the rigid body exist
    bool crashed = false;                ///< crashed and not yet put back
    bool checkingResetDistance = false;  ///< the put-back by distance is checked each frame
    glm::vec3 resetPosition{0.0f};       ///< world position to return to
    glm::quat resetRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation to return to

    /// Run after each crash; the prop's own crash sound is the first.
    engine::CallbackList<> onCrash;
    /// Run after each put-back or destruction.
    engine::CallbackList<> onReset;

    /// Adds the solid collider and a sleeping rigid body, unless the prop is armed already.
    void Arm();
    /// Makes the prop a crashed one (once until it is put back), then checks the queue's cap.
    void Crash();
    /// Returns the prop to rest where it stood, or destroys it when it is not respawnable.
    void PutBack();

    void onCreate() override;
    void onStart() override;
    void onLateFrame() override;
    void onTriggerEnter(engine::Component& other) override;
    void onCollisionEnter(const engine::CollisionInfo& collision) override;

private:
    /// Puts back the oldest live props while the queue holds more than the cap.
    static void CheckPopulation();
    void SetLayer(const char* name);
    void PlayCrashSound();

    engine::Ref<physics::RigidBody> body_;    ///< the body added on approach (none when the prop had its own)
    engine::Ref<physics::RigidBody> doomed_;  ///< a body put back this frame, destroyed at its end
    bool armPending_ = false;                 ///< approached while the old body was still going
    bool clearedAway_ = false;                ///< not respawnable and put back: destroyed at the end of the frame
};
