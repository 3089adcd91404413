#pragma once
// A mesh collider: the convex hull of a mesh's vertices when `convex` is set, otherwise the
// triangle mesh itself, which only a static collider may use (a rigid body refuses it with an
// error and goes on without it). Vertices are in the entity's local frame, times its scale.

#include <vector>

#include "platform/physics/Collider.h"

namespace physics {

class MeshCollider final : public Collider {
public:
    bool convex = false;              ///< collide with the convex hull of the vertices
    std::vector<glm::vec3> vertices;  ///< local positions; a hull needs at least 4 not in one plane
    std::vector<int> indices;         ///< three per triangle, each in [0, vertices.size())

    void setMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);
    void setConvex(bool convex);

    std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const override;
};

}  // namespace physics
