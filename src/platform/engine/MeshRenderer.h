#pragma once
// Mesh renderers: draw a mesh with a list of materials at their entity's placement.
//
// Submesh i is drawn with material i; a submesh past the end of the list uses the last material,
// and a renderer without materials is drawn with the front end's plain grey. The renderer is
// drawn while it is enabled and its entity active, by the cameras whose culling mask holds its
// entity's layer.
//
// Shared and own data: `sharedMesh()` / `sharedMaterials()` are what was assigned — primitives,
// files and materials that other renderers may use too. `mesh()` and `materials()` give the
// renderer its own copies, made on first use, which it may change without touching anyone else
// (a car's paint, its brake lights). Once made, the own copies are what is drawn; assigning new
// shared ones drops them.

#include <cstdint>
#include <vector>

#include "Component.h"
#include "Entity.h"  // defines Component::getComponent, so getComponent<MeshRenderer>() links
#include "Material.h"
#include "Mesh.h"

namespace engine {

class RenderWorld;

class MeshRenderer final : public Component {
public:
    static void describe(ComponentType<MeshRenderer>& type);  ///< the fields scene files may set
    const MeshPtr& sharedMesh() const { return sharedMesh_; }
    /// Assigns a mesh (and drops the renderer's own copy, if it had one).
    void setSharedMesh(MeshPtr mesh);
    /// The renderer's own mesh: a copy of the shared one made on first use (null without a mesh).
    const MeshPtr& mesh();
    bool hasOwnMesh() const { return ownMesh_ != nullptr; }
    /// The mesh that is drawn: the own copy once made, else the shared mesh.
    const MeshPtr& drawnMesh() const { return ownMesh_ ? ownMesh_ : sharedMesh_; }

    const std::vector<MaterialPtr>& sharedMaterials() const { return sharedMaterials_; }
    /// Assigns the materials (and drops the renderer's own instances, if it had them).
    void setSharedMaterials(std::vector<MaterialPtr> materials);
    /// The first shared material, or null.
    MaterialPtr sharedMaterial() const { return sharedMaterials_.empty() ? nullptr : sharedMaterials_.front(); }
    void setSharedMaterial(MaterialPtr material) { setSharedMaterials({std::move(material)}); }

    /// The renderer's own material instances, one per shared material, made on first use.
    const std::vector<MaterialPtr>& materials();
    /// The first own instance (made on first use), or null when the renderer has no materials.
    MaterialPtr material();
    /// Makes these the renderer's own materials, as they are (no copies are made).
    void setMaterials(std::vector<MaterialPtr> materials);
    bool hasOwnMaterials() const { return ownMaterials_; }
    /// The materials that are drawn: the own instances once made, else the shared ones.
    const std::vector<MaterialPtr>& drawnMaterials() const { return ownMaterials_ ? instances_ : sharedMaterials_; }
    /// The material drawn for submesh `index`, or null when there is none.
    const Material* drawnMaterial(std::size_t index) const;

    /// The entity's layer (0…31).
    int layer() const;
    /// The entity's local-to-world matrix, cached until the transform (or an ancestor) changes.
    const glm::mat4& localToWorld() const;
    /// The drawn mesh's bounds in world space, cached like localToWorld.
    const Bounds& worldBounds() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    void refreshCache() const;

    MeshPtr sharedMesh_;
    MeshPtr ownMesh_;
    std::vector<MaterialPtr> sharedMaterials_;
    std::vector<MaterialPtr> instances_;
    bool ownMaterials_ = false;
    std::int32_t slot_ = -1;  ///< index in the render world's renderer list while enabled

    mutable std::uint64_t cachedTransformVersion_ = ~std::uint64_t{0};
    mutable const void* cachedParent_ = nullptr;
    mutable std::uint64_t cachedMeshId_ = 0;
    mutable std::uint64_t cachedMeshVersion_ = 0;
    mutable glm::mat4 localToWorld_{1.0f};
    mutable Bounds worldBounds_;
};

}  // namespace engine
