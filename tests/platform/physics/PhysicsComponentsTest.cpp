// Physics components as scene files set them, and scenes that come and go.

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace {

// Puts scene, template and mesh files on disk, starts engines on them, and checks the physics
// components and trigger notices that come out. In the file-based tests the directory is declared
// before the engine, so it outlives it. The component types are registered with the engine before
// a scene or template that names them is loaded, since loading looks the type names up. Fields can
// be read straight after loading, while anything the physics world works out needs a frame first.
// The last test uses no files and compares the worlds of two engines instead.
class TemplateDir {
public:
    // The process id keeps test processes running side by side apart. Within one process the path
    // is the same each time, so two of these objects must not be alive at once: the first to go
    // would delete the files of the other.
    TemplateDir() : root_(std::filesystem::temp_directory_path() / ("physics-test-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root_ / "templates");
    }
    ~TemplateDir() { std::filesystem::remove_all(root_); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next line runs. It does not create directories: the constructor makes only `templates`,
    // and a test must make `scenes` or `meshes` itself before writing there.
    void write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace

TEST(PhysicsComponents, SceneFilesSetEveryField) {
    TemplateDir dir;
    dir.write("templates/Crate.json", R"({
      "name": "Crate",
      "transform": {"position": [0, 3, 0]},
      "components": [
        {"type": "RigidBody", "fields": {"mass": 4, "drag": 0.5, "angularDrag": 0.25, "useGravity": false,
                                         "isKinematic": true, "centerOfMass": [0, -0.25, 0]}},
        {"type": "BoxCollider", "fields": {"size": [2, 1, 1], "center": [0, 0.5, 0], "isTrigger": false,
                                           "friction": 0.2, "bounciness": 0.3}}
      ],
      "children": [
        {"name": "Sensor", "components": [
          {"type": "SphereCollider", "fields": {"radius": 2, "center": [1, 0, 0], "isTrigger": true, "enabled": false}}]},
        {"name": "Hull", "components": [
          {"type": "MeshCollider", "fields": {"convex": true, "vertices": [[0,0,0],[1,0,0],[0,1,0],[0,0,1]], "indices": [0, 1, 2]}}]},
        {"name": "Ground", "components": [
          {"type": "HeightFieldCollider", "fields": {"columns": 2, "rows": 3, "spacing": [4, 5], "heights": [0, 1, 2, 3, 4, 5]}}]}
      ]})");
    engine::Engine engine({dir.root(), false});
    physics::registerPhysicsComponents(engine.registry());
    auto crate = engine.instantiate(engine::TemplateRef{"templates/Crate.json"});
    // Stops the test here on a failed load, because every line below dereferences the result.
    ASSERT_TRUE(crate) << crate.error();

    auto* rb = (*crate)->getComponent<physics::RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 4.0f);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(rb->angularDrag, 0.25f);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(rb->centerOfMass(), glm::vec3(0, -0.25f, 0));

    auto* box = (*crate)->getComponent<physics::BoxCollider>();
    EXPECT_EQ(box->size, glm::vec3(2, 1, 1));
    EXPECT_EQ(box->center, glm::vec3(0, 0.5f, 0));
    EXPECT_FALSE(box->isTrigger);
    // 0.2 and 0.3 have no exact float form, so this holds only if the loader rounds the text to
    // the same float as the literal.
    EXPECT_EQ(box->friction, 0.2f);
    EXPECT_EQ(box->bounciness, 0.3f);

    auto* sensor = (*crate)->transform().find("Sensor")->entity().getComponent<physics::SphereCollider>();
    EXPECT_EQ(sensor->radius, 2.0f);
    EXPECT_EQ(sensor->center, glm::vec3(1, 0, 0));
    EXPECT_TRUE(sensor->isTrigger);
    EXPECT_FALSE(sensor->enabled());

    auto* hull = (*crate)->transform().find("Hull")->entity().getComponent<physics::MeshCollider>();
    EXPECT_TRUE(hull->convex);
    EXPECT_EQ(hull->vertices.size(), 4u);
    EXPECT_EQ(hull->indices, (std::vector<int>{0, 1, 2}));

    auto* field = (*crate)->transform().find("Ground")->entity().getComponent<physics::HeightFieldCollider>();
    EXPECT_EQ(field->columns, 2);
    EXPECT_EQ(field->rows, 3);
    EXPECT_EQ(field->spacing, glm::vec2(4, 5));
    // Six heights for 2 columns times 3 rows.
    EXPECT_EQ(field->heights, (std::vector<float>{0, 1, 2, 3, 4, 5}));

    // Built at the first step: the kinematic crate hangs where it was placed.
    engine.frame(0.02);
    EXPECT_EQ(box->attachedRigidBody(), rb);
    // Exact equality is meant: with a kinematic body and gravity off, nothing may move the crate,
    // not even by rounding.
    EXPECT_EQ((*crate)->transform().position(), glm::vec3(0, 3, 0));
}

TEST(PhysicsComponents, UnloadingASceneEndsThePairsOfItsColliders) {
    TemplateDir dir;
    std::filesystem::create_directories(dir.root() / "scenes");
    dir.write("project.json", "{}");
    // The names listed here are the ones `loadScene` is given below.
    dir.write("build.json", R"({"scenes": [{"name": "Main", "path": "scenes/Main.json"},
                                           {"name": "SubZone", "path": "scenes/SubZone.json"}]})");
    // Neither entity has a transform, so both start at the same place, the sphere inside the 4 m
    // box. Without gravity the car stays there and the overlap lasts until a scene goes.
    dir.write("scenes/Main.json", R"({"entities": [{"name": "Car", "components": [
        {"type": "SphereCollider"}, {"type": "RigidBody", "fields": {"useGravity": false}}]}]})");
    dir.write("scenes/SubZone.json", R"({"entities": [{"name": "Zone", "components": [
        {"type": "BoxCollider", "fields": {"size": [4, 4, 4], "isTrigger": true}}]}]})");
    engine::Engine engine({dir.root(), true});
    physics::registerPhysicsComponents(engine.registry());
    std::vector<std::string> journal;
    // Probes are added from code, after the entity's scene is loaded, and they all write to one
    // journal, so the order of lines across entities is kept.
    auto probeOn = [&](const char* name) { engine.find(name)->addComponent<NoticeProbe>()->journal = &journal; };

    ASSERT_TRUE(engine.scenes().loadScene("Main"));
    engine.frame(0.02);
    probeOn("Car");
    ASSERT_TRUE(engine.scenes().loadScene("SubZone", engine::LoadMode::Additive));
    // Two frames give the notice time to arrive. The journal is then compared as a whole, so a
    // second enter during the lasting overlap would fail as well.
    engine.frame(0.02);
    engine.frame(0.02);
    ASSERT_EQ(journal, std::vector<std::string>{"Car: enter Zone"});

    // The car's side hears of the zone leaving while the zone's scene is taken down.
    ASSERT_TRUE(engine.scenes().unloadScene(1));
    // No frame has run since the unload, so the leave notice must be sent from within
    // `unloadScene` itself. Index 1 is SubZone, loaded after Main at 0.
    EXPECT_EQ(journal, (std::vector<std::string>{"Car: enter Zone", "Car: leave Zone"}));

    // And the other way round: the zone hears of the car's scene going.
    journal.clear();
    ASSERT_TRUE(engine.scenes().loadScene("SubZone", engine::LoadMode::Additive));
    engine.frame(0.02);
    probeOn("Zone");
    engine.frame(0.02);
    // The car still carries its probe, so both sides may have noted the new overlap. Clearing here
    // leaves only what the unload itself causes.
    journal.clear();
    ASSERT_TRUE(engine.scenes().unloadScene(0));
    // Only the zone's line is expected although the car has a probe too: the side being taken down
    // hears nothing.
    EXPECT_EQ(journal, std::vector<std::string>{"Zone: leave Car"});
}

