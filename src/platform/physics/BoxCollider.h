#pragma once
// A box collider: an axis-aligned box in the entity's local frame.

#include "platform/physics/Collider.h"

namespace physics {

class BoxCollider final : public Collider {
public:
    static void describe(engine::ComponentType<BoxCollider>& type);  ///< the fields scene files may set
    glm::vec3 size{1.0f};    ///< edge lengths in local units (times the entity's scale), each >= 0
    glm::vec3 center{0.0f};  ///< centre of the box in local units

    void setSize(const glm::vec3& size);
    void setCenter(const glm::vec3& center);

    std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const override;
};

}  // namespace physics
