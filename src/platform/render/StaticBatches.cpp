/*
 * Merges renderers that stay put into one mesh per cell and layer, and keeps those meshes current.
 * Each update compares every renderer with its record, then moves it in or out of cell groups.
 * Foreground joins and all departures mark groups dirty for rebuildDirty, while background joins
 * go through startBatch, a worker thread and, in a later update, finishBatch. Both paths fill a
 * Job on the calling thread and run the same build, which reads nothing but that Job. The order
 * inside update matters: departures first, then dirty rebuilds, then taking a finished batch, then
 * starting the next.
 */
#include "platform/render/StaticBatches.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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
    // Stays empty until the first coloured vertex arrives; from then on it has one entry per
    // position.
    std::vector<engine::Color> colors;
    bool anyColors = false;
    std::vector<const engine::Material*> materials;
    // Runs parallel to materials: indices[i] holds the triangles drawn with materials[i], so the
    // two may only grow together.
    std::vector<std::vector<std::uint32_t>> indices;

    // Finds the list by comparing material pointers, so submeshes and renderers that share a
    // material end up in one list. The returned reference lasts only until the next call, because
    // adding a list may reallocate the outer vector.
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

// Positions go through the full matrix, normals through the inverse transpose of its linear part,
// which keeps them perpendicular to the surface under uneven scale. Normals are computed here if
// their count does not match the positions, since build reads one per vertex.
template <typename Geometry>
WorldVertices toWorld(const Geometry& mesh, const glm::mat4& model) {
    WorldVertices out;
    out.positions.reserve(mesh.positions.size());
    for (const glm::vec3& p : mesh.positions) out.positions.push_back(glm::vec3(model * glm::vec4(p, 1.0f)));
    const glm::mat3 linear(model);
    // A negative determinant means the placement flips handedness: a scale of (-1, 1, 1) gives -1.
    // build then reverses the corner order of each triangle.
    out.mirrored = glm::determinant(linear) < 0.0f;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const std::vector<glm::vec3> computed =
        mesh.normals.size() == mesh.positions.size() ? std::vector<glm::vec3>{} : engine::computeNormals(mesh.positions, mesh.indices);
    const auto& normals = computed.empty() ? mesh.normals : computed;
    out.normals.reserve(normals.size());
    for (const glm::vec3& n : normals) {
        const glm::vec3 w = normalMatrix * n;
        const float length = glm::length(w);
        // A normal too short to normalise becomes straight up instead of being divided by a length
        // near zero.
        out.normals.push_back(length > 1e-12f ? w / length : glm::vec3(0.0f, 1.0f, 0.0f));
    }
    return out;
}

}  // namespace

/// The worker: one thread that builds the batches handed to it, one at a time.
struct StaticBatches::Worker {
    // Guards queue, stopping and the done flag of submitted jobs. The rest of a job belongs to the
    // worker from submit until done is set, apart from valid, which the worker does not touch.
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<std::shared_ptr<Job>> queue;
    bool stopping = false;
    float cellSize = 128.0f;
    std::thread thread;

    explicit Worker(float cells) : cellSize(cells) {
        // Started in the body, after every member is initialised, because run uses the mutex and
        // the condition variables at once.
        thread = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            // The flag is set under the lock so that the worker cannot test its wait condition,
            // miss the change and then sleep through the notification, which would leave join
            // blocked.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    void submit(std::shared_ptr<Job> job) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(job));
        }
        wake.notify_one();
    }
    bool done(const Job& job) {
        // Taking the lock also makes the worker's results visible: once this returns true, the
        // caller may read built, members and cellsOf.
        std::lock_guard lock(mutex);
        return job.done;
    }
    void wait(const Job& job) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&job] { return job.done; });
    }
    // Leaves only when stopping is set and the queue is empty, so destruction waits for jobs
    // already submitted to be built.
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, nothing left in hand
            std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            // The build runs unlocked; otherwise done, called from the frame loop, would block for
            // the whole build. The local shared pointer keeps the job alive even if its owner lets
            // go of it meanwhile.
            lock.unlock();
            StaticBatches::build(*job, cellSize);
            lock.lock();
            job->done = true;
            finished.notify_all();
        }
    }
};

