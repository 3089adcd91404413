#pragma once
// A mesh collider: the convex hull of a mesh's vertices when `convex` is set, otherwise the
// triangle mesh itself, which only a static collider may use (a rigid body refuses it with an
// error and goes on without it). Vertices are in the entity's local frame, times its scale.
//
// The geometry is either a mesh (`mesh`, e.g. a mesh file that scene files name by path) or
// vertices and indices of its own. A mesh's collision tree is built once and shared by every
// collider on that mesh, at any scale; when a scene file names the mesh, the tree is built while
// the file is parsed, off the main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Mesh.h"
#include "platform/engine/Result.h"
#include "platform/physics/Collider.h"

namespace physics {

class MeshCollider final : public Collider {
public:
    static void describe(engine::ComponentType<MeshCollider>& type);  ///< the fields scene files may set
    bool convex = false;              ///< collide with the convex hull of the vertices
    std::vector<glm::vec3> vertices;  ///< local positions; a hull needs at least 4 not in one plane
    std::vector<int> indices;         ///< three per triangle, each in [0, vertices.size())
    /// When set, the geometry: its positions and the triangles of all its submeshes.
    engine::MeshPtr mesh;

    void setMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);
    void setSharedMesh(engine::MeshPtr mesh);
    void setConvex(bool convex);

    std::unique_ptr<detail::BuiltShape> buildShape(const glm::vec3& scale, std::string& error) const override;

    /// Builds (or finds) the shared collision tree of `mesh`; an error when it has no triangles.
    /// Safe off the main thread.
    static engine::Result<void> prepareTree(const engine::Mesh& mesh);
};

}  // namespace physics
