#pragma once
// Builds meshes for generated content (roads, buildings, merged props) a piece at a time.
//
//   MeshBuilder b;
//   b.addRibbon(centreLine, 7.0f);        // a road, 7 m wide, uv.y in metres along it
//   b.beginSubmesh();                     // the kerbs get the renderer's second material
//   b.addBox(glm::translate(glm::mat4(1), {0, 0.1f, 0}) * glm::scale(glm::mat4(1), {0.3f, 0.2f, 50}));
//   engine::MeshPtr mesh = b.build("Road_12");
//
// Triangles are wound clockwise seen from their front (see Mesh.h). Every piece carries normals
// and uvs; vertex colours are written when any piece was given a colour (the rest get white).

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Mesh.h"

namespace engine {

class MeshBuilder {
public:
    /// Starts a new submesh: triangles added from now on go to it. Without a call, everything
    /// goes to one submesh; the first call before any triangle starts that one. Submesh i is
    /// drawn with the renderer's material i, so empty submeshes are kept to hold their place.
    void beginSubmesh();

    /// Adds a vertex; returns its index.
    std::uint32_t addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv = glm::vec2(0.0f),
                            std::optional<Color> color = std::nullopt);
    /// A triangle of existing vertices, clockwise seen from its front.
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    /// Two triangles a-b-c and a-c-d: the corners run clockwise seen from the front.
    void addQuadIndices(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

    /// A flat quad from four corners running clockwise seen from its front, with its own normal
    /// and uvs (0,0) (0,1) (1,1) (1,0) scaled by `uvScale`.
    void addQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                 const glm::vec2& uvScale = glm::vec2(1.0f), std::optional<Color> color = std::nullopt);
    /// The unit cube (−0.5…0.5 on each axis) moved by `transform`: 24 vertices, uvs 0…1 per face.
    void addBox(const glm::mat4& transform, std::optional<Color> color = std::nullopt);
    /// A strip along a polyline on the ground, `width` metres across, facing `up`. uv.x runs 0…1
    /// across (left to right looking along the line), uv.y counts metres along it. Fewer than two
    /// points add nothing.
    void addRibbon(const std::vector<glm::vec3>& centreLine, float width, const glm::vec3& up = glm::vec3(0, 1, 0),
                   std::optional<Color> color = std::nullopt);
    /// A prism standing on a footprint: walls from `base` to `base + height` and a flat roof.
    /// The footprint is a simple polygon in the x-z plane, listed clockwise seen from above; the
    /// roof is fanned from the first corner, so it must be convex. Wall uvs count metres.
    void addExtrudedPolygon(const std::vector<glm::vec2>& footprint, float base, float height,
                            std::optional<Color> wallColor = std::nullopt, std::optional<Color> roofColor = std::nullopt);
    /// Every submesh of `mesh` moved by `transform`, into the current submesh (merging props).
    void append(const Mesh& mesh, const glm::mat4& transform = glm::mat4(1.0f));

    std::size_t vertexCount() const { return positions_.size(); }
    std::size_t indexCount() const { return indices_.size(); }

    /// The mesh built so far; the builder keeps its contents.
    MeshPtr build(std::string name) const;
    void clear();

private:
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<std::uint32_t> indices_;
    std::vector<SubMesh> submeshes_;
    bool anyColor_ = false;
};

}  // namespace engine