StaticBatches::StaticBatches() = default;
StaticBatches::StaticBatches(Settings settings) : settings_(settings) {}
// Defined here because destroying the unique_ptr needs the complete Worker type. worker_ is the
// last member, so it is destroyed first and its thread is joined before the other members go.
StaticBatches::~StaticBatches() = default;

// Rounds down rather than towards zero, so cells on both sides of the origin are equally wide.
// With 128 m cells, x = 300 gives 2 and x = -10 gives -1; a plain cast would put -10 in cell 0
// together with x = 10.
StaticBatches::CellKey StaticBatches::cellOf(float cellSize, int layer, const glm::vec3& point) {
    return {layer, static_cast<std::int32_t>(std::floor(point.x / cellSize)), static_cast<std::int32_t>(std::floor(point.z / cellSize))};
}

StaticBatches::CellKey StaticBatches::cellOf(int layer, const glm::vec3& point) const {
    return cellOf(settings_.cellSize, layer, point);
}

// Every field is compared and stored without stopping at the first difference, so the record
// matches the renderer afterwards and one change is reported once. Materials are compared by
// pointer and order, so editing a material in place does not count as a change.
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

// The mesh must pass validate before its renderer joins, since join and build use its indices to
// address vertices without a range check of their own.
bool StaticBatches::eligible(const engine::MeshRenderer& renderer) {
    if (transparent(renderer)) return false;
    const engine::Mesh* mesh = renderer.drawnMesh().get();
    return mesh && mesh->triangleCount() > 0 && mesh->validate();
}

void StaticBatches::update(const engine::RenderWorld* world) {
    ++frame_;
    stats_.rebuilds = 0;
    unbatched_.clear();
    // Waits for the worker first, so no build is still running when the state is cleared. The
    // worker itself is kept for a later world.
    if (!world) {
        waitForBuild();
        job_.reset();
        jobSources_.clear();
        geometries_.clear();
        records_.clear();
        groups_.clear();
        chunkList_.clear();
        stats_ = {};
        return;
    }
    const auto settle = static_cast<std::uint64_t>(std::max(settings_.settleFrames, 1));
    std::size_t joined = 0;  // triangles that joined this frame
    std::vector<engine::InstanceId> settled;  // background: ready for the next batch
    for (const engine::MeshRenderer* renderer : world->renderers()) {
        const engine::InstanceId id = renderer->instanceId();
        auto [it, inserted] = records_.try_emplace(id);
        Record& record = it->second;
        record.renderer = renderer;
        record.seenFrame = frame_;
        // refresh has to come first in the condition: it fills a new record as well, which would
        // otherwise report a change on the next frame and restart the count.
        if (refresh(record, *renderer) || inserted) {
            if (record.batched) {
                leave(id, record);
                record.mover = true;
            }
            // A renderer that changes while still joining is not marked as a mover; it only starts
            // settling again, and the batch that holds its old state is given up.
            if (record.joining) invalidate(id);
            record.stableSince = frame_;
        } else if ((record.batched || record.joining) && transparent(*renderer)) {
            // A batched material turned transparent.
            if (record.batched) leave(id, record);
            if (record.joining) invalidate(id);
            record.mover = true;
        }
        // With settleFrames at 8, a renderer first seen in frame 10 has stableSince 10 and
        // qualifies in frame 18 if nothing changes.
        if (!record.batched && !record.joining && !record.mover && frame_ - record.stableSince >= settle) {
            if (settings_.background) {
                // One batch is in hand at a time. Renderers that settle while it is being built
                // are not remembered here; they qualify again in a later update.
                if (!job_ && eligible(*renderer)) settled.push_back(id);
            } else if ((joined == 0 || joined < settings_.joinTrianglesPerFrame) && eligible(*renderer)) {
                join(id, record);
                joined += renderer->drawnMesh()->triangleCount();
            }
        }
        if (!record.batched) unbatched_.push_back(renderer);
    }
    // Renderers that left the world (disabled, destroyed, unloaded) leave their chunks.
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.seenFrame != frame_) {
            // The renderer may already be destroyed, so leave and invalidate work from the id and
            // the record alone. The record is erased only after that, since rebuildDirty looks up
            // every remaining group member in records_.
            if (it->second.batched) leave(it->first, it->second);
            if (it->second.joining) invalidate(it->first);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    rebuildDirty();
    // A finished batch, once this frame's changes have been seen (one of them drops it): its
    // renderers are drawn from their chunks from this frame on.
    if (job_ && worker_ && worker_->done(*job_)) {
        // Copied because finishBatch releases the job. The joiners were still listed as unbatched
        // in the loop above and must come off that list now, or they would be drawn twice this
        // frame.
        const std::vector<engine::InstanceId> joiners = job_->joiners;
        if (finishBatch()) {
            const std::set<engine::InstanceId> published(joiners.begin(), joiners.end());
            std::erase_if(unbatched_, [&published](const engine::MeshRenderer* r) { return published.contains(r->instanceId()); });
        }
    }
    // settled is filled only while no job is in hand, so this never replaces a running batch.
    // Coming after the removals and rebuilds, it copies up-to-date group members.
    if (!settled.empty()) startBatch(settled);
}