TEST(PhysicsComponents, AMeshColliderOnAMeshFileCollidesWithItsTrianglesAtTheEntitysScale) {
    TemplateDir dir;
    std::filesystem::create_directories(dir.root() / "meshes");
    // A 10 m square around the origin, facing up; scaled by 2 across, it spans ±10 m.
    dir.write("meshes/Square.mesh.json", R"({"format": "drivesim-mesh-1",
        "positions": [-5,0,-5, 5,0,-5, 5,0,5, -5,0,5], "submeshes": [[0, 2, 1, 0, 3, 2]]})");
    // The scale stretches the square's half width from 5 to 10 in x and z. The height stays at 1,
    // as every vertex has y = 0.
    dir.write("templates/Floor.json", R"({"name": "Floor", "transform": {"position": [0, 1, 0], "scale": [2, 1, 2]},
        "components": [{"type": "MeshCollider", "fields": {"mesh": "meshes/Square.mesh.json"}}]})");
    dir.write("templates/Ball.json", R"({"name": "Ball", "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.5}}, {"type": "RigidBody", "fields": {"mass": 1}}]})");
    engine::Engine engine({dir.root(), false});
    physics::registerPhysicsComponents(engine.registry());
    physics::attach(engine);
    ASSERT_TRUE(engine.instantiate(engine::TemplateRef{"templates/Floor.json"}));
    // Two floors on one mesh share its collision tree.
    auto second = engine.instantiate(engine::TemplateRef{"templates/Floor.json"});
    ASSERT_TRUE(second);
    (*second)->transform().setPosition({0, 1, 100});
    // glm takes w first, so this is the identity rotation.
    const glm::quat none{1, 0, 0, 0};
    // 8 is past the unscaled half width of 5 but within the scaled 10, so this ball falls through
    // if the entity's scale is not applied.
    auto inside = engine.instantiate(engine::TemplateRef{"templates/Ball.json"}, {8, 3, 8}, none);
    // At x = 12 there is no floor below, which shows that the mesh ends where its scaled triangles
    // end.
    auto outside = engine.instantiate(engine::TemplateRef{"templates/Ball.json"}, {12, 3, 0}, none);
    // The second floor is centred on z = 100, so z = 92 is 8 m from its middle. The ball lands
    // only if the second floor collides at its own place.
    auto onSecond = engine.instantiate(engine::TemplateRef{"templates/Ball.json"}, {-8, 3, 92}, none);
    ASSERT_TRUE(inside && outside && onSecond);
    // 150 frames are 3 s. The 1.5 m drop onto a floor takes about 0.55 s, which leaves time to
    // settle, while the ball without a floor falls some 44 m.
    for (int i = 0; i < 150; ++i) engine.frame(0.02);
    // Floor height 1 plus the ball's radius 0.5.
    EXPECT_NEAR((*inside)->transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR((*onSecond)->transform().position().y, 1.5f, 0.05f);
    EXPECT_LT((*outside)->transform().position().y, -5.0f);
}

