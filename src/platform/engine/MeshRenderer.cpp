/*
 * Keeps what was assigned apart from the renderer's own copies, and caches its world placement and
 * bounds. The own copies are made lazily and take precedence in drawing until a shared setter
 * drops them. The cached values are checked against transform and mesh versions on each read, so
 * nothing has to notify the renderer of a change.
 */
#include "MeshRenderer.h"

#include "Engine.h"
#include "Entity.h"
#include "RenderComponents.h"
#include "RenderWorld.h"
#include "Transform.h"

namespace engine {

void MeshRenderer::setSharedMesh(MeshPtr mesh) {
    sharedMesh_ = std::move(mesh);
    ownMesh_.reset();
}

const MeshPtr& MeshRenderer::mesh() {
    // The clone is taken once, so later edits to the shared mesh do not reach it.
    if (!ownMesh_ && sharedMesh_) ownMesh_ = sharedMesh_->clone();
    return ownMesh_ ? ownMesh_ : sharedMesh_;
}

void MeshRenderer::setSharedMaterials(std::vector<MaterialPtr> materials) {
    sharedMaterials_ = std::move(materials);
    instances_.clear();
    ownMaterials_ = false;
}

const std::vector<MaterialPtr>& MeshRenderer::materials() {
    // A flag decides this, not an empty list, since an own list may itself be empty. Null entries
    // become default materials, so positions still match the shared list.
    if (!ownMaterials_) {
        instances_.clear();
        instances_.reserve(sharedMaterials_.size());
        for (const auto& m : sharedMaterials_) instances_.push_back(m ? m->clone() : std::make_shared<Material>());
        ownMaterials_ = true;
    }
    return instances_;
}

MaterialPtr MeshRenderer::material() {
    const auto& own = materials();
    return own.empty() ? nullptr : own.front();
}

void MeshRenderer::setMaterials(std::vector<MaterialPtr> materials) {
    // The shared list stays as it was; the flag stops materials() from cloning over these.
    instances_ = std::move(materials);
    ownMaterials_ = true;
}

const Material* MeshRenderer::drawnMaterial(std::size_t index) const {
    const auto& list = drawnMaterials();
    if (list.empty()) return nullptr;
    // With two materials, index 5 is clamped to 1. The entry itself may be null.
    return list[std::min(index, list.size() - 1)].get();
}

int MeshRenderer::layer() const { return entity().layer(); }

void MeshRenderer::refreshCache() const {
    const Transform& t = transform();
    const std::uint64_t version = t.version();
    const MeshPtr& m = drawnMesh();
    const std::uint64_t meshId = m ? m->id() : 0;
    const std::uint64_t meshVersion = m ? m->version() : 0;
    // The parent is compared as well as the version, so a change of parent alone also refreshes
    // the matrix.
    const bool placementChanged = version != cachedTransformVersion_ || t.parent() != cachedParent_;
    if (placementChanged) {
        localToWorld_ = t.localToWorld();
        cachedTransformVersion_ = version;
        cachedParent_ = t.parent();
    }
    // This comes after the matrix update because the bounds use it. Id and version are both
    // compared, as two meshes can have equal versions. Without a mesh the bounds shrink to a point
    // at the entity's position.
    if (placementChanged || meshId != cachedMeshId_ || meshVersion != cachedMeshVersion_) {
        worldBounds_ = m ? m->bounds().transformed(localToWorld_) : Bounds{glm::vec3(localToWorld_[3]), glm::vec3(0.0f)};
        cachedMeshId_ = meshId;
        cachedMeshVersion_ = meshVersion;
    }
}

const glm::mat4& MeshRenderer::localToWorld() const {
    refreshCache();
    return localToWorld_;
}

const Bounds& MeshRenderer::worldBounds() const {
    refreshCache();
    return worldBounds_;
}

void MeshRenderer::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

void MeshRenderer::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

void MeshRenderer::describe(ComponentType<MeshRenderer>& type) {
    // Going through the setters drops own copies. "material" replaces the whole list with one
    // entry, so it and "materials" overwrite each other.
    type.property<MeshPtr>("mesh", [](MeshRenderer& r, const MeshPtr& m) { r.setSharedMesh(m); })
        .property<std::vector<MaterialPtr>>("materials",
                                            [](MeshRenderer& r, const std::vector<MaterialPtr>& m) { r.setSharedMaterials(m); })
        .property<MaterialPtr>("material", [](MeshRenderer& r, const MaterialPtr& m) { r.setSharedMaterial(m); })
        .enabledProperty();
}

}  // namespace engine
