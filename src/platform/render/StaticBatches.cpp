#include "platform/render/StaticBatches.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderWorld.h"
#include "platform/engine/Transform.h"
#include "platform/render/WorldDrawList.h"

namespace render {

namespace {

/// A chunk under construction: shared vertices, one index list per material.
struct ChunkBuilder {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<engine::Color> colors;
    bool anyColors = false;
    std::vector<const engine::Material*> materials;
    std::vector<std::vector<std::uint32_t>> indices;
    std::vector<std::uint32_t> remap;  ///< source vertex → chunk vertex for the member being added

    std::vector<std::uint32_t>& listFor(const engine::Material* material) {
        for (std::size_t i = 0; i < materials.size(); ++i) {
            if (materials[i] == material) return indices[i];
        }
        materials.push_back(material);
        return indices.emplace_back();
    }
};

/// A member's vertices in world space.
struct WorldVertices {
    std::vector<glm::vec3> positions, normals;
    bool mirrored = false;
};

WorldVertices toWorld(const engine::Mesh& mesh, const glm::mat4& model) {
    WorldVertices out;
    out.positions.reserve(mesh.vertexCount());
    for (const glm::vec3& p : mesh.positions()) out.positions.push_back(glm::vec3(model * glm::vec4(p, 1.0f)));
    const glm::mat3 linear(model);
    out.mirrored = glm::determinant(linear) < 0.0f;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const std::vector<glm::vec3> computed =
        mesh.normals().size() == mesh.vertexCount() ? std::vector<glm::vec3>{} : engine::computeNormals(mesh.positions(), mesh.indices());
    const auto& normals = computed.empty() ? mesh.normals() : computed;
    out.normals.reserve(normals.size());
    for (const glm::vec3& n : normals) {
        const glm::vec3 w = normalMatrix * n;
        const float length = glm::length(w);
        out.normals.push_back(length > 1e-12f ? w / length : glm::vec3(0.0f, 1.0f, 0.0f));
    }
    return out;
}

}  // namespace

StaticBatches::CellKey StaticBatches::cellOf(int layer, const glm::vec3& point) const {
    return {layer, static_cast<std::int32_t>(std::floor(point.x / settings_.cellSize)),
            static_cast<std::int32_t>(std::floor(point.z / settings_.cellSize))};
}

bool StaticBatches::refresh(Record& record, const engine::MeshRenderer& renderer) {
    bool changed = false;
    const auto update = [&changed](auto& stored, const auto& now) {
        if (stored != now) {
            stored = now;
            changed = true;
        }
    };
    const engine::Transform& t = renderer.transform();
    update(record.transformVersion, t.version());
    update(record.parent, static_cast<const void*>(t.parent()));
    const engine::Mesh* mesh = renderer.drawnMesh().get();
    update(record.mesh, mesh);
    update(record.meshVersion, mesh ? mesh->version() : 0);
    update(record.layer, renderer.layer());
    const auto& materials = renderer.drawnMaterials();
    bool same = materials.size() == record.materials.size();
    for (std::size_t i = 0; same && i < materials.size(); ++i) same = materials[i].get() == record.materials[i];
    if (!same) {
        record.materials.clear();
        for (const auto& m : materials) record.materials.push_back(m.get());
        changed = true;
    }
    return changed;
}

bool StaticBatches::transparent(const engine::MeshRenderer& renderer) {
    for (const auto& m : renderer.drawnMaterials()) {
        if (m && m->transparent) return true;
    }
    return false;
}

bool StaticBatches::eligible(const engine::MeshRenderer& renderer) {
    if (transparent(renderer)) return false;
    const engine::Mesh* mesh = renderer.drawnMesh().get();
    return mesh && mesh->triangleCount() > 0 && mesh->validate();
}

void StaticBatches::update(const engine::RenderWorld* world) {
    ++frame_;
    stats_.rebuilds = 0;
    unbatched_.clear();
    if (!world) {
        records_.clear();
        groups_.clear();
        chunkList_.clear();
        stats_ = {};
        return;
    }
    const auto settle = static_cast<std::uint64_t>(std::max(settings_.settleFrames, 1));
    std::size_t joined = 0;  // triangles that joined this frame
    for (const engine::MeshRenderer* renderer : world->renderers()) {
        const engine::InstanceId id = renderer->instanceId();
        auto [it, inserted] = records_.try_emplace(id);
        Record& record = it->second;
        record.renderer = renderer;
        record.seenFrame = frame_;
        if (refresh(record, *renderer) || inserted) {
            if (record.batched) {
                leave(id, record);
                record.mover = true;
            }
            record.stableSince = frame_;
        } else if (record.batched && transparent(*renderer)) {
            // A batched material turned transparent.
            leave(id, record);
            record.mover = true;
        }
        if (!record.batched && !record.mover && frame_ - record.stableSince >= settle && (joined == 0 || joined < settings_.joinTrianglesPerFrame) &&
            eligible(*renderer)) {
            join(id, record);
            joined += renderer->drawnMesh()->triangleCount();
        }
        if (!record.batched) unbatched_.push_back(renderer);
    }
    // Renderers that left the world (disabled, destroyed, unloaded) leave their chunks.
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.seenFrame != frame_) {
            if (it->second.batched) leave(it->first, it->second);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    rebuildDirty();
}

void StaticBatches::join(engine::InstanceId id, Record& record) {
    const engine::Mesh& mesh = *record.renderer->drawnMesh();
    const glm::mat4& model = record.renderer->localToWorld();
    std::set<CellKey> cells;
    const auto& p = mesh.positions();
    const auto& indices = mesh.indices();
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const glm::vec3 centre = (p[indices[i]] + p[indices[i + 1]] + p[indices[i + 2]]) / 3.0f;
        cells.insert(cellOf(record.layer, glm::vec3(model * glm::vec4(centre, 1.0f))));
    }
    record.cells.assign(cells.begin(), cells.end());
    for (const CellKey& key : record.cells) {
        Group& group = groups_[key];
        group.members.push_back(id);
        group.dirty = true;
    }
    record.batched = true;
    ++stats_.batchedRenderers;
}

