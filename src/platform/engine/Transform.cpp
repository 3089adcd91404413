/*
 * Stores placements as a tree in which only the local position, rotation and scale are kept; world
 * values are worked out by walking up the parents at each call. World setters convert into the
 * parent's frame and end in the local setters, which record the change through touch(). Each
 * transform also carries a count of the watchers in its subtree, so a change descends only into
 * branches that hold one and puts those transforms on the engine's list.
 */
#include "Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Engine.h"

namespace engine {

glm::quat quatFromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // z first, then x, then y
}

glm::vec3 eulerFromQuat(const glm::quat& q) {
    // Inverse of qy * qx * qz: the rotation matrix's (1,2) entry is -sin(x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y = 0.0f;
    float z = 0.0f;
    // At x near 90 or -90 degrees, cos(x) goes to zero. Every matrix entry read in this branch has
    // cos(x) as a factor, so atan2 would work on rounding noise there. The limit 0.9999 is reached
    // at about 89.2 degrees.
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    // Brings an angle into [0, 360): -90 becomes 270. The last test catches a tiny negative such
    // as -0.000001, which rounds to exactly 360 when 360 is added in float.
    auto wrap = [](float radians) {
        float d = glm::degrees(radians);
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 359.9995f) d = 0.0f;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

void Transform::setLocalPosition(const glm::vec3& position) {
    localPosition_ = position;
    touch();
}

void Transform::setLocalRotation(const glm::quat& rotation) {
    // mat4_cast expects a unit quaternion, and repeated products let the length drift.
    localRotation_ = glm::normalize(rotation);
    touch();
}

void Transform::setLocalScale(const glm::vec3& scale) {
    localScale_ = scale;
    touch();
}

glm::mat4 Transform::localToWorld() const {
    // Read right to left: scale, then rotate, then translate, and only then the parent's matrix.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * local : local;
}

glm::vec3 Transform::position() const {
    // The parent's matrix includes its scale: local x 3 under an unrotated parent at x 10 with
    // scale 2 gives 16.
    return parent_ ? glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies axis by axis and ignores rotations between levels, so it is only approximate when a
// rotated child sits under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const glm::vec3& position) {
    setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(position, 1.0f)) : position);
}

void Transform::setRotation(const glm::quat& rotation) {
    // Solves parent * local = world for the local rotation; the inverse must stand on the left.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
}

void Transform::setPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    setPosition(position);
    setRotation(rotation);
}

bool Transform::isChildOf(const Transform* ancestor) const {
    // The walk starts at this transform, so it counts as a child of itself. setParent relies on
    // that to refuse a transform as its own parent.
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        // Without a slash, substr takes the whole rest. An empty path returns this transform, and
        // "a/" finds the same child as "a". Among children of equal name the first in the list
        // wins.
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->isAlive() && c->entity().name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(at);
}

bool Transform::setParent(Transform* parent, bool keepWorldPlacement) {
    if (parent == parent_) return true;
    if (parent && parent->isChildOf(this)) return false;
    // Read before the links change, because these values are computed through the old parent.
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();

    if (parent_) {
        std::erase(parent_->children_, this);
        // The whole subtree's count leaves the old ancestors here and joins the new ones below:
        // with three watches in the subtree, each old ancestor drops by three.
        if (watchedBelow_ > 0) parent_->addWatchedBelow(-static_cast<std::int64_t>(watchedBelow_));
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        if (watchedBelow_ > 0) parent_->addWatchedBelow(static_cast<std::int64_t>(watchedBelow_));
    }

    if (keepWorldPlacement) {
        // Writes the fields directly, so the single touch() below covers the move and the new
        // placement together.
        localPosition_ = parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(worldPosition, 1.0f)) : worldPosition;
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * worldRotation) : worldRotation;
        const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under parent scale 2 is stored as 3. An axis on which the parent's scale
        // is 0 cannot be divided, so it keeps the world value.
        localScale_ = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                                parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                                parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
    }
    touch();
    Entity& self = entity();
    // A child lives in its parent's scene.
    if (parent_ && &parent_->entity().scene() != &self.scene()) self.engine().moveToScene(self, parent_->entity().scene());
    self.refreshActiveInHierarchy();
    return true;
}

void Transform::watch() {
    ++watchers_;
    addWatchedBelow(1);
}

void Transform::unwatch() {
    // A surplus call must not lower the ancestors' counts, which also include other transforms'
    // watches.
    if (watchers_ == 0) return;
    --watchers_;
    addWatchedBelow(-1);
}

void Transform::addWatchedBelow(std::int64_t delta) {
    for (Transform* t = this; t; t = t->parent_) {
        // Signed arithmetic lets a negative delta stop at 0 instead of wrapping the unsigned
        // count.
        const std::int64_t count = static_cast<std::int64_t>(t->watchedBelow_) + delta;
        t->watchedBelow_ = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    }
}

void Transform::noteWatchedChange() {
    // While the flag is set, further changes add no second entry for this transform.
    if (watchers_ > 0 && !changeListed_) {
        changeListed_ = true;
        entity().engine().watchedChanges_.emplace_back(this);
    }
    for (Transform* child : children_) {
        if (child->watchedBelow_ > 0) child->noteWatchedChange();
    }
}

}  // namespace engine