void StaticBatches::waitForBuild() {
    if (job_ && worker_) worker_->wait(*job_);
}

void StaticBatches::invalidate(engine::InstanceId id) {
    // Only flags the job, as the worker may still be building it. finishBatch discards it once it
    // is done.
    if (job_ && jobSources_.contains(id)) job_->valid = false;
}

// Shares one copy among all sources that use the mesh. A cache hit needs the same address, the
// same shared ownership, a living owner and the same version; neither owner ordering before the
// other is how two weak pointers are tested for the same object.
std::shared_ptr<const StaticBatches::Geometry> StaticBatches::geometryOf(const engine::Mesh& mesh) {
    std::weak_ptr<const engine::Mesh> owner = mesh.weak_from_this();
    auto it = geometries_.find(&mesh);
    // The same object, alive and unchanged (a freed mesh's address may be taken by a new one).
    if (it != geometries_.end() && !it->second.owner.owner_before(owner) && !owner.owner_before(it->second.owner) &&
        !it->second.owner.expired() && it->second.version == mesh.version()) {
        return it->second.geometry;
    }
    auto geometry = std::make_shared<Geometry>();
    const std::size_t n = mesh.vertexCount();
    geometry->positions = mesh.positions();
    // An attribute whose count does not match the vertices is left empty, and build then falls
    // back to computed normals, zero uvs or white.
    if (mesh.normals().size() == n) geometry->normals = mesh.normals();
    if (mesh.uvs().size() == n) geometry->uvs = mesh.uvs();
    if (mesh.colors().size() == n) geometry->colors = mesh.colors();
    geometry->indices = mesh.indices();
    geometry->submeshes = mesh.submeshes();
    // A mesh not owned by a shared pointer is copied each time, since nothing could tell later
    // whether it is still alive.
    if (!owner.expired()) geometries_[&mesh] = {std::move(owner), mesh.version(), geometry};
    return geometry;
}

// Needs a living renderer with a mesh. This holds for group members because update has already
// removed those that left or changed. Materials are stored by submesh index, which is how build
// looks them up.
StaticBatches::Source StaticBatches::sourceOf(engine::InstanceId id, const Record& record) {
    const engine::MeshRenderer& renderer = *record.renderer;
    const engine::Mesh& mesh = *renderer.drawnMesh();
    Source source{id, geometryOf(mesh), renderer.localToWorld(), {}, record.layer};
    for (std::uint32_t s = 0; s < mesh.submeshes().size(); ++s) {
        const engine::Material* material = renderer.drawnMaterial(s);
        source.materials.push_back(material ? material : &defaultMaterial());
    }
    return source;
}

