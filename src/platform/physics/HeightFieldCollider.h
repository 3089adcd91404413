#pragma once
// A height field: a grid of heights over the entity's local x/z plane. The grid's first sample
// sits at the entity's origin; column i, row j is at local (i · spacing.x, height, j · spacing.y).
// Static only: a rigid body refuses it with an error and goes on without it.

#include <vector>

#include "platform/physics/Collider.h"

namespace physics {

class HeightFieldCollider final : public Collider {
public:
    static void describe(engine::ComponentType<HeightFieldCollider>& type);  ///< the fields scene files may set
    int columns = 0;             ///< samples along local x, >= 2
    int rows = 0;                ///< samples along local z, >= 2
    glm::vec2 spacing{1.0f};     ///< local units between samples along x and z, > 0
    std::vector<float> heights;  ///< rows × columns local heights, row by row (row j at z = j · spacing.y)

    void setHeights(int columns, int rows, std::vector<float> heights);
    void setSpacing(const glm::vec2& spacing);

    std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const override;
};

}  // namespace physics
