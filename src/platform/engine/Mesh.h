#pragma once
// Meshes: indexed triangle geometry that mesh renderers draw.
//
// Winding: a triangle's front is the side from which its corners run clockwise (the left-handed
// convention), so its outward normal is normalize(cross(b - a, c - a)). The front end culls
// back faces.
//
// A mesh is shared through MeshPtr: primitives and meshes loaded from files are shared by every
// renderer that names them and are read-only by contract; a renderer that edits its mesh asks
// for its own copy (MeshRenderer::mesh()). Every change bumps `version()`, which tells the front
// end to upload the mesh again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "Color.h"
#include "Result.h"

namespace engine {

/// An axis-aligned box.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  ///< half the size along each axis, each ≥ 0

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    static Bounds fromMinMax(const glm::vec3& min, const glm::vec3& max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    bool contains(const glm::vec3& point) const;
    /// Grows the box to hold `point`.
    void encapsulate(const glm::vec3& point);
    void encapsulate(const Bounds& other);
    /// The axis-aligned box around this box after it is moved by `transform`.
    Bounds transformed(const glm::mat4& transform) const;
    bool operator==(const Bounds&) const = default;
};

/// A range of a mesh's index list drawn with one material (the renderer's material of the same
/// position).
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;  ///< a multiple of 3
    bool operator==(const SubMesh&) const = default;
};

class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    Mesh();
    explicit Mesh(std::string name);
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    /// Unique in the process and never reused, so caches can tell meshes apart.
    std::uint64_t id() const { return id_; }
    /// Increases with every change of the geometry.
    std::uint64_t version() const { return version_; }

    const std::vector<glm::vec3>& positions() const { return positions_; }
    /// Empty, or one per position (unit length).
    const std::vector<glm::vec3>& normals() const { return normals_; }
    /// Empty, or one per position.
    const std::vector<glm::vec2>& uvs() const { return uvs_; }
    /// Vertex colours, multiplied with the material colour; empty, or one per position.
    const std::vector<Color>& colors() const { return colors_; }
    /// Triangles, three indices each, submesh after submesh.
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& submeshes() const { return submeshes_; }
    std::size_t vertexCount() const { return positions_.size(); }
    std::size_t triangleCount() const { return indices_.size() / 3; }

    /// Replaces the positions and recomputes the bounds.
    void setPositions(std::vector<glm::vec3> positions);
    void setNormals(std::vector<glm::vec3> normals);
    void setUvs(std::vector<glm::vec2> uvs);
    void setColors(std::vector<Color> colors);
    /// Replaces the triangles with one submesh holding all of them.
    void setIndices(std::vector<std::uint32_t> indices);
    /// Replaces the triangles; `submeshes` cut `indices` into consecutive ranges.
    void setIndices(std::vector<std::uint32_t> indices, std::vector<SubMesh> submeshes);
    /// Replaces the triangles with one submesh per list, in order.
    void setSubmeshIndices(const std::vector<std::vector<std::uint32_t>>& lists);
    /// Removes all geometry.
    void clear();

    /// Smooth normals from the triangles (area-weighted at shared vertices).
    void recalculateNormals();
    /// The box around the positions (empty at the origin for a mesh without vertices).
    const Bounds& bounds() const { return bounds_; }

    /// Checks that the attribute lists match the positions, that every index names a vertex and
    /// that the submeshes cut the index list into whole triangles. The message says what to fix.
    Result<void> validate() const;

    /// A copy with a new id, named "<name> (Instance)" unless `name` is given.
    std::shared_ptr<Mesh> clone(std::string name = {}) const;

    /// Data made from the geometry (a collision tree, say) and kept with the mesh: `make(mesh)`
    /// runs once per type T and version of the geometry, later calls share its result. Safe from
    /// several threads at once as long as nobody changes the geometry meanwhile.
    template <class T, class Make>
    std::shared_ptr<const T> derived(Make&& make) const {
        std::lock_guard lock(derivedMutex_);
        const std::type_index type(typeid(T));
        for (const Derived& d : derived_) {
            if (d.type == type && d.version == version_) return std::static_pointer_cast<const T>(d.data);
        }
        std::shared_ptr<const T> made = make(*this);
        std::erase_if(derived_, [&](const Derived& d) { return d.type == type; });
        derived_.push_back({type, version_, made});
        return made;
    }

private:
    void touch() { ++version_; }
    void recalculateBounds();

    std::uint64_t id_;
    std::uint64_t version_ = 1;
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<std::uint32_t> indices_;
    std::vector<SubMesh> submeshes_;
    Bounds bounds_;

    struct Derived {
        std::type_index type;
        std::uint64_t version;
        std::shared_ptr<const void> data;
    };
    mutable std::mutex derivedMutex_;
    mutable std::vector<Derived> derived_;
};

using MeshPtr = std::shared_ptr<Mesh>;

/// Smooth, area-weighted vertex normals of an indexed triangle list; vertices on no triangle get
/// (0, 1, 0). Indices out of range are skipped.
std::vector<glm::vec3> computeNormals(const std::vector<glm::vec3>& positions, const std::vector<std::uint32_t>& indices);

// ----- mesh files (docs/rendering.md) -----

/// A mesh from the JSON of a mesh file; `where` names the file in messages.
Result<MeshPtr> meshFromJson(const nlohmann::json& json, std::string_view where);
/// The JSON of a mesh file holding `mesh`.
nlohmann::json meshToJson(const Mesh& mesh);
/// Reads a mesh file; the mesh is named after the file.
Result<MeshPtr> loadMeshFile(const std::filesystem::path& file);

}  // namespace engine
