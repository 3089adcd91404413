// Static batching: which renderers are drawn from world-space chunks, and how the chunks follow
// renderers that leave, move or change; and how the draw list culls and orders chunks.

#include <functional>

#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Light.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Primitives.h"
#include "platform/engine/RenderWorld.h"
#include "platform/engine/Scene.h"
#include "platform/render/StaticBatches.h"
#include "platform/render/WorldDrawList.h"
#include "support/EngineFixture.h"

namespace {

// Updates a renderer must be seen at rest before it may join. With 3, it is still on its own after
// the third update and joins in the fourth, hence the kSettle + 1 in the tests.
constexpr int kSettle = 3;
// Edge of a chunk's square cell on the x and z axes; height plays no part in choosing the cell.
constexpr float kCell = 10.0f;

// The tests step batches_ by hand through update(), so the number of settling updates is exact.
// Running engine frames does not advance it; frames() is there for scene loads and end-of-frame
// destruction.
class StaticBatching : public EngineFixture {
protected:
    // Places a shared cube primitive with edges of 1 centred on the position. It has 12 triangles
    // and 36 indices, the unit behind the counts expected below.
    engine::MeshRenderer* add(const std::string& name, glm::vec3 position, engine::MaterialPtr material) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(position);
        auto* r = e->addComponent<engine::MeshRenderer>();
        r->setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Cube));
        r->setSharedMaterial(std::move(material));
        return r;
    }
    // Makes a new object at each call, even for a name used before. Chunks tell materials apart by
    // address, so renderers meant to share a submesh must be given the same pointer.
    engine::MaterialPtr material(const std::string& name) { return std::make_shared<engine::Material>(engine::Color::white(), name); }
    engine::RenderWorld* world() { return engine::RenderWorld::of(engine()); }
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) batches_.update(world());
    }
    /// The chunk of the cell holding `point`, or null.
    const render::StaticChunk* chunkAt(glm::vec3 point) const {
        for (const auto* c : batches_.chunks()) {
            // Floor, not a plain cast: x = -5 is -0.5 cells and belongs to cell -1, while
            // truncation would put it in cell 0 with x = 5.
            if (c->cellX == static_cast<int>(std::floor(point.x / kCell)) && c->cellZ == static_cast<int>(std::floor(point.z / kCell))) return c;
        }
        return nullptr;
    }
    bool unbatched(const engine::MeshRenderer* r) const {
        const auto& list = batches_.unbatched();
        return std::find(list.begin(), list.end(), r) != list.end();
    }

    // Only the cell size and the settling count are set here; the other settings keep their
    // defaults, so joining is not put in the background as it is in BackgroundBatching.
    render::StaticBatches batches_{{kCell, kSettle}};
};

}  // namespace

// A, B and C share cell (0, 0) although C sits higher, and Far is alone in cell (2, 0), which
// makes two chunks out of four renderers.
TEST_F(StaticBatching, StillRenderersJoinTheChunkOfTheirCellOnceSettled) {
    const auto brick = material("brick"), stone = material("stone");
    auto* a = add("A", {2, 0, 2}, brick);
    auto* b = add("B", {6, 0, 3}, brick);
    auto* c = add("C", {4, 1, 5}, stone);
    auto* far = add("Far", {25, 0, 2}, brick);

    update(kSettle);
    EXPECT_TRUE(batches_.chunks().empty()) << "not settled yet";
    EXPECT_EQ(batches_.unbatched().size(), 4u);

    update();
    EXPECT_TRUE(batches_.unbatched().empty());
    EXPECT_EQ(batches_.stats().batchedRenderers, 4u);
    ASSERT_EQ(batches_.chunks().size(), 2u);
    const render::StaticChunk* near = chunkAt({0, 0, 0});
    ASSERT_NE(near, nullptr);
    // One submesh per material, the geometry in world space.
    ASSERT_EQ(near->materials.size(), 2u);
    ASSERT_EQ(near->mesh->submeshes().size(), 2u);
    const auto& subs = near->mesh->submeshes();
    // The order of materials within a chunk is left open, so brick is looked up first. With
    // exactly two entries, asserted above, 1 - brickSub is the other one.
    const std::size_t brickSub = near->materials[0] == brick.get() ? 0 : 1;
    EXPECT_EQ(near->materials[1 - brickSub], stone.get());
    // The two brick cubes are merged into one submesh of 72 indices, while the stone cube has its
    // own 36.
    EXPECT_EQ(subs[brickSub].indexCount, 2u * 36u);
    EXPECT_EQ(subs[1 - brickSub].indexCount, 36u);
    // A gives the lower corner, 2 - 0.5 on x and z. B gives the right edge at 6.5, and C the top
    // at 1.5 and the far edge at 5.5.
    EXPECT_EQ(near->mesh->bounds(), engine::Bounds::fromMinMax({1.5f, -0.5f, 1.5f}, {6.5f, 1.5f, 5.5f}));
    const render::StaticChunk* other = chunkAt({25, 0, 0});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->mesh->bounds(), far->worldBounds());
    EXPECT_EQ(a->worldBounds().center, glm::vec3(2, 0, 2));  // the renderers themselves are untouched
    (void)b;
    (void)c;
}

