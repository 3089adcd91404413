#pragma once
// Components: the behaviour attached to entities, and the lifecycle calls the engine makes.
//
// Lifecycle, in order (docs/frame-order.md has the whole frame):
//   onCreate   once, when the entity is first active in the hierarchy (or at once if it already is)
//   onEnable   each time the component becomes enabled and its entity active
//   onStart    once, in the start phase of the first frame after it was first enabled,
//              before its first onStep or onFrame
//   onStep     every fixed physics step (0.02 s of game time), while enabled
//   onFrame    every frame, while enabled
//   onLateFrame every frame after the frame tasks have run, while enabled
//   onDisable  each time it stops being enabled and active (also just before destruction)
//   onDestroy  once, when destroyed (end of frame, destroyNow, scene unload or engine shutdown)
// Notices: onTriggerEnter/onTriggerExit, onCollisionEnter, onSceneLoaded (every enabled component,
// after a scene's objects were created), onApplicationPause, onApplicationFocus.
//
// The hooks are public so the engine can tell at registration which ones a type overrides; only
// the engine calls them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "FrameTask.h"
#include "Object.h"

namespace engine {

class Engine;
class Entity;
template <class T>
class ComponentType;  // ComponentRegistry.h: what a component type's describe function fills in
class Transform;

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  ///< points from the other collider towards this one
    float separation = 0.0f; ///< metres, negative when penetrating
};

/// Collision notice data; `otherCollider` and `other` are valid for the duration of the call.
struct CollisionInfo {
    Component* collider = nullptr;       ///< this side's collider component
    Component* otherCollider = nullptr;  ///< the other side's collider component
    Entity* other = nullptr;             ///< the entity of the other collider
    glm::vec3 relativeVelocity{0.0f};    ///< m/s, other minus this at the first contact
    glm::vec3 impulse{0.0f};             ///< N·s, total impulse applied this step
    std::vector<ContactPoint> contacts;
};

/// Which hooks a component type overrides; lets the engine keep per-hook call lists.
enum Hook : std::uint16_t {
    HookStep = 1 << 0,
    HookFrame = 1 << 1,
    HookLateFrame = 1 << 2,
    HookSceneLoaded = 1 << 3,
    HookApplicationPause = 1 << 4,
    HookApplicationFocus = 1 << 5,
};

class Component : public Object {
public:
    Component();
    ~Component() override;

    Entity& entity() const { return *entity_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const override;

    /// The component's own switch. A disabled component gets no per-step, per-frame or late calls.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Enabled and on an entity that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return started_; }

    /// The first component of type T on the same entity, or null. (Defined in Entity.h.)
    template <class T>
    T* getComponent() const;

    // ----- frame tasks -----
    /// Starts a frame task owned by this component; its first step runs before this returns.
    /// The task stops when it ends, when this component is destroyed, or on stopTask/stopAllTasks.
    TaskHandle startTask(FrameTask task);
    void stopTask(const TaskHandle& handle);
    void stopAllTasks();

    // ----- scheduled calls (game time; cancelled with the component) -----
    /// Calls `call` once after `delaySeconds` of game time.
    TaskHandle invokeAfter(float delaySeconds, std::function<void()> call);
    /// Calls `call` after `delaySeconds`, then every `intervalSeconds` (> 0) until cancelled.
    TaskHandle invokeRepeating(float delaySeconds, float intervalSeconds, std::function<void()> call);
    void cancelInvokes();

    // ----- lifecycle hooks (engine calls only) -----
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onStep() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Component& /*otherCollider*/) {}
    virtual void onTriggerExit(Component& /*otherCollider*/) {}
    virtual void onCollisionEnter(const CollisionInfo& /*collision*/) {}
    virtual void onSceneLoaded(int /*buildIndex*/) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}

private:
    friend class Engine;
    friend class Entity;
    friend class TaskScheduler;

    Entity* entity_ = nullptr;
    std::uint16_t hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;      ///< onCreate has run
    bool started_ = false;      ///< onStart has run
    bool startQueued_ = false;  ///< waiting in the engine's start list
    bool live_ = false;         ///< enabled and active: onEnable ran, onDisable not yet
    bool destroyQueued_ = false;
    std::int32_t listSlot_[3] = {-1, -1, -1};  ///< index in the step, frame and late lists
    std::vector<TaskRecord*> tasks_;           ///< running frame tasks owned by this component
};

/// The hook mask of a component type, from which hooks it overrides.
template <class T>
constexpr std::uint16_t hooksOf() {
    std::uint16_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::onStep), void (Component::*)()>) mask |= HookStep;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) mask |= HookFrame;
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) mask |= HookLateFrame;
    if constexpr (!std::is_same_v<decltype(&T::onSceneLoaded), void (Component::*)(int)>) mask |= HookSceneLoaded;
    if constexpr (!std::is_same_v<decltype(&T::onApplicationPause), void (Component::*)(bool)>)
        mask |= HookApplicationPause;
    if constexpr (!std::is_same_v<decltype(&T::onApplicationFocus), void (Component::*)(bool)>)
        mask |= HookApplicationFocus;
    return mask;
}

}  // namespace engine