void StaticBatches::leave(engine::InstanceId id, Record& record) {
    for (const CellKey& key : record.cells) {
        auto it = groups_.find(key);
        if (it == groups_.end()) continue;
        std::erase(it->second.members, id);
        it->second.dirty = true;
    }
    record.cells.clear();
    record.batched = false;
    --stats_.batchedRenderers;
}

void StaticBatches::rebuildDirty() {
    std::map<CellKey, ChunkBuilder> builders;
    std::set<engine::InstanceId> members;
    bool erased = false;
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (!it->second.dirty) {
            ++it;
            continue;
        }
        if (it->second.members.empty()) {
            it = groups_.erase(it);
            erased = true;
            continue;
        }
        builders[it->first];
        members.insert(it->second.members.begin(), it->second.members.end());
        ++it;
    }
    const bool listChanged = erased || !builders.empty();

    // One pass over each member's triangles, each going to its cell's chunk.
    for (const engine::InstanceId id : members) {
        const Record& record = records_.at(id);
        const engine::MeshRenderer& renderer = *record.renderer;
        const engine::Mesh& mesh = *renderer.drawnMesh();
        const WorldVertices world = toWorld(mesh, renderer.localToWorld());
        const bool hasUvs = mesh.uvs().size() == mesh.vertexCount();
        const bool hasColors = mesh.colors().size() == mesh.vertexCount();
        // Only the chunks this member has triangles in need a vertex map for it.
        for (const CellKey& cell : record.cells) {
            if (auto found = builders.find(cell); found != builders.end()) found->second.remap.assign(mesh.vertexCount(), ~0u);
        }
        CellKey lastKey{-1, 0, 0};
        ChunkBuilder* last = nullptr;
        const auto& indices = mesh.indices();
        const auto& submeshes = mesh.submeshes();
        for (std::uint32_t s = 0; s < submeshes.size(); ++s) {
            const engine::Material* material = renderer.drawnMaterial(s);
            if (!material) material = &defaultMaterial();
            const std::uint32_t end = submeshes[s].indexStart + submeshes[s].indexCount;
            for (std::uint32_t i = submeshes[s].indexStart; i + 2 < end && i + 2 < indices.size(); i += 3) {
                const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
                const glm::vec3 centre = (world.positions[a] + world.positions[b] + world.positions[c]) / 3.0f;
                const CellKey cell = cellOf(record.layer, centre);
                if (!last || cell != lastKey) {
                    auto found = builders.find(cell);
                    last = found == builders.end() ? nullptr : &found->second;
                    lastKey = cell;
                }
                if (!last) continue;  // a cell that is up to date
                ChunkBuilder& builder = *last;
                auto& list = builder.listFor(material);
                const auto vertex = [&](std::uint32_t v) {
                    std::uint32_t& mapped = builder.remap[v];
                    if (mapped == ~0u) {
                        mapped = static_cast<std::uint32_t>(builder.positions.size());
                        builder.positions.push_back(world.positions[v]);
                        builder.normals.push_back(world.normals[v]);
                        builder.uvs.push_back(hasUvs ? mesh.uvs()[v] : glm::vec2(0.0f));
                        if (hasColors && !builder.anyColors) {
                            builder.colors.assign(builder.positions.size() - 1, engine::Color::white());
                            builder.anyColors = true;
                        }
                        if (builder.anyColors) builder.colors.push_back(hasColors ? mesh.colors()[v] : engine::Color::white());
                    }
                    return mapped;
                };
                // A mirrored placement turns the winding around; swapping two corners keeps fronts outside.
                const std::uint32_t first = vertex(a), second = vertex(world.mirrored ? c : b), third = vertex(world.mirrored ? b : c);
                list.insert(list.end(), {first, second, third});
            }
        }
    }

    for (auto& [key, builder] : builders) {
        Group& group = groups_.at(key);
        group.dirty = false;
        ++stats_.rebuilds;
        auto mesh = std::make_shared<engine::Mesh>("Static chunk " + std::to_string(key.x) + "," + std::to_string(key.z) + " layer " +
                                                   std::to_string(key.layer));
        std::vector<std::uint32_t> indices;
        std::vector<engine::SubMesh> submeshes;
        for (const auto& list : builder.indices) {
            submeshes.push_back({static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(list.size())});
            indices.insert(indices.end(), list.begin(), list.end());
        }
        mesh->setPositions(std::move(builder.positions));
        mesh->setNormals(std::move(builder.normals));
        mesh->setUvs(std::move(builder.uvs));
        if (builder.anyColors) mesh->setColors(std::move(builder.colors));
        mesh->setIndices(std::move(indices), std::move(submeshes));
        group.chunk = {std::move(mesh), std::move(builder.materials), key.layer, key.x, key.z};
    }

    if (listChanged) {
        chunkList_.clear();
        for (const auto& [key, group] : groups_) {
            if (group.chunk.mesh && group.chunk.mesh->triangleCount() > 0) chunkList_.push_back(&group.chunk);
        }
        stats_.chunks = static_cast<std::uint32_t>(chunkList_.size());
    }
}

}  // namespace render