TEST_F(StaticBatching, ChunkTrianglesKeepTheirFrontsOutsideUnderMirroredPlacements) {
    auto* r = add("Mirrored", {3, 0, 3}, material("m"));
    // The scale has determinant -2, so it mirrors the cube and reverses its winding. Copying the
    // indices unchanged into world space would turn the faces inwards.
    r->transform().setLocalScale({-1, 2, 1});
    update(kSettle + 1);
    ASSERT_EQ(batches_.chunks().size(), 1u);
    const engine::Mesh& mesh = *batches_.chunks()[0]->mesh;
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    const auto& idx = mesh.indices();
    ASSERT_EQ(idx.size(), 36u);
    for (std::size_t i = 0; i < idx.size(); i += 3) {
        const glm::vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
        // Wound clockwise seen from the front: the face normal agrees with the vertex normals,
        // which point away from the box's centre.
        EXPECT_GT(glm::dot(face, n[idx[i]]), 0.0f) << "triangle " << i / 3;
        // Ties the normals to the real outside. Without it, faces and normals that were both
        // inverted would still agree with each other and pass.
        EXPECT_GT(glm::dot(n[idx[i]], p[idx[i]] - glm::vec3(3, 0, 3)), 0.0f) << "triangle " << i / 3;
    }
}

