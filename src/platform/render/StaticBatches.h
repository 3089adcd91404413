#pragma once
// Static batching: renderers that stay where they are are drawn from merged, world-space chunks
// of geometry instead of one by one.
//
// A renderer becomes static once it has kept its placement, mesh (and mesh version), materials
// and layer for `settleFrames` consecutive frames; nothing has to mark it. Its triangles then join
// the chunks of the square cells (`cellSize` metres along x and z, by each triangle's centre) and
// layer they fall in, one submesh per material, so a camera culls and draws a zone cell by cell.
// Settled renderers join a few at a time (`joinTrianglesPerFrame`) and are drawn on their own
// until they have. A chunk is rebuilt from its members when one joins or leaves it:
// - a renderer that is disabled, destroyed or unloaded leaves its chunks in the first update
//   that no longer finds it among the world's renderers;
// - a renderer that changes (moves, takes another mesh or material, changes layer) leaves them
//   too and is drawn on its own from then on: a mover never settles again while it stays enabled.
// Renderers with a transparent material stay on their own (they are sorted far to near).
// Materials are read when the chunk is drawn, so a batched material may change its colours.
//
// No GL here: chunks are engine meshes that the GL half uploads like any other.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Object.h"

namespace engine {
class MeshRenderer;
class RenderWorld;
}  // namespace engine

namespace render {

struct StaticChunk {
    engine::MeshPtr mesh;                           ///< world-space geometry; submesh i is drawn with materials[i]
    std::vector<const engine::Material*> materials; ///< one per submesh, never null
    int layer = 0;                                  ///< the members' layer (0…31)
    std::int32_t cellX = 0, cellZ = 0;              ///< the cell: x in [cellX, cellX + 1) × cellSize metres, z likewise
};

struct StaticBatchStats {
    std::uint32_t batchedRenderers = 0;  ///< renderers drawn from chunks
    std::uint32_t chunks = 0;
    std::uint32_t rebuilds = 0;          ///< chunks rebuilt by the last update
};

class StaticBatches {
public:
    struct Settings {
        float cellSize = 128.0f;   ///< metres, > 0
        int settleFrames = 8;      ///< frames a renderer must stay unchanged before it is batched, ≥ 1
        /// Triangles of settled renderers that join chunks per frame (at least one renderer joins):
        /// a zone that has just loaded is batched over a few frames, not in one long one.
        std::size_t joinTrianglesPerFrame = 60000;
    };

    StaticBatches() = default;
    explicit StaticBatches(Settings settings) : settings_(settings) {}

    /// Follows `world`'s enabled renderers; call once per frame before drawing. A null world
    /// drops every chunk.
    void update(const engine::RenderWorld* world);

    /// The enabled renderers that are not batched (with or without a mesh), valid until the
    /// world's renderers change.
    const std::vector<const engine::MeshRenderer*>& unbatched() const { return unbatched_; }
    /// Every chunk with geometry, in no particular order.
    const std::vector<const StaticChunk*>& chunks() const { return chunkList_; }
    const StaticBatchStats& stats() const { return stats_; }
    const Settings& settings() const { return settings_; }

private:
    struct CellKey {
        int layer;
        std::int32_t x, z;
        auto operator<=>(const CellKey&) const = default;
    };
    struct Record {
        const engine::MeshRenderer* renderer = nullptr;  ///< refreshed every frame it is seen
        std::uint64_t seenFrame = 0;
        std::uint64_t stableSince = 0;  ///< the frame since which nothing changed
        // What batching depends on, as last seen.
        std::uint64_t transformVersion = 0;
        const void* parent = nullptr;
        const engine::Mesh* mesh = nullptr;
        std::uint64_t meshVersion = 0;
        std::vector<const engine::Material*> materials;
        int layer = 0;
        bool batched = false;
        bool mover = false;  ///< changed after it was batched: stays on its own
        std::vector<CellKey> cells;  ///< the chunks it is a member of while batched
    };
    struct Group {
        std::vector<engine::InstanceId> members;  ///< renderer object ids
        StaticChunk chunk;
        bool dirty = false;
    };

    /// True when the renderer's state differs from the record's (and stores the new state).
    static bool refresh(Record& record, const engine::MeshRenderer& renderer);
    static bool transparent(const engine::MeshRenderer& renderer);
    static bool eligible(const engine::MeshRenderer& renderer);
    void join(engine::InstanceId id, Record& record);
    void leave(engine::InstanceId id, Record& record);
    void rebuildDirty();
    CellKey cellOf(int layer, const glm::vec3& point) const;

    Settings settings_;
    std::uint64_t frame_ = 0;
    std::unordered_map<engine::InstanceId, Record> records_;
    std::map<CellKey, Group> groups_;
    std::vector<const engine::MeshRenderer*> unbatched_;
    std::vector<const StaticChunk*> chunkList_;
    StaticBatchStats stats_;
};

}  // namespace render