void StaticBatches::startBatch(const std::vector<engine::InstanceId>& joiners) {
    std::erase_if(geometries_, [](const auto& entry) { return entry.second.owner.expired(); });
    auto job = std::make_shared<Job>();
    std::set<CellKey> cells;
    std::set<engine::InstanceId> sources;
    // The cells a joiner may have triangles in, by its bounds (the build keeps those it has).
    for (const engine::InstanceId id : joiners) {
        Record& record = records_.at(id);
        const engine::Bounds bounds = record.renderer->worldBounds();
        const CellKey low = cellOf(record.layer, bounds.min()), high = cellOf(record.layer, bounds.max());
        for (std::int32_t x = low.x; x <= high.x; ++x) {
            // Takes the whole rectangle of cells under the bounds: with 128 m cells, x from 100 to
            // 300 and z from 0 to 50 gives cells 0, 1 and 2 along x and only 0 along z.
            for (std::int32_t z = low.z; z <= high.z; ++z) cells.insert({record.layer, x, z});
        }
        record.joining = true;
        sources.insert(id);
    }
    // The members those cells have already: their chunks are built again with them.
    for (const CellKey& key : cells) {
        if (auto it = groups_.find(key); it != groups_.end()) sources.insert(it->second.members.begin(), it->second.members.end());
    }
    job->cells.assign(cells.begin(), cells.end());
    job->joiners = joiners;
    // sources is a set, so a renderer that spans several cells is copied into the job once. All
    // engine objects are read here, on the calling thread, before the job is submitted.
    for (const engine::InstanceId id : sources) job->sources.push_back(sourceOf(id, records_.at(id)));
    jobSources_ = std::move(sources);
    job_ = job;
    // Created with the first batch, so no thread is started without background building.
    if (!worker_) worker_ = std::make_unique<Worker>(settings_.cellSize);
    worker_->submit(std::move(job));
}

void StaticBatches::dropBatch() {
    for (const engine::InstanceId id : job_->joiners) {
        // A joiner may have left the world since the batch began, so its record is looked up
        // rather than assumed. The others keep their stableSince and can go into the next batch
        // without settling again.
        if (auto it = records_.find(id); it != records_.end()) it->second.joining = false;
    }
    job_.reset();
    jobSources_.clear();
}

// Call only once the worker has marked the job done, as the results are moved out without a lock.
bool StaticBatches::finishBatch() {
    if (!job_->valid) {
        // Something it holds changed or left meanwhile: its renderers wait for the next batch.
        dropBatch();
        return false;
    }
    Job& job = *job_;
    // The cells the joiners have triangles in take their new chunks; the others the batch built
    // are as they were.
    std::set<CellKey> changed;
    for (const engine::InstanceId id : job.joiners) {
        // The lookup cannot fail for a valid job: a joiner's record is erased only after
        // invalidate has been called for it.
        Record& record = records_.at(id);
        record.joining = false;
        record.batched = true;
        ++stats_.batchedRenderers;
        const auto found = job.cellsOf.find(id);
        record.cells = found == job.cellsOf.end() ? std::vector<CellKey>{} : found->second;
        changed.insert(record.cells.begin(), record.cells.end());
    }
    for (const CellKey& key : changed) {
        Group& group = groups_[key];
        // The new list holds old members and joiners alike, because startBatch made every member
        // of these cells a source. None has left since, or the job would be invalid.
        group.members = std::move(job.members[key]);
        group.chunk = std::move(job.built[key]);
        group.dirty = false;
        ++stats_.rebuilds;
    }
    job_.reset();
    jobSources_.clear();
    if (!changed.empty()) {
        chunkList_.clear();
        for (const auto& [key, group] : groups_) {
            // The list points into groups_, whose map nodes stay where they are when others are
            // added, so it needs refilling only when chunks change or groups are erased.
            if (group.chunk.mesh && group.chunk.mesh->triangleCount() > 0) chunkList_.push_back(&group.chunk);
        }
        stats_.chunks = static_cast<std::uint32_t>(chunkList_.size());
    }
    return true;
}

