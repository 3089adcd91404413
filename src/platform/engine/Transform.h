#pragma once
// Placement of an entity: local position, rotation and scale under an optional parent.
//
// Coordinates are left-handed: x right, y up, z forward. Euler angles are in degrees and are
// applied z first, then x, then y (roll, pitch, yaw), so `setEulerAngles({0, 90, 0})` turns the
// forward axis onto +x.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Component.h"

namespace engine {

/// Rotation from Euler angles in degrees (z, then x, then y).
glm::quat quatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees, each in [0, 360), of a rotation (inverse of quatFromEuler).
glm::vec3 eulerFromQuat(const glm::quat& rotation);

class Transform final : public Component {
public:
    Transform() = default;

    // Local placement, relative to the parent (or the world when there is none).
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalPosition(const glm::vec3& position);
    void setLocalRotation(const glm::quat& rotation);
    void setLocalScale(const glm::vec3& scale);
    void setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

    // World placement.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& position);
    void setRotation(const glm::quat& rotation);
    void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    /// Local-to-world matrix (translation, rotation, scale of every ancestor).
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 transformPoint(const glm::vec3& local) const { return glm::vec3(localToWorld() * glm::vec4(local, 1)); }
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const { return glm::vec3(worldToLocal() * glm::vec4(world, 1)); }
    glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Reparents; with `keepWorldPlacement` the world position, rotation and (approximately)
    /// scale stay as they were. A null parent moves the entity to the root of its scene. Making
    /// an entity a child of one of its own descendants is refused (returns false).
    bool setParent(Transform* parent, bool keepWorldPlacement = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    /// The direct child with this name, or a path of names separated by '/'; null when absent.
    Transform* find(std::string_view nameOrPath) const;
    Transform* root();
    bool isChildOf(const Transform* ancestor) const;

    /// Counts changes to this transform or an ancestor; lets caches tell when to refresh.
    std::uint64_t version() const { return version_ + (parent_ ? parent_->version() : 0); }

    /// Watching, for caches over many transforms that seldom change (the physics world's static
    /// colliders), which would otherwise compare every version each step. While a transform is
    /// watched (the calls are counted), a change to it or to an ancestor (placement, scale,
    /// parent) or to its entity's layer puts it once on its engine's list of changed watched
    /// transforms (Engine::takeWatchedChanges).
    void watch();
    void unwatch();
    bool watched() const { return watchers_ > 0; }

private:
    friend class Entity;
    friend class Engine;
    void touch() {
        ++version_;
        if (watchedBelow_ > 0) noteWatchedChange();
    }
    /// Lists this transform and every watched one below it as changed.
    void noteWatchedChange();
    /// Adds `delta` to the count of watched transforms at and below this one and its ancestors.
    void addWatchedBelow(std::int64_t delta);

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t version_ = 0;
    std::uint32_t watchers_ = 0;      ///< watch() calls not yet undone
    std::uint64_t watchedBelow_ = 0;  ///< watchers_ of this transform and its descendants
    bool changeListed_ = false;       ///< on the engine's list of changed watched transforms
};

}  // namespace engine
