#pragma once
// A sphere collider. Under a non-uniform scale the sphere takes the largest scale factor.

#include "platform/physics/Collider.h"

namespace physics {

class SphereCollider final : public Collider {
public:
    static void describe(engine::ComponentType<SphereCollider>& type);  ///< the fields scene files may set
    float radius = 0.5f;     ///< local units (times the largest scale factor), > 0
    glm::vec3 center{0.0f};  ///< centre of the sphere in local units

    void setRadius(float radius);
    void setCenter(const glm::vec3& center);

    std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const override;
};

}  // namespace physics