// Only records membership and marks the cells dirty; rebuildDirty builds the chunks later in the
// same update. The set collapses repeats: triangle centres at x = 10, 60 and 200 along one row of
// 128 m cells give two cells, 0 and 1.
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

// Call only for a batched record, as the unsigned counter would wrap below zero. A batch in hand
// that holds this renderer is invalidated too, since its chunks would bring the triangles back.
void StaticBatches::leave(engine::InstanceId id, Record& record) {
    invalidate(id);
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

// Builds on the calling thread with a local job, independent of any batch on the worker. Members
// are sourced whole even if they reach into other cells; build skips triangles outside the dirty
// ones. With nothing dirty it does no work and leaves the chunk list alone.
void StaticBatches::rebuildDirty() {
    Job job;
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
        job.cells.push_back(it->first);
        members.insert(it->second.members.begin(), it->second.members.end());
        ++it;
    }
    for (const engine::InstanceId id : members) job.sources.push_back(sourceOf(id, records_.at(id)));
    build(job, settings_.cellSize);
    for (const CellKey& key : job.cells) {
        Group& group = groups_.at(key);
        group.dirty = false;
        group.chunk = std::move(job.built[key]);
        ++stats_.rebuilds;
    }
    // Erasing a group also requires a new list, because the old one may still point at its chunk.
    if (erased || !job.cells.empty()) {
        chunkList_.clear();
        for (const auto& [key, group] : groups_) {
            if (group.chunk.mesh && group.chunk.mesh->triangleCount() > 0) chunkList_.push_back(&group.chunk);
        }
        stats_.chunks = static_cast<std::uint32_t>(chunkList_.size());
    }
}

