#pragma once
// Static batching: renderers that stay where they are are drawn from merged, world-space chunks
// of geometry instead of one by one.
//
// A renderer becomes static once it has kept its placement, mesh (and mesh version), materials
// and layer for `settleFrames` consecutive frames; nothing has to mark it. Its triangles then join
// the chunks of the square cells (`cellSize` metres along x and z, by each triangle's centre) and
// layer they fall in, one submesh per material, so a camera culls and draws a zone cell by cell.
// Settled renderers are drawn on their own until they have joined. A chunk is rebuilt from its
// members when one joins or leaves it:
// - joining: in the update itself, a few renderers a frame (`joinTrianglesPerFrame`); or, with
//   `background`, on a worker thread: every renderer that has settled joins in one batch whose
//   chunks are built from copies of their geometry while the frames go on, and all of the batch's
//   chunks replace the old ones in the same update (so no renderer is ever drawn twice, nor
//   missing). A batch is dropped, and built again, when one of its renderers changes or leaves
//   before it is done;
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
#include <set>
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
        /// Joining renderers' chunks are built on a worker thread (joinTrianglesPerFrame then has
        /// no use): a zone that arrives costs the frame loop only the copy of its geometry.
        bool background = false;
    };

    StaticBatches();
    explicit StaticBatches(Settings settings);
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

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
    /// With `background`: true while a batch is being built on the worker.
    bool building() const { return job_ != nullptr; }
    /// With `background`: blocks until the worker has finished the batch in hand (the next
    /// update then uses it, after looking for changes to its renderers). For tests and for a
    /// caller that must not wait frames.
    void waitForBuild();

private:
    struct CellKey {
        int layer;
        std::int32_t x, z;
        auto operator<=>(const CellKey&) const = default;
    };
    /// A member's geometry, copied: the worker never reads the engine's objects.
    struct Geometry {
        std::vector<glm::vec3> positions, normals;  ///< normals computed when the mesh has none
        std::vector<glm::vec2> uvs;
        std::vector<engine::Color> colors;
        std::vector<std::uint32_t> indices;
        std::vector<engine::SubMesh> submeshes;
    };
    /// One member as a chunk build needs it.
    struct Source {
        engine::InstanceId id = 0;
        std::shared_ptr<const Geometry> geometry;
        glm::mat4 model{1.0f};
        std::vector<const engine::Material*> materials;  ///< per submesh, never null
        int layer = 0;
    };
    /// A build: chunks of `cells` from the sources' triangles that fall in them.
    struct Job {
        std::vector<CellKey> cells;
        std::vector<Source> sources;
        std::vector<engine::InstanceId> joiners;  ///< of the sources, those that join with this build
        // Results, written by whoever builds it.
        std::map<CellKey, StaticChunk> built;
        std::map<CellKey, std::vector<engine::InstanceId>> members;  ///< per built cell, sources with triangles in it
        std::map<engine::InstanceId, std::vector<CellKey>> cellsOf;  ///< per source, its cells among `cells`
        bool done = false;  ///< under workerMutex_ for a background job
        bool valid = true;  ///< main thread only: false once a member changed or left
    };
    struct Worker;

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
        bool joining = false;  ///< in the background batch being built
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
    static CellKey cellOf(float cellSize, int layer, const glm::vec3& point);
    Source sourceOf(engine::InstanceId id, const Record& record);
    static void build(Job& job, float cellSize);
    /// A change to a renderer that the batch in hand holds: it is built again later.
    void invalidate(engine::InstanceId id);
    void startBatch(const std::vector<engine::InstanceId>& joiners);
    /// Takes the finished batch's chunks, or drops it when something it holds changed; true
    /// when its renderers joined.
    bool finishBatch();
    void dropBatch();

    Settings settings_;
    std::uint64_t frame_ = 0;
    std::unordered_map<engine::InstanceId, Record> records_;
    std::map<CellKey, Group> groups_;
    std::vector<const engine::MeshRenderer*> unbatched_;
    std::vector<const StaticChunk*> chunkList_;
    StaticBatchStats stats_;
    /// Copies of the batched meshes' geometry, by mesh, kept while the mesh lives unchanged: a
    /// mesh as large as the world's far ground is in every batch near it, and copied once.
    struct CachedGeometry {
        std::weak_ptr<const engine::Mesh> owner;
        std::uint64_t version = 0;
        std::shared_ptr<const Geometry> geometry;
    };
    std::shared_ptr<const Geometry> geometryOf(const engine::Mesh& mesh);
    std::unordered_map<const engine::Mesh*, CachedGeometry> geometries_;
    std::shared_ptr<Job> job_;                      ///< the background batch in hand
    std::set<engine::InstanceId> jobSources_;        ///< every renderer it holds
    std::unique_ptr<Worker> worker_;
};

}  // namespace render