TEST(PhysicsComponents, AMeshColliderOnAMeshWithoutTrianglesIsRefusedWhenItsFileIsRead) {
    TemplateDir dir;
    std::filesystem::create_directories(dir.root() / "meshes");
    // Three positions and one submesh with an empty index list: there are vertices, but no
    // triangle.
    dir.write("meshes/Dots.mesh.json", R"({"format": "drivesim-mesh-1", "positions": [0,0,0, 1,0,0, 0,0,1], "submeshes": [[]]})");
    dir.write("templates/Floor.json", R"({"name": "Floor", "components": [
        {"type": "MeshCollider", "fields": {"mesh": "meshes/Dots.mesh.json"}}]})");
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::Log::get().addSink(capture);
    {
        // The inner block ends the engine before the sink is removed, so whatever it logs while
        // closing is still captured.
        engine::Engine engine({dir.root(), false});
        physics::registerPhysicsComponents(engine.registry());
        auto floor = engine.instantiate(engine::TemplateRef{"templates/Floor.json"});
        // No frame has run: the refusal has to come from `instantiate`, not from the first step.
        ASSERT_FALSE(floor);
        EXPECT_NE(floor.error().message.find("templates/Floor.json"), std::string::npos) << floor.error();
        EXPECT_NE(floor.error().message.find("the mesh \"Dots\" has no triangles to collide with"), std::string::npos) << floor.error();
    }
    engine::Log::get().removeSink(capture);
}

TEST_F(PhysicsTest, TwoEnginesAliveAtOnceHaveTheirOwnWorlds) {
    // The fixture's engine, made first, and a second one alive beside it (the current one).
    engine::Engine other;
    staticBox("Here", {5, 0, 0}, {1, 1, 1});
    engine::Entity* there = other.createEntity("There");
    // One box lies on the x axis and the other on the z axis, so the direction of a ray tells
    // whose world answered it.
    there->transform().setLocalPosition({0, 0, 5});
    there->addComponent<physics::BoxCollider>();  // attaches the second engine's world
    physics::PhysicsWorld* otherWorld = physics::findWorld(other);
    ASSERT_NE(otherWorld, nullptr);
    ASSERT_NE(otherWorld, &world());
    EXPECT_EQ(&physics::attach(other), otherWorld) << "one world per engine";
    EXPECT_EQ(&otherWorld->engine(), &other);

    // The engines run different numbers of frames, 2 and 1, so a step that reached both worlds
    // would show in the counts.
    steps(2);
    other.frame(kStep);
    EXPECT_EQ(world().stats().colliders, 1);
    EXPECT_EQ(otherWorld->stats().colliders, 1);
    EXPECT_EQ(world().stats().steps, 2) << "each engine steps its own world only";
    EXPECT_EQ(otherWorld->stats().steps, 1);
    EXPECT_TRUE(world().raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1})) << "the other engine's box is not in this world";
    EXPECT_TRUE(otherWorld->raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(otherWorld->raycast({0, 0, 0}, {1, 0, 0}));

    // Shutting one down releases its world and leaves the other's alone.
    other.shutdown();
    // `otherWorld` points to a released world from here on and must not be used again.
    EXPECT_EQ(physics::findWorld(other), nullptr);
    EXPECT_EQ(physics::findWorld(engine()), &world());
    steps(1);
    EXPECT_EQ(world().stats().steps, 3);
}