void StaticBatches::build(Job& job, float cellSize) {
    std::map<CellKey, ChunkBuilder> builders;
    // Creates an entry for every requested cell up front. The map does not change after that, so
    // the pointers kept in Triangle stay good, and a triangle whose cell has no entry is skipped.
    for (const CellKey& key : job.cells) builders[key];
    struct Triangle {
        ChunkBuilder* builder;
        const CellKey* cell;
        std::uint32_t first;  ///< its first index
        std::uint32_t submesh;
    };
    std::vector<Triangle> triangles;
    std::vector<std::uint32_t> remap, touched;  ///< source vertex → chunk vertex, for the chunk being filled
    for (const Source& source : job.sources) {
        const Geometry& mesh = *source.geometry;
        const WorldVertices world = toWorld(mesh, source.model);
        const std::size_t n = mesh.positions.size();
        const bool hasUvs = mesh.uvs.size() == n;
        const bool hasColors = mesh.colors.size() == n;
        // Each triangle to its cell's chunk (by its centre), then chunk by chunk.
        triangles.clear();
        // Neighbouring triangles often share a cell, so the last lookup is reused, including one
        // that found no builder.
        CellKey lastKey{-1, 0, 0};
        ChunkBuilder* last = nullptr;
        const CellKey* lastCell = nullptr;
        bool haveLast = false;
        const auto& indices = mesh.indices;
        for (std::uint32_t s = 0; s < mesh.submeshes.size(); ++s) {
            const std::uint32_t end = mesh.submeshes[s].indexStart + mesh.submeshes[s].indexCount;
            // Leaves out an incomplete triangle at the end: a submesh of 7 indices from 0 yields
            // the triangles at 0 and 3.
            for (std::uint32_t i = mesh.submeshes[s].indexStart; i + 2 < end && i + 2 < indices.size(); i += 3) {
                const glm::vec3 centre = (world.positions[indices[i]] + world.positions[indices[i + 1]] + world.positions[indices[i + 2]]) / 3.0f;
                const CellKey cell = cellOf(cellSize, source.layer, centre);
                if (!haveLast || cell != lastKey) {
                    auto found = builders.find(cell);
                    last = found == builders.end() ? nullptr : &found->second;
                    lastCell = found == builders.end() ? nullptr : &found->first;
                    lastKey = cell;
                    haveLast = true;
                }
                if (last) triangles.push_back({last, lastCell, i, s});  // else a cell that is up to date
            }
        }
        // Brings each chunk's triangles together in one run while keeping their order within it.
        // The order of the chunks follows builder addresses and carries no meaning.
        std::stable_sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) { return a.builder < b.builder; });
        remap.assign(n, ~0u);
        // Each pass handles one run, and the inner loop moves t past it. The source is therefore
        // listed once per cell, however many triangles it has there.
        for (std::size_t t = 0; t < triangles.size();) {
            ChunkBuilder& builder = *triangles[t].builder;
            job.members[*triangles[t].cell].push_back(source.id);
            job.cellsOf[source.id].push_back(*triangles[t].cell);
            for (; t < triangles.size() && triangles[t].builder == &builder; ++t) {
                const Triangle& tri = triangles[t];
                auto& list = builder.listFor(source.materials[tri.submesh]);
                const auto vertex = [&](std::uint32_t v) {
                    std::uint32_t& mapped = remap[v];
                    // A source vertex is copied into a chunk on first use and shared after that:
                    // in a chunk of 40 vertices it becomes number 40, and later triangles of this
                    // run reuse 40. Triangles in another cell get their own copy.
                    if (mapped == ~0u) {
                        mapped = static_cast<std::uint32_t>(builder.positions.size());
                        touched.push_back(v);
                        builder.positions.push_back(world.positions[v]);
                        builder.normals.push_back(world.normals[v]);
                        builder.uvs.push_back(hasUvs ? mesh.uvs[v] : glm::vec2(0.0f));
                        if (hasColors && !builder.anyColors) {
                            // The new position is already stored, hence the minus one. If 40
                            // uncoloured vertices came before, 40 whites are filled in and the
                            // next line adds the 41st colour.
                            builder.colors.assign(builder.positions.size() - 1, engine::Color::white());
                            builder.anyColors = true;
                        }
                        if (builder.anyColors) builder.colors.push_back(hasColors ? mesh.colors[v] : engine::Color::white());
                    }
                    return mapped;
                };
                const std::uint32_t a = indices[tri.first], b = indices[tri.first + 1], c = indices[tri.first + 2];
                // A mirrored placement turns the winding around; swapping two corners keeps fronts outside.
                const std::uint32_t first = vertex(a), second = vertex(world.mirrored ? c : b), third = vertex(world.mirrored ? b : c);
                list.insert(list.end(), {first, second, third});
            }
            // Resets only the entries this run used, so a large mesh spread over many cells does
            // not pay for its full vertex count in each one. Without the reset, the next chunk
            // would reuse vertex numbers from this one.
            for (const std::uint32_t v : touched) remap[v] = ~0u;
            touched.clear();
        }
    }

    for (auto& [key, builder] : builders) {
        // A cell without triangles gets no entry in built; rebuildDirty then stores a chunk
        // without a mesh, which the chunk list leaves out.
        if (builder.positions.empty()) continue;
        auto mesh = std::make_shared<engine::Mesh>("Static chunk " + std::to_string(key.x) + "," + std::to_string(key.z) + " layer " +
                                                   std::to_string(key.layer));
        std::vector<std::uint32_t> indices;
        std::vector<engine::SubMesh> submeshes;
        for (const auto& list : builder.indices) {
            // The lists are laid end to end in material order, so submesh i matches materials[i]:
            // lists of 6 and 9 indices become the ranges (0, 6) and (6, 9).
            submeshes.push_back({static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(list.size())});
            indices.insert(indices.end(), list.begin(), list.end());
        }
        mesh->setPositions(std::move(builder.positions));
        mesh->setNormals(std::move(builder.normals));
        mesh->setUvs(std::move(builder.uvs));
        if (builder.anyColors) mesh->setColors(std::move(builder.colors));
        mesh->setIndices(std::move(indices), std::move(submeshes));
        job.built[key] = {std::move(mesh), std::move(builder.materials), key.layer, key.x, key.z};
    }
}

}  // namespace render