// Two cubes share a chunk and one of them changes. A single update must take it out and leave the
// other's geometry alone in the chunk, whether the changed one is gone or goes on being drawn
// singly.
TEST_F(StaticBatching, ARendererThatLeavesOrChangesLeavesItsChunk) {
    struct Case {
        const char* what;
        std::function<void(engine::MeshRenderer&)> change;
        // When false, the renderer may already be destroyed, so the test does not touch it after
        // the change.
        bool stillDrawn;  ///< on its own, as an unbatched renderer
    };
    const Case cases[] = {
        {"disabled", [](engine::MeshRenderer& r) { r.setEnabled(false); }, false},
        {"its entity deactivated", [](engine::MeshRenderer& r) { r.entity().setActive(false); }, false},
        {"destroyed now", [this](engine::MeshRenderer& r) { engine().destroyNow(&r); }, false},
        {"its entity destroyed at the end of the frame", [this](engine::MeshRenderer& r) { engine().destroy(&r.entity()); frames(1); }, false},
        {"its scene unloaded", [this](engine::MeshRenderer&) { ASSERT_TRUE(engine().scenes().unloadScene(1)); frames(1); }, false},
        {"moved", [](engine::MeshRenderer& r) { r.transform().setPosition({3, 0.5f, 3}); }, true},
        {"given another material", [this](engine::MeshRenderer& r) { r.setSharedMaterial(material("paint")); }, true},
        {"given its own material copies", [](engine::MeshRenderer& r) { r.materials(); }, true},
        {"its material turned transparent", [](engine::MeshRenderer& r) { r.sharedMaterial()->transparent = true; }, true},
        {"given another mesh", [](engine::MeshRenderer& r) { r.setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Sphere)); }, true},
        {"put on another layer", [](engine::MeshRenderer& r) { r.entity().setLayer(3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading in Single mode clears away the entities of the case before. batches_ lives on
        // across the cases, so it also has to let go of what that case left in it.
        engine().scenes().loadScene("Alpha", engine::LoadMode::Single);
        frames(1);
        // Cell (0, 0) holds both (7, 0, 7) and (2, 0, 2), so they form one chunk of 24 triangles.
        auto* stays = add("Stays", {7, 0, 7}, material("stone"));
        auto* leaves = add("Leaves", {2, 0, 2}, material("brick"));
        update(kSettle + 1);
        ASSERT_EQ(batches_.chunks().size(), 1u);
        ASSERT_EQ(batches_.chunks()[0]->mesh->triangleCount(), 24u);

        c.change(*leaves);
        update();
        // Unloading the scene takes Stays with it, so no chunk is left and that pointer must not
        // be used, hence the check for an empty list below. The comparison goes through
        // std::string because two const char pointers would compare addresses.
        ASSERT_EQ(batches_.chunks().size(), c.what == std::string("its scene unloaded") ? 0u : 1u);
        if (!batches_.chunks().empty()) {
            const render::StaticChunk& chunk = *batches_.chunks()[0];
            EXPECT_EQ(chunk.mesh->triangleCount(), 12u);
            EXPECT_EQ(chunk.mesh->bounds(), stays->worldBounds());
        }
        // The count is that of the last update alone: one chunk built again for the cube that
        // stays, or none when the whole chunk is dropped.
        EXPECT_EQ(batches_.stats().rebuilds, c.what == std::string("its scene unloaded") ? 0u : 1u);
        if (c.stillDrawn) {
            EXPECT_TRUE(unbatched(leaves));
            // A mover stays on its own, however long it keeps still afterwards.
            update(4 * kSettle);
            EXPECT_TRUE(unbatched(leaves));
            EXPECT_EQ(batches_.chunks()[0]->mesh->triangleCount(), 12u);
        }
    }
}

TEST_F(StaticBatching, AZoneThatHasJustLoadedJoinsAFewRenderersAFrame) {
    // A separate instance with a small join budget. The fixture's own batches_ takes no part in
    // this test.
    render::StaticBatches batches({.cellSize = kCell, .settleFrames = kSettle, .joinTrianglesPerFrame = 20});
    const auto m = material("m");
    // The cubes stand at x = 1, 3, 5, 7 and 9, all in cell 0, so they end in one chunk that is
    // extended frame by frame.
    for (int i = 0; i < 5; ++i) add("Cube" + std::to_string(i), {1.0f + 2.0f * static_cast<float>(i), 0, 2}, m);  // 12 triangles each
    for (int i = 0; i < kSettle; ++i) batches.update(world());
    std::vector<std::uint32_t> batched, waiting;
    for (int i = 0; i < 4; ++i) {
        batches.update(world());
        batched.push_back(batches.stats().batchedRenderers);
        waiting.push_back(static_cast<std::uint32_t>(batches.unbatched().size()));
    }
    // Two cubes (24 triangles: the one that passes 20 still joins) a frame; the others are drawn
    // on their own meanwhile.
    EXPECT_EQ(batched, (std::vector<std::uint32_t>{2, 4, 5, 5}));
    // Together with the batched counts, each frame adds up to five: a cube stays in the unbatched
    // list until it is in a chunk, and the fourth frame shows that nothing moves once all have
    // joined.
    EXPECT_EQ(waiting, (std::vector<std::uint32_t>{3, 1, 0, 0}));
    ASSERT_EQ(batches.chunks().size(), 1u);
    EXPECT_EQ(batches.chunks()[0]->mesh->triangleCount(), 60u);
}

// ----- joining in the background -----

namespace {

// Checks the rule that matters while chunks are built in the background: whatever the state of the
// build, the chunks and the single renderers together draw the world's triangles exactly once.
// Comparing drawn() with inWorld() shows a gap as too few and a double as too many.
class BackgroundBatching : public StaticBatching {
protected:
    /// Triangles drawn: from the chunks plus the renderers drawn on their own.
    std::uint64_t drawn() const {
        std::uint64_t sum = 0;
        for (const auto* chunk : batches_.chunks()) sum += chunk->mesh->triangleCount();
        // A renderer may have no mesh to draw, in which case it counts as zero here and in
        // inWorld().
        for (const auto* r : batches_.unbatched()) sum += r->drawnMesh() ? r->drawnMesh()->triangleCount() : 0;
        return sum;
    }
    /// Triangles the world's enabled renderers have.
    std::uint64_t inWorld() {
        std::uint64_t sum = 0;
        for (const auto* r : world()->renderers()) sum += r->drawnMesh() ? r->drawnMesh()->triangleCount() : 0;
        return sum;
    }
    /// Frames until nothing is left to join, checking each that every triangle is drawn once.
    void settle(const char* when) {
        // That is 20 rounds. Waiting at the end of a round lets the next update find the build
        // finished, so the result does not depend on thread timing. The comparison comes before
        // the wait and so also covers rounds with a build under way. A failing ASSERT returns from
        // this helper only, not from the calling test.
        for (int i = 0; i < 4 * kSettle + 8; ++i) {
            batches_.update(world());
            ASSERT_EQ(drawn(), inWorld()) << when << ", frame " << i;
            batches_.waitForBuild();
        }
        ASSERT_FALSE(batches_.building()) << when;
    }
    // Hides the base fixture's member of the same name. The inherited update(), chunkAt() and
    // unbatched() still work on the base's batches_, so tests of this class must call
    // batches_.update(world()) themselves.
    render::StaticBatches batches_{{.cellSize = kCell, .settleFrames = kSettle, .background = true}};
};

}  // namespace

TEST_F(BackgroundBatching, AZoneJoinsInOneBatchAndIsDrawnOnItsOwnUntilItsChunksAreReady) {
    const auto m = material("m");
    for (int i = 0; i < 6; ++i) add("Cube" + std::to_string(i), {2.0f + 7.0f * static_cast<float>(i), 0, 3}, m);  // cells 0…4
    auto* road = add("Road", {15, 0, 15}, m);  // across cells 0, 1 and 2
    road->transform().setLocalScale({25, 0.2f, 2});
    for (int i = 0; i < kSettle; ++i) batches_.update(world());
    // The three updates before only settle the renderers; this fourth one starts the build and
    // still draws them singly.
    batches_.update(world());
    ASSERT_TRUE(batches_.building());
    EXPECT_TRUE(batches_.chunks().empty());
    EXPECT_EQ(batches_.unbatched().size(), 7u) << "drawn on their own meanwhile";
    batches_.waitForBuild();
    // Waiting finishes the build but does not put it in place. Only this update swaps the new
    // chunks in and takes the renderers off the unbatched list.
    batches_.update(world());
    EXPECT_FALSE(batches_.building());
    EXPECT_TRUE(batches_.unbatched().empty());
    EXPECT_EQ(batches_.stats().batchedRenderers, 7u);
    // The road spans several cells, yet its 12 triangles are still counted once.
    EXPECT_EQ(drawn(), 7u * 12u);
    // The cubes at z = 3 and the road at z = 14 to 16 lie in different rows of cells, so the
    // road's chunks come on top of the cubes' four.
    EXPECT_GT(batches_.chunks().size(), 4u);
    EXPECT_GT(batches_.stats().rebuilds, 0u);

    // A newcomer in a cell that has a chunk: that chunk is built again with it, the others stay.
    std::vector<const engine::Mesh*> before;
    // The address of a mesh tells a chunk that was left alone from one that was built again.
    for (const auto* c : batches_.chunks()) before.push_back(c->mesh.get());
    add("Newcomer", {3, 0, 4}, m);
    settle("a newcomer");
    EXPECT_EQ(batches_.stats().batchedRenderers, 8u);
    std::size_t same = 0;
    for (const auto* c : batches_.chunks()) same += std::count(before.begin(), before.end(), c->mesh.get());
    EXPECT_EQ(same, batches_.chunks().size() - 1);
}

TEST_F(BackgroundBatching, ABatchThatOneOfItsRenderersChangedIsBuiltAgain) {
    struct Case {
        const char* what;
        std::function<void(engine::MeshRenderer& joiner, engine::MeshRenderer& neighbour)> change;
        // Renderers in chunks once things have settled, out of the two the case starts with.
        std::uint64_t batchedAtTheEnd;
    };
    // Moving ends differently for the two. The joiner is not in a chunk yet, so its move only
    // delays it and both end up batched. The neighbour moves out of a finished chunk and stays on
    // its own from then on, which leaves one.
    const Case cases[] = {
        {"the joiner moves", [](engine::MeshRenderer& r, engine::MeshRenderer&) { r.transform().setPosition({4, 0, 4}); }, 2},
        {"the joiner is disabled", [](engine::MeshRenderer& r, engine::MeshRenderer&) { r.setEnabled(false); }, 1},
        {"the joiner is destroyed", [this](engine::MeshRenderer& r, engine::MeshRenderer&) { engine().destroyNow(&r); }, 1},
        {"its batched neighbour moves", [](engine::MeshRenderer&, engine::MeshRenderer& n) { n.transform().setPosition({6, 1, 6}); }, 1},
        {"its batched neighbour is destroyed", [this](engine::MeshRenderer&, engine::MeshRenderer& n) { engine().destroyNow(&n); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine().scenes().loadScene("Alpha", engine::LoadMode::Single);
        frames(1);
        auto* neighbour = add("Neighbour", {7, 0, 7}, material("stone"));
        // The neighbour has to be in a chunk before the joiner appears, so that the joiner's build
        // also takes in an already batched renderer of the same cell.
        settle("the neighbour");
        ASSERT_EQ(batches_.stats().batchedRenderers, 1u);
        auto* joiner = add("Joiner", {2, 0, 2}, material("brick"));
        // Runs kSettle + 1 times; the last round starts the build that the change then interrupts.
        for (int i = 0; i <= kSettle; ++i) batches_.update(world());
        ASSERT_TRUE(batches_.building());
        c.change(*joiner, *neighbour);  // while its batch is being built
        settle("after the change");
        EXPECT_EQ(batches_.stats().batchedRenderers, c.batchedAtTheEnd);
        EXPECT_EQ(drawn(), inWorld());
        std::uint64_t inChunks = 0;
        for (const auto* chunk : batches_.chunks()) inChunks += chunk->mesh->triangleCount();
        // Counts chunk geometry alone: a stale copy of the changed renderer would show up here as
        // 12 triangles too many.
        EXPECT_EQ(inChunks, 12u * c.batchedAtTheEnd);
    }
}

// Unlike a move, switching a renderer off and on does not bar it from chunks. It counts as new:
// the settling starts from zero, and it joins on the fourth update after it is enabled.
TEST_F(StaticBatching, ARendererEnabledAgainSettlesAndJoinsAgain) {
    auto* r = add("Lamp", {2, 0, 2}, material("m"));
    update(kSettle + 1);
    r->setEnabled(false);
    update();
    EXPECT_TRUE(batches_.chunks().empty());
    r->setEnabled(true);
    update(kSettle);
    EXPECT_TRUE(unbatched(r));
    update();
    ASSERT_EQ(batches_.chunks().size(), 1u);
    EXPECT_FALSE(unbatched(r));
}

// The window waits far longer than it would need to settle and still stays out. The wall in the
// same cell then gets a chunk without drawing the window in.
TEST_F(StaticBatching, TransparentRenderersAndAMissingWorldAreNotBatched) {
    auto glass = material("glass");
    glass->transparent = true;
    auto* r = add("Window", {2, 0, 2}, glass);
    update(kSettle + 5);
    EXPECT_TRUE(batches_.chunks().empty());
    EXPECT_TRUE(unbatched(r));

    add("Wall", {4, 0, 4}, material("m"));
    update(kSettle + 1);
    ASSERT_EQ(batches_.chunks().size(), 1u);
    // Without a world both lists are emptied, so no pointer to a renderer is kept.
    batches_.update(nullptr);
    EXPECT_TRUE(batches_.chunks().empty());
    EXPECT_TRUE(batches_.unbatched().empty());
}

// ----- chunks in the draw list -----

namespace {

// Chunks are seen here through the draw list builder, which has its own batching. The inherited
// batches_ and update() have no effect on these tests.
class ChunkDrawing : public StaticBatching {
protected:
    void SetUp() override {
        StaticBatching::SetUp();
        engine::Entity* e = engine().createEntity("Eye");
        camera_ = e->addComponent<engine::Camera>();
        // Far enough to include the cubes at z = 405 and 455, so that fog and not the far plane
        // decides about them.
        camera_->farClip = 1000.0f;
        e->setTag("MainCamera");
    }
    // Returns the one list that is refilled by each build, so the statistics are those of the last
    // round and a reference kept from before shows the new contents.
    const render::FrameDrawList& build(int count = 1) {
        for (int i = 0; i < count; ++i) builder_.build(world(), {800, 600}, list_);
        return list_;
    }
    engine::Camera* camera_ = nullptr;
    render::DrawListBuilder builder_{render::StaticBatches::Settings{kCell, kSettle}};
    render::FrameDrawList list_;
};

}  // namespace

TEST_F(ChunkDrawing, ChunksAreCulledByViewLayerAndFogAndDrawnInWorldSpace) {
    engine::Entity* sky = engine().createEntity("Sky");
    auto* env = sky->addComponent<engine::RenderEnvironment>();
    env->fog = true;
    env->fogStart = 50.0f;
    env->fogEnd = 300.0f;
    const auto m = material("m");
    auto glow = material("glow");
    glow->setEmission(engine::Color{1, 0.5f, 0, 1});
    add("Ahead", {5, 0, 25}, m);
    add("Behind", {5, 0, -25}, m);
    add("HiddenLayer", {5, 0, 45}, m)->entity().setLayer(8);
    add("PastTheFog", {5, 0, 405}, m);
    add("GlowingPastTheFog", {5, 0, 455}, glow);
    // Clears bit 8 and leaves the other layers visible, which hides only the cube on layer 8.
    camera_->cullingMask = ~(1u << 8);

    const auto& list = build(kSettle + 1);
    EXPECT_EQ(list.stats.batches.batchedRenderers, 5u);
    EXPECT_EQ(list.stats.chunks, 5u);
    // One cube is behind the camera, one on the masked layer and one beyond the fog's end at 300.
    // The glowing cube is farther still but is kept, because its emission would show through the
    // fog.
    EXPECT_EQ(list.stats.chunksCulled, 3u);
    EXPECT_EQ(list.stats.renderers, 0u) << "batched renderers are not looked at one by one";
    const auto& items = list.cameras.at(0).items;
    ASSERT_EQ(items.size(), 2u);
    std::vector<float> z;
    for (const auto& item : items) {
        EXPECT_TRUE(item.worldSpace);
        // The vertices are already in world space, so any other matrix would place them a second
        // time.
        EXPECT_EQ(item.model, glm::mat4(1.0f));
        z.push_back(item.mesh->bounds().center.z);
    }
    // Sorted because this test does not fix the order of the two items.
    std::sort(z.begin(), z.end());
    EXPECT_EQ(z, (std::vector<float>{25, 455}));
}

// Brick is both nearest and farthest here. Sorting by material before distance would draw the two
// bricks together and fail.
TEST_F(ChunkDrawing, NearSurfacesAreDrawnBeforeFarOnesWhateverTheirMaterial) {
    const auto brick = material("brick"), paint = material("paint");
    // Bands by distance: < 16 m, 16–32, 32–64, ...; within a band, by material.
    add("BrickFar", {5, 0, 100}, brick);
    add("PaintNear", {5, 0, 8}, paint);
    add("BrickNear", {-5, 0, 9}, brick);
    add("PaintMid", {5, 0, 40}, paint);
    const auto& c = build().cameras.at(0);  // not settled: drawn one by one
    std::vector<std::string> order;
    // The order holds indices into the items, not the items themselves. The fourth column of the
    // model matrix is the translation, so its z names the cube.
    for (auto index : c.order) order.push_back(c.items[index].material->name + "@" + std::to_string(static_cast<int>(c.items[index].model[3].z)));
    ASSERT_EQ(order.size(), 4u);
    const std::vector<std::string> nearBand(order.begin(), order.begin() + 2);
    // Both near cubes are within 16 m, where material decides, and which material goes first is
    // left open.
    EXPECT_TRUE(nearBand == (std::vector<std::string>{"brick@9", "paint@8"}) || nearBand == (std::vector<std::string>{"paint@8", "brick@9"}));
    EXPECT_EQ(order[2], "paint@40");
    EXPECT_EQ(order[3], "brick@100");
}
