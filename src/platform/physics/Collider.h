#pragma once
// Colliders: the shapes of physics objects. A collider on an entity with a rigid body (or below
// one) moves with that body; any other collider is static and follows its transform when code
// moves it. A trigger takes no part in collisions and reports what overlaps it instead.
//
// Settings are plain fields so scene files can set them; they are read when the collider is
// built, which happens at the first physics step after it is enabled. To change a live collider,
// use the setters (or write the fields and call refresh()).

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace physics {

class RigidBody;

namespace detail {
struct BuiltShape;
struct ColliderEntry;
class World;
}  // namespace detail

class Collider : public engine::Component {
public:
    /// The fields every collider type takes (its describe inherits them).
    static void describe(engine::ComponentType<Collider>& type);
    ~Collider() override;

    // ----- settings (scene data) -----
    bool isTrigger = false;   ///< reports overlaps through trigger notices; never collides
    float friction = 0.6f;    ///< >= 0; a contact uses the average of its two colliders
    float bounciness = 0.0f;  ///< 0…1; a contact uses the average of its two colliders

    /// Switching a live collider between trigger and solid ends its current pairs (with leave
    /// notices for trigger pairs) and starts afresh at the next step.
    void setTrigger(bool trigger);
    void setFriction(float friction);
    void setBounciness(float bounciness);
    /// Rebuilds the shape at the next step, after settings were written directly.
    void refresh();

    /// The rigid body this collider moves with, as placed at the last step; null when static.
    RigidBody* attachedRigidBody() const;

    void onEnable() override;
    void onDisable() override;

    /// Makes the Bullet shape for the entity's lossy `scale`. Returns null and sets `error` to a
    /// message that says what to fix when the settings describe no usable shape.
    virtual std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const = 0;

protected:
    Collider() = default;
    /// Call from setters of shape settings.
    void shapeChanged();

private:
    friend class detail::World;
    detail::ColliderEntry* entry_ = nullptr;  ///< set while the collider is registered with a world
};

}  // namespace physics
