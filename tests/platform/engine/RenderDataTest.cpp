// Rendering data: meshes and their files, primitives and the mesh builder, materials, renderers
// with shared and own data, cameras, lights and the render world, and their scene-file fields.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Light.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshBuilder.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Primitives.h"
#include "platform/engine/RenderComponents.h"
#include "platform/engine/RenderWorld.h"
#include "support/EngineFixture.h"

using engine::Bounds;
using engine::Color;
using engine::Mesh;
using engine::MeshPtr;

namespace {

// The smallest mesh that passes validate(): three positions and one triangle, with no normals, uvs
// or colours. The validation cases damage it and count on exactly three vertices. Its edges (0, 1,
// 0) and (1, 0, 0) have the cross product (0, 0, -1), so it faces -z.
MeshPtr triangle() {
    auto mesh = std::make_shared<Mesh>("Triangle");
    mesh->setPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    mesh->setIndices({0, 1, 2});
    return mesh;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Every triangle's corners run clockwise seen from the side its vertex normals point to.
void expectWindingMatchesNormals(const Mesh& mesh) {
    // All callers assert validate() before they come here, so the index count is a multiple of
    // three and each index lies inside these lists.
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    // A failed ASSERT leaves only this helper, not the calling test, but that is enough to keep
    // the lookups in n below within range.
    ASSERT_EQ(n.size(), p.size()) << mesh.name;
    int wrong = 0, degenerate = 0;
    for (std::size_t i = 0; i < mesh.indices().size(); i += 3) {
        const auto a = mesh.indices()[i], b = mesh.indices()[i + 1], c = mesh.indices()[i + 2];
        // With this engine's axes, corners that run clockwise as the viewer sees them give a cross
        // product that points towards the viewer.
        const glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
        // The length is twice the triangle's area. At almost zero the direction means nothing, so
        // the triangle is counted apart and skipped; otherwise it would also be reported as
        // wrongly wound.
        if (glm::length(face) < 1e-9f) {
            ++degenerate;
            continue;
        }
        // The three normals are added up because on a curved surface each one leans away from the
        // flat face. Only the sign matters, and a face at a right angle to its normals counts as
        // wrong too.
        if (glm::dot(face, n[a] + n[b] + n[c]) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << mesh.name << ": triangles wound against their normals";
    EXPECT_EQ(degenerate, 0) << mesh.name << ": zero-area triangles";
}

}  // namespace

// ----- meshes -----

TEST(Mesh, ChangesBumpTheVersionAndPositionsSetTheBounds) {
    Mesh mesh;
    const auto v0 = mesh.version();
    // The two points mix their extremes: z is 2 in the first and -2 in the second. The bounds
    // therefore have to be taken per axis, giving (-1, 0, -2) to (3, 4, 2), rather than from the
    // first and last point.
    mesh.setPositions({{-1, 0, 2}, {3, 4, -2}});
    EXPECT_GT(mesh.version(), v0);
    EXPECT_EQ(mesh.bounds(), Bounds::fromMinMax({-1, 0, -2}, {3, 4, 2}));
    const auto v1 = mesh.version();
    // Both lists were empty already, yet each setter still raises the version by exactly one. A
    // reader of the version may see a change where the data is the same, but does not miss one.
    mesh.setIndices({});
    mesh.setColors({});
    EXPECT_EQ(mesh.version(), v1 + 2);
    mesh.clear();
    EXPECT_EQ(mesh.bounds(), Bounds{});
}

TEST(Mesh, CloneCopiesTheGeometryUnderANewId) {
    const auto original = triangle();
    const auto copy = original->clone();
    EXPECT_NE(copy->id(), original->id());
    EXPECT_EQ(copy->name, "Triangle (Instance)");
    EXPECT_EQ(copy->positions(), original->positions());
    EXPECT_EQ(copy->submeshes(), original->submeshes());
    // Moving the copy's vertices must leave the original where it was, which shows that the two
    // meshes share no storage.
    copy->setPositions({{5, 5, 5}, {5, 6, 5}, {6, 5, 5}});
    EXPECT_EQ(original->positions()[0], glm::vec3(0.0f));
}

// One way to spoil a good mesh. The damage is a plain function pointer, so the lambdas in the
// table cannot capture anything, and the name becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct BrokenMesh {
    const char* name;
    void (*damage)(Mesh&);
    const char* expected;
};

class MeshValidation : public ::testing::TestWithParam<BrokenMesh> {};

// The mesh is checked once before the damage, so a failure afterwards can only come from what the
// case changed.
TEST_P(MeshValidation, SaysWhatIsWrong) {
    auto mesh = triangle();
    ASSERT_TRUE(mesh->validate());
    GetParam().damage(*mesh);
    auto result = mesh->validate();
    ASSERT_FALSE(result);
    EXPECT_TRUE(contains(result.error().message, GetParam().expected)) << result.error();
}

// Each case breaks one rule. IndexPastEnd puts 3 at place 2 of the index list, while three
// vertices allow 0 to 2. SubmeshGap ends its first range at 3 and starts the next at 6.
// SubmeshShort has consistent ranges that stop after 3 of the 6 indices.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshValidation,
    ::testing::Values(
        BrokenMesh{"NormalCount", [](Mesh& m) { m.setNormals({{0, 1, 0}}); }, "has 1 normals for 3 positions"},
        BrokenMesh{"UvCount", [](Mesh& m) { m.setUvs({{0, 0}, {1, 1}}); }, "has 2 uvs for 3 positions"},
        BrokenMesh{"PartTriangle", [](Mesh& m) { m.setIndices({0, 1, 2, 0}); }, "not a whole number of triangles"},
        BrokenMesh{"IndexPastEnd", [](Mesh& m) { m.setIndices({0, 1, 3}); }, "index 2 is 3, past the last of 3 vertices"},
        BrokenMesh{"SubmeshGap", [](Mesh& m) { m.setIndices({0, 1, 2, 2, 1, 0}, {{0, 3}, {6, 0}}); }, "submesh 1 does not continue"},
        BrokenMesh{"SubmeshShort", [](Mesh& m) { m.setIndices({0, 1, 2, 2, 1, 0}, {{0, 3}}); }, "cover 3 of 6 indices"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Bounds, TransformedBoxHoldsTheMovedCorners) {
    const Bounds box{{1, 0, 0}, {2, 1, 0.5f}};
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), {10, 0, 0}) * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 1, 0});
    const Bounds moved = box.transformed(m);
    EXPECT_NEAR(moved.center.x, 10.0f, 1e-5f);
    EXPECT_NEAR(moved.center.z, -1.0f, 1e-5f);
    EXPECT_NEAR(moved.extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(moved.extents.z, 2.0f, 1e-5f);
    // Every corner of the box, moved, lies inside.
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign on x, y and z. For i = 5, binary 101, the signs
        // are +, -, + and the corner is (3, -1, 0.5).
        const glm::vec3 corner = box.center + box.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const glm::vec3 p(m * glm::vec4(corner, 1.0f));
        // The box is widened a little because the corners lie exactly on its faces, where rounding
        // in the rotation could put them just outside.
        EXPECT_TRUE((Bounds{moved.center, moved.extents + 1e-4f}).contains(p)) << i;
    }
}

// ----- primitives and the builder -----

struct PrimitiveCase {
    engine::PrimitiveType type;
    // Full edge lengths, not half extents. A zero marks the axis along which a flat shape has no
    // thickness.
    glm::vec3 size;
};

// Carries one primitive and its expected size into the test below, so that each primitive reports
// as a test of its own.
class Primitive : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitive, IsValidWoundOutwardsAndOfItsDocumentedSize) {
    const MeshPtr mesh = engine::createPrimitive(GetParam().type);
    ASSERT_TRUE(mesh->validate()) << mesh->validate().error();
    EXPECT_EQ(mesh->name, engine::toString(GetParam().type));
    EXPECT_EQ(mesh->uvs().size(), mesh->vertexCount());
    expectWindingMatchesNormals(*mesh);
    // The size and the centre are checked separately: a shape of the right size could still sit
    // off the origin, which would shift whatever is placed with it.
    const glm::vec3 size = mesh->bounds().size();
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(size[axis], GetParam().size[axis], 1e-4f) << axis;
    EXPECT_NEAR(glm::length(mesh->bounds().center), 0.0f, 1e-4f);
    // Unit length is asserted rather than expected, so a bad mesh stops at its first wrong normal
    // instead of printing one failure per vertex.
    for (const auto& n : mesh->normals()) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(All, Primitive,
                         ::testing::Values(PrimitiveCase{engine::PrimitiveType::Cube, {1, 1, 1}},
                                           PrimitiveCase{engine::PrimitiveType::Plane, {10, 0, 10}},
                                           PrimitiveCase{engine::PrimitiveType::Quad, {1, 1, 0}},
                                           PrimitiveCase{engine::PrimitiveType::Sphere, {1, 1, 1}},
                                           PrimitiveCase{engine::PrimitiveType::Cylinder, {1, 2, 1}}),
                         [](const auto& c) { return std::string(engine::toString(c.param.type)); });

TEST(Primitive, QuadFacesACameraLookingAlongZ) {
    const MeshPtr quad = engine::createPrimitive(engine::PrimitiveType::Quad);
    // The normal points to -z, back at a viewer who stands on the negative side and looks along
    // +z.
    for (const auto& n : quad->normals()) EXPECT_EQ(n, glm::vec3(0, 0, -1));
    // Repeated calls to sharedPrimitive hand out the same object, so a change made through one
    // holder would show in all the others. Code that wants to edit the geometry needs its own
    // copy.
    EXPECT_EQ(engine::sharedPrimitive(engine::PrimitiveType::Quad), engine::sharedPrimitive(engine::PrimitiveType::Quad));
    EXPECT_FALSE(engine::primitiveFromName("cube"));  // names are case-sensitive, as in scene files
}

TEST(MeshBuilder, BoxesStayWoundOutwardsUnderMirroringAndScale) {
    engine::MeshBuilder b;
    // Scaling x by -2 mirrors the box, since the determinant -6 is negative. Mirroring turns
    // clockwise corners anticlockwise, so the builder has to reverse the order or the faces would
    // point inwards.
    b.addBox(glm::scale(glm::mat4(1.0f), {-2.0f, 1.0f, 3.0f}));
    b.addBox(glm::rotate(glm::translate(glm::mat4(1.0f), {5, 0, 0}), glm::radians(30.0f), {0, 1, 0}));
    const MeshPtr mesh = b.build("Boxes");
    ASSERT_TRUE(mesh->validate());
    expectWindingMatchesNormals(*mesh);
    // Each box has 24 vertices, four for each of its six faces: corners are not shared between
    // faces, because each face needs its own normal. Two boxes make 48.
    EXPECT_EQ(mesh->vertexCount(), 48u);
    EXPECT_TRUE(mesh->colors().empty());  // no piece was given a colour
}

TEST(MeshBuilder, RibbonKeepsItsWidthAndCountsMetresAlong) {
    engine::MeshBuilder b;
    // The path runs 10 m along +z and then turns right for 10 m along +x, so one mesh covers both
    // a straight start and a bend.
    b.addRibbon({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 4.0f);
    const MeshPtr road = b.build("Road");
    ASSERT_TRUE(road->validate());
    expectWindingMatchesNormals(*road);
    for (const auto& n : road->normals()) EXPECT_EQ(n, glm::vec3(0, 1, 0));
    // Left then right vertex per point; looking along +z, right is +x.
    EXPECT_EQ(road->positions()[0], glm::vec3(-2, 0, 0));
    EXPECT_EQ(road->positions()[1], glm::vec3(2, 0, 0));
    // Vertices 4 and 5 belong to the third point. The uv's y is the distance travelled in metres,
    // 10 + 10 = 20, while x goes across the strip and reaches 1 on the right.
    EXPECT_FLOAT_EQ(road->uvs()[4].y, 20.0f);
    EXPECT_FLOAT_EQ(road->uvs()[5].x, 1.0f);
    // At the bend the strip is 4 m wide across both legs: the outer corner sits at (2, 0, 8).
    EXPECT_NEAR(road->positions()[3].x, 2.0f, 1e-4f);
    // The first leg's right edge is x = 2. The second leg runs along +x, so its right is -z and
    // its edge is z = 8. They meet at (2, 0, 8), about 2.83 m from the path's point instead of 2,
    // which is what keeps each leg at full width.
    EXPECT_NEAR(road->positions()[3].z, 8.0f, 1e-4f);
}

TEST(MeshBuilder, ExtrudedFootprintFacesOutwardsWhicheverWayItIsListed) {
    for (bool reversed : {false, true}) {
        // The footprint's second coordinate becomes z in the mesh, and the heights 0 and 12 supply
        // y. That is why the bounds end at (6, 12, 4).
        std::vector<glm::vec2> footprint{{0, 0}, {0, 4}, {6, 4}, {6, 0}};
        if (reversed) std::reverse(footprint.begin(), footprint.end());
        engine::MeshBuilder b;
        b.addExtrudedPolygon(footprint, 0.0f, 12.0f, Color{0.8f, 0.7f, 0.6f, 1}, Color{0.3f, 0.3f, 0.3f, 1});
        const MeshPtr house = b.build("House");
        ASSERT_TRUE(house->validate());
        expectWindingMatchesNormals(*house);
        EXPECT_EQ(house->bounds(), Bounds::fromMinMax({0, 0, 0}, {6, 12, 4}));
        // The middle of the house. Because the footprint is convex, a normal that faces outwards
        // makes a positive dot product with the line from here to its vertex: on the wall x = 6 it
        // is 3. A footprint with a notch could not be checked this way.
        const glm::vec3 centre(3, 6, 2);
        for (std::size_t i = 0; i < house->vertexCount(); ++i) {
            const glm::vec3 out = house->positions()[i] - centre;
            EXPECT_GT(glm::dot(out, house->normals()[i]), 0.0f) << "reversed " << reversed << " vertex " << i;
        }
        // Walls and roof are built with colours, and a colour list is only usable when it has one
        // entry per vertex.
        EXPECT_EQ(house->colors().size(), house->vertexCount());
    }
}

TEST(MeshBuilder, SubmeshesFollowBeginSubmeshAndKeepEmptyOnes) {
    engine::MeshBuilder b;
    // Called before any geometry, this opens slot 0 and leaves no empty slot ahead of it: three
    // calls give three submeshes.
    b.beginSubmesh();
    b.addQuad({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
    b.beginSubmesh();  // left empty: a material slot without geometry
    b.beginSubmesh();
    // The appended triangle brings no normals or uvs of its own, so the validate() below also
    // shows that append leaves no per-vertex list with a wrong count.
    b.append(*triangle(), glm::translate(glm::mat4(1.0f), {0, 0, 5}));
    const MeshPtr mesh = b.build("Parts");
    ASSERT_TRUE(mesh->validate()) << mesh->validate().error();
    ASSERT_EQ(mesh->submeshes().size(), 3u);
    // The ranges are start and count, and each starts where the last one ended. The quad takes 6
    // indices, the empty slot sits at 6 with none, and the triangle's 3 also start at 6.
    EXPECT_EQ(mesh->submeshes()[0], (engine::SubMesh{0, 6}));
    EXPECT_EQ(mesh->submeshes()[1], (engine::SubMesh{6, 0}));
    EXPECT_EQ(mesh->submeshes()[2], (engine::SubMesh{6, 3}));
    // The quad uses vertices 0 to 3, so the triangle's first corner is vertex 4, moved from the
    // origin to z = 5.
    EXPECT_EQ(mesh->positions()[4], glm::vec3(0, 0, 5));
}

// ----- mesh and material files -----

TEST(MeshFile, RoundTripsThroughJson) {
    engine::MeshBuilder b;
    // Only the box is given a colour. The ribbon that follows has none, so the file has to carry
    // the colours of a mesh that is coloured in part.
    b.addBox(glm::mat4(1.0f), Color{1, 0, 0, 1});
    b.beginSubmesh();
    b.addRibbon({{0, 0, 0}, {0, 0, 3}}, 2.0f);
    const MeshPtr original = b.build("Kerb");
    auto loaded = engine::meshFromJson(engine::meshToJson(*original), "Kerb.mesh.json");
    ASSERT_TRUE(loaded) << loaded.error();
    // The first star opens the result and the second the mesh pointer. The reference is good only
    // while loaded is alive.
    const Mesh& m = **loaded;
    EXPECT_EQ(m.name, "Kerb");
    // The lists are compared exactly, without a tolerance, so writing the numbers as text and
    // reading them back must not change a single float.
    EXPECT_EQ(m.positions(), original->positions());
    EXPECT_EQ(m.uvs(), original->uvs());
    EXPECT_EQ(m.colors(), original->colors());
    EXPECT_EQ(m.submeshes(), original->submeshes());
    EXPECT_EQ(m.indices(), original->indices());
}

TEST(MeshFile, NormalsAreComputedWhenLeftOut) {
    // The edges from the first corner are (0, 0, 1) and (1, 0, 1), whose cross product is (0, 1,
    // 0). The computed normals thus follow the winding and point up.
    const auto doc = nlohmann::json::parse(R"({"format": "drivesim-mesh-1",
        "positions": [0,0,0, 0,0,1, 1,0,1], "submeshes": [[0, 1, 2]]})");
    auto mesh = engine::meshFromJson(doc, "Floor.mesh.json");
    ASSERT_TRUE(mesh) << mesh.error();
    for (const auto& n : (*mesh)->normals()) EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

// The text has to be well-formed JSON, because the parser would throw before meshFromJson saw it.
// What is wrong lies in the content.
struct BadMeshFile {
    const char* name;
    const char* json;
    const char* expected;
};

class MeshFileErrors : public ::testing::TestWithParam<BadMeshFile> {};

TEST_P(MeshFileErrors, NameTheFileAndWhatToFix) {
    // The path is only a label here: the document is already parsed, and the name is passed so
    // that the message can begin with it.
    auto result = engine::meshFromJson(nlohmann::json::parse(GetParam().json), "meshes/Bad.mesh.json");
    ASSERT_FALSE(result);
    EXPECT_TRUE(contains(result.error().message, "meshes/Bad.mesh.json: ")) << result.error();
    EXPECT_TRUE(contains(result.error().message, GetParam().expected)) << result.error();
}

// The messages give the place inside the document, such as /submeshes/0, as well as the fault. A
// negative index is refused as not being an index at all, whereas 5 among three vertices is
// reported as past the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshFileErrors,
    ::testing::Values(
        BadMeshFile{"NoFormat", R"({"positions": []})", "/format must be \"drivesim-mesh-1\""},
        BadMeshFile{"UnknownKey", R"({"format": "drivesim-mesh-1", "vertices": []})", "unknown key \"vertices\""},
        BadMeshFile{"Ragged", R"({"format": "drivesim-mesh-1", "positions": [0, 0]})", "/positions must hold 3 numbers per vertex"},
        BadMeshFile{"NotNumber", R"({"format": "drivesim-mesh-1", "uvs": [0, "a"]})", "/uvs item 1 is not a number"},
        BadMeshFile{"BadIndex", R"({"format": "drivesim-mesh-1", "positions": [0,0,0, 1,0,0, 0,1,0], "submeshes": [[0, 1, 5]]})",
                    "past the last of 3 vertices"},
        BadMeshFile{"NegativeIndex", R"({"format": "drivesim-mesh-1", "positions": [0,0,0], "submeshes": [[0, -1, 0]]})",
                    "/submeshes/0 holds something other than a vertex index"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Material, NamedColoursIncludeTheMainAndEmissionColours) {
    engine::Material m(Color{0.2f, 0.4f, 0.6f, 1}, "Paint");
    // The names _Color and _EmissionColor are other ways to reach the material's own two colours,
    // so a write through the name must show in color() and emission(). Other names go to the extra
    // colours.
    EXPECT_EQ(m.color("_Color"), m.color());
    m.setColor("_Color", Color{1, 0, 0, 1});
    EXPECT_EQ(m.color(), (Color{1, 0, 0, 1}));
    m.setColor("_EmissionColor", Color{0.9f, 0, 0, 1});
    EXPECT_EQ(m.emission(), (Color{0.9f, 0, 0, 1}));
    EXPECT_FALSE(m.hasColor("_RimColor"));
    // Reading a name that was not set gives clear instead of failing, so hasColor() is the way to
    // tell a missing colour from a transparent one.
    EXPECT_EQ(m.color("_RimColor"), Color::clear());
    m.setColor("_RimColor", Color{0, 1, 0, 1});
    // Setting the same name again replaces the entry. If it added a second one, the list would
    // grow with each change and a lookup could find the old value.
    m.setColor("_RimColor", Color{0, 0, 1, 1});
    ASSERT_EQ(m.extraColors().size(), 1u);
    EXPECT_EQ(m.color("_RimColor"), (Color{0, 0, 1, 1}));

    auto copy = m.clone();
    // Changes to the clone must not reach the original, while the extra colours set before the
    // cloning come along.
    copy->setColor(Color::white());
    EXPECT_EQ(m.color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(copy->color("_RimColor"), (Color{0, 0, 1, 1}));
    EXPECT_EQ(copy->name, "Paint (Instance)");
    EXPECT_NE(copy->id(), m.id());
}

TEST(Material, FileRoundTripsAndRefusesWhatItDoesNotKnow) {
    auto loaded = engine::materialFromJson(nlohmann::json::parse(R"({"color": "#FF000080", "emission": [1, 0.5, 0],
        "texture": "textures/Brick.png", "textureScale": [4, 2], "unlit": true, "transparent": true, "smoothness": 0.7,
        "colors": {"_StripeColor": "#00FF00"}})"), "materials/Paint.json");
    ASSERT_TRUE(loaded) << loaded.error();
    const engine::Material& m = **loaded;
    // The last two hex digits are alpha: 80 is 128, so alpha is 128 / 255, about 0.502. The
    // emission below has only three numbers, and its alpha becomes 1.
    EXPECT_NEAR(m.color().a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(m.emission(), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(m.texture, "textures/Brick.png");
    EXPECT_EQ(m.textureScale, glm::vec2(4, 2));
    EXPECT_TRUE(m.unlit && m.transparent);
    EXPECT_EQ(m.color("_StripeColor"), (Color{0, 1, 0, 1}));
    auto again = engine::materialFromJson(engine::materialToJson(m), "copy");
    ASSERT_TRUE(again) << again.error();
    // Comparing the two documents covers all the fields that are written, including those with no
    // check of their own above, such as smoothness.
    EXPECT_EQ(engine::materialToJson(**again), engine::materialToJson(m));

    // A message names the file and then the key. For a colour inside "colors" it names both keys,
    // so the entry can be found in a long list.
    for (const auto& [json, expected] : std::vector<std::pair<const char*, const char*>>{
             {R"({"colour": [1, 1, 1]})", "materials/Bad.json, \"colour\": unknown key"},
             {R"({"color": "red"})", "\"color\": expected a colour"},
             {R"({"smoothness": 3})", "\"smoothness\": expected a number from 0 to 1"},
             {R"({"colors": {"_A": 5}})", "\"colors\": \"_A\": expected a colour"}}) {
        auto bad = engine::materialFromJson(nlohmann::json::parse(json), "materials/Bad.json");
        ASSERT_FALSE(bad) << json;
        EXPECT_TRUE(contains(bad.error().message, expected)) << bad.error();
    }
}

// ----- renderers, cameras, lights and the render world (on a real engine) -----

class RenderData : public EngineFixture {
protected:
    // The base has to run first because the next line already uses engine(). The component types
    // are registered before the test body, since scene files refer to them by name.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::registerRenderComponents(engine().registry());
    }
    engine::RenderWorld& world() { return *engine::RenderWorld::of(engine()); }
    // Each renderer made here uses the same shared cube, so a test that changes geometry must go
    // through mesh(), which gives the renderer a copy. The returned pointer is good until the
    // entity is destroyed.
    engine::MeshRenderer* addRenderer(const std::string& name, glm::vec3 position = glm::vec3(0.0f)) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(position);
        auto* r = e->addComponent<engine::MeshRenderer>();
        r->setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Cube));
        return r;
    }
};

TEST_F(RenderData, OwnMaterialsAreCopiesMadeOnceThatLeaveTheSharedOnesAlone) {
    auto* r = addRenderer("Car");
    auto paint = std::make_shared<engine::Material>(Color{0, 0, 1, 1}, "Paint");
    auto glass = std::make_shared<engine::Material>(Color{0.1f, 0.1f, 0.1f, 0.5f}, "Glass");
    r->setSharedMaterials({paint, glass});
    // Asking what is drawn makes no copies, so drawing leaves a renderer on the shared materials.
    EXPECT_EQ(r->drawnMaterials()[0], paint);
    EXPECT_FALSE(r->hasOwnMaterials());

    // This call makes the copies, one for each shared material and in the same order. From here on
    // the copies are drawn, while sharedMaterials() still reports the originals.
    const auto own = r->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], paint);
    EXPECT_EQ(r->materials(), own);  // made once
    EXPECT_EQ(r->material(), own[0]);
    own[0]->setColor(Color{1, 0, 0, 1});
    EXPECT_EQ(paint->color(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(r->sharedMaterials()[0], paint);
    EXPECT_EQ(r->drawnMaterials(), own);
    EXPECT_EQ(r->drawnMaterial(1), own[1].get());
    EXPECT_EQ(r->drawnMaterial(7), own[1].get());  // submeshes past the list use the last one

    r->setSharedMaterial(glass);  // new shared materials drop the own copies
    EXPECT_FALSE(r->hasOwnMaterials());
    EXPECT_EQ(r->drawnMaterial(0), glass.get());

    const auto& cube = r->sharedMesh();
    // The mesh follows the same rule as the materials: the first call copies the shared one, later
    // calls return that copy, and the copy is what gets drawn.
    const MeshPtr mine = r->mesh();
    EXPECT_NE(mine, cube);
    EXPECT_EQ(r->drawnMesh(), mine);
    EXPECT_EQ(r->mesh(), mine);
}

TEST_F(RenderData, TheWorldListsExactlyTheEnabledComponentsOfActiveEntities) {
    auto* a = addRenderer("A");
    auto* b = addRenderer("B");
    auto* c = addRenderer("C");
    // Sorted by address on both sides, so the test checks which renderers are listed and does not
    // depend on their order.
    const auto listed = [&] {
        auto list = world().renderers();
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto sorted = [](std::vector<engine::MeshRenderer*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(listed(), sorted({a, b, c}));
    a->setEnabled(false);
    EXPECT_EQ(listed(), sorted({b, c}));
    // The renderer's own enabled flag is left alone here. An inactive entity alone is enough to
    // take it off the list, and activating the entity brings it back.
    c->entity().setActive(false);
    EXPECT_EQ(listed(), sorted({b}));
    c->entity().setActive(true);
    a->setEnabled(true);
    // destroyNow takes the renderer off the list at once, and b must not be used after this. The
    // plain destroy below is checked only after a frame has run.
    engine().destroyNow(&b->entity());
    EXPECT_EQ(listed(), sorted({a, c}));
    engine().destroy(&a->entity());
    frames(1);
    EXPECT_EQ(listed(), sorted({c}));

    auto* lightEntity = engine().createEntity("Sun");
    auto* sun = lightEntity->addComponent<engine::Light>();
    EXPECT_EQ(world().lights(), std::vector<engine::Light*>{sun});
    lightEntity->setActive(false);
    EXPECT_TRUE(world().lights().empty());
}

TEST_F(RenderData, WorldBoundsFollowTheTransformItsParentAndTheMesh) {
    auto* r = addRenderer("Box", {10, 0, 0});
    EXPECT_EQ(r->worldBounds(), (Bounds{{10, 0, 0}, {0.5f, 0.5f, 0.5f}}));
    r->transform().setLocalScale({2, 4, 2});
    // The cube's half size 0.5 times the scale (2, 4, 2) gives the extents (1, 2, 1).
    EXPECT_EQ(r->worldBounds(), (Bounds{{10, 0, 0}, {1, 2, 1}}));
    engine::Entity* parent = engine().createEntity("Parent");
    r->transform().setParent(&parent->transform(), true);
    parent->transform().setPosition({0, 5, 0});
    EXPECT_EQ(r->worldBounds().center, glm::vec3(10, 5, 0));
    // mesh() makes a copy first, so the shared cube stays whole. The new points span 0 to 1 with
    // their centre at 0.5; scaled that is (1, 2, 1), and added to the position (10, 5, 0) it gives
    // (11, 7, 1).
    r->mesh()->setPositions({{0, 0, 0}, {1, 1, 1}, {0, 1, 0}});
    EXPECT_EQ(r->worldBounds().center, glm::vec3(11, 7, 1));
}

TEST_F(RenderData, TheMainCameraIsTheEnabledOneTaggedMainCamera) {
    EXPECT_EQ(engine::Camera::main(engine()), nullptr);
    auto* other = engine().createEntity("Minimap")->addComponent<engine::Camera>();
    engine::Entity* e = engine().createEntity("Eye");
    auto* eye = e->addComponent<engine::Camera>();
    // An enabled camera without the tag is not taken in its place, so callers have to be ready for
    // null even when cameras exist.
    EXPECT_EQ(engine::Camera::main(engine()), nullptr);
    ASSERT_TRUE(e->setTag("MainCamera"));
    EXPECT_EQ(engine::Camera::main(engine()), eye);
    eye->setEnabled(false);
    EXPECT_EQ(engine::Camera::main(engine()), nullptr);
    // The world's list follows the enabled state and ignores the tag, so the untagged camera is
    // still in it.
    EXPECT_EQ(world().cameras(), std::vector<engine::Camera*>{other});
}

TEST_F(RenderData, CameraMapsTheViewVolumeAndRaysBothWays) {
    engine::Entity* e = engine().createEntity("Eye");
    e->transform().setPosition({0, 2, -10});
    e->transform().setEulerAngles({0, 90, 0});  // looking along +x
    auto* cam = e->addComponent<engine::Camera>();
    cam->fieldOfView = 90.0f;
    cam->farClip = 100.0f;
    // Width divided by height. It is passed with each call, so one camera can answer for
    // differently shaped targets.
    const float aspect = 2.0f;

    const glm::vec3 ahead = cam->worldToViewportPoint({20, 2, -10}, aspect);
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    // The z of a viewport point is the distance along the view direction in world units, not a 0
    // to 1 depth. This is why a point behind the camera comes out negative below.
    EXPECT_NEAR(ahead.z, 20.0f, 1e-4f);
    // 45° up at a 90° vertical field of view is the top edge; looking along +x, right is −z.
    EXPECT_NEAR(cam->worldToViewportPoint({10, 12, -10}, aspect).y, 1.0f, 1e-5f);
    // The point is 5 to the right at a distance of 10, where the view is 20 wide to each side, so
    // x is 0.5 + 5 / 40 = 0.625.
    EXPECT_GT(cam->worldToViewportPoint({10, 2, -15}, aspect).x, 0.5f);
    EXPECT_LT(cam->worldToViewportPoint({-10, 2, -10}, aspect).z, 0.0f);

    const engine::Ray centre = cam->viewportPointToRay({0.5f, 0.5f}, aspect);
    EXPECT_NEAR(glm::dot(centre.direction, glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
    const engine::Ray corner = cam->viewportPointToRay({1.0f, 1.0f}, aspect);
    // The way back: any point along the corner's ray has to land on the same corner, whatever the
    // distance.
    const glm::vec3 back = cam->worldToViewportPoint(corner.at(30.0f), aspect);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.y, 1.0f, 1e-4f);

    const engine::Frustum f = cam->frustum(aspect);
    EXPECT_TRUE(f.intersects({{50, 2, -10}, glm::vec3(1)}));
    EXPECT_FALSE(f.intersects({{-50, 2, -10}, glm::vec3(1)}));   // behind
    EXPECT_FALSE(f.intersects({{150, 2, -10}, glm::vec3(1)}));   // past the far plane
    // The centre lies past the far plane at 100, but the half size of 51 brings the near side to
    // 99. A test of the centre alone would drop a box that is partly in view.
    EXPECT_TRUE(f.intersects({{150, 2, -10}, glm::vec3(51)}));   // reaching back into it
    EXPECT_FALSE(f.intersects({{10, 30, -10}, glm::vec3(1)}));   // above the top
    EXPECT_TRUE(cam->drawsLayer(31));

    // Upright, with the angle on the short side: 45° to the right is the right edge, in portrait
    // only; landscape keeps the angle vertical.
    cam->fieldOfViewOnShortSide = true;
    EXPECT_NEAR(cam->worldToViewportPoint({10, 2, -20}, 0.5f).x, 1.0f, 1e-5f);
    // At an aspect of 0.5 the 90° lie across the width, so the tangent of half the vertical angle
    // is 1 / 0.5 = 2 and the whole angle about 126.9°.
    EXPECT_NEAR(cam->verticalFieldOfView(0.5f), 2.0f * glm::degrees(std::atan(2.0f)), 1e-3f);
    EXPECT_NEAR(cam->worldToViewportPoint({10, 12, -10}, aspect).y, 1.0f, 1e-5f);
    cam->fieldOfView = 179.0f;
    // Without a limit, 179° across a view this narrow would give about 179.99° vertically, so
    // close to 180° that the projection would break down.
    EXPECT_LE(cam->verticalFieldOfView(0.01f), 179.0f);
    cam->cullingMask = 1u << 12;
    EXPECT_TRUE(cam->drawsLayer(12));
    EXPECT_FALSE(cam->drawsLayer(0));
}

TEST_F(RenderData, SceneFilesSetEveryRenderingField) {
    engine::MeshBuilder b;
    b.addRibbon({{0, 0, 0}, {0, 0, 20}}, 6.0f);
    // Files written here are read back under generated/, which is why the scene below puts that in
    // front of both paths.
    writeContentFile("meshes/Road.mesh.json", engine::meshToJson(*b.build("")).dump());
    writeContentFile("materials/Asphalt.json", R"({"color": "#333333", "smoothness": 0.05})");
    const std::string path = writeContentFile("templates/Street.json", R"({
      "name": "Street", "children": [
        {"name": "Road", "layer": "PlayerCar", "components": [{"type": "MeshRenderer", "fields": {
          "mesh": "generated/meshes/Road.mesh.json", "materials": ["generated/materials/Asphalt.json", {"color": "#FFFFFF"}]}}]},
        {"name": "Lamp", "components": [
          {"type": "MeshRenderer", "fields": {"mesh": "Cylinder", "material": {"emission": "#FFEEAA", "unlit": true}, "enabled": false}},
          {"type": "Light", "fields": {"type": "Point", "color": "#FFEEAA", "intensity": 2, "range": 15}}]},
        {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
          "fieldOfView": 50, "nearClip": 0.5, "farClip": 800, "cullingMask": ["Default", "PlayerCar"],
          "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.2, 0.3], "depth": 2, "viewport": [0, 0, 0.5, 1]}}]},
        {"name": "Env", "components": [{"type": "RenderEnvironment", "fields": {"fogStart": 10, "fogEnd": 90, "skyColor": "#102030"}}]}
      ]})");
    auto street = engine().instantiate(engine::TemplateRef{path});
    ASSERT_TRUE(street) << street.error();

    auto* road = engine().find("Street/Road")->getComponent<engine::MeshRenderer>();
    // Asserted, because the lines below read through this pointer and would crash the whole test
    // run if the mesh had not been loaded.
    ASSERT_TRUE(road->sharedMesh());
    EXPECT_EQ(road->sharedMesh()->name, "Road");
    EXPECT_EQ(road->sharedMesh()->vertexCount(), 4u);
    ASSERT_EQ(road->sharedMaterials().size(), 2u);
    // Hex 33 is 51, and 51 / 255 is 0.2.
    EXPECT_NEAR(road->sharedMaterials()[0]->color().r, 0x33 / 255.0f, 1e-6f);
    EXPECT_EQ(road->sharedMaterials()[0]->name, "Asphalt");
    // If the project lacked this layer, value_or(-1) would make the comparison fail with a
    // message, where opening the empty optional would be undefined.
    EXPECT_EQ(road->layer(), engine().project().layerIndex("PlayerCar").value_or(-1));

    auto* lamp = engine().find("Street/Lamp");
    EXPECT_FALSE(lamp->getComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(lamp->getComponent<engine::MeshRenderer>()->sharedMaterial()->unlit);
    const auto* light = lamp->getComponent<engine::Light>();
    EXPECT_EQ(light->type, engine::LightType::Point);
    EXPECT_FLOAT_EQ(light->range, 15.0f);

    auto* cam = engine::Camera::main(engine());
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f);
    // The names in the file become one bit each, at the layer's index. Default is layer 0 and so
    // contributes the value 1.
    EXPECT_EQ(cam->cullingMask, (1u << 0) | (1u << *engine().project().layerIndex("PlayerCar")));
    EXPECT_EQ(cam->clearFlags, engine::CameraClear::SolidColor);
    EXPECT_EQ(cam->viewport, glm::vec4(0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(world().environment().fogEnd, 90.0f);
    EXPECT_EQ(world().renderers().size(), 1u);  // the lamp's renderer starts disabled

    // A second street shares the files read for the first.
    auto again = engine().instantiate(engine::TemplateRef{path});
    ASSERT_TRUE(again);
    EXPECT_EQ(engine().findAllWithTag("MainCamera").size(), 2u);
    // The lookup starts from the second street's own root, because the path Street/Road now fits
    // two entities. Comparing the pointers shows that both hold the same mesh object, not equal
    // copies.
    EXPECT_EQ((*again)->transform().find("Road")->entity().getComponent<engine::MeshRenderer>()->sharedMesh(), road->sharedMesh());
}

TEST_F(RenderData, AFileBuiltInOneEngineReadsLayersAndMeshesThroughThatEngine) {
    engine::MeshBuilder b;
    b.addRibbon({{0, 0, 0}, {0, 0, 20}}, 6.0f);
    writeContentFile("meshes/Lane.mesh.json", engine::meshToJson(*b.build("")).dump());
    const std::string path = writeContentFile("templates/Lane.json", R"({
      "name": "Lane", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "generated/meshes/Lane.mesh.json"}},
        {"type": "Camera", "fields": {"cullingMask": ["PlayerCar"]}}]})");
    // A second engine alive beside the fixture's, made later, with no project (no layer names)
    // and no content: the fixture's engine must not read through it.
    engine::EngineOptions bare;
    bare.loadProjectFiles = false;
    engine::Engine other(bare);
    // The test depends on this: only while the other engine is the current one can a loader that
    // asks for the current engine be told apart from one that uses its own.
    ASSERT_EQ(engine::Engine::current(), &other);

    auto lane = engine().instantiate(engine::TemplateRef{path});
    ASSERT_TRUE(lane) << lane.error();
    // The layer name can be resolved only through the fixture's project, since the other engine
    // has none.
    EXPECT_EQ((*lane)->getComponent<engine::Camera>()->cullingMask, 1u << *engine().project().layerIndex("PlayerCar"));
    ASSERT_TRUE((*lane)->getComponent<engine::MeshRenderer>()->sharedMesh());
    EXPECT_EQ((*lane)->getComponent<engine::MeshRenderer>()->sharedMesh()->name, "Lane");
    // The renderer must also be listed in the world of the engine that built it.
    EXPECT_EQ(world().renderers().size(), 1u);
}

// The component is a complete JSON object that the test puts into an otherwise valid scene, so the
// one bad field is all that can fail.
struct BadField {
    const char* name;
    const char* component;
    const char* expected;
};

// RenderData already brings in the test base class, so only the parameter interface is added.
// TestWithParam would bring that base in a second time.
class RenderFieldErrors : public RenderData, public ::testing::WithParamInterface<BadField> {};

TEST_P(RenderFieldErrors, FailTheLoadNamingTheField) {
    const std::string path = writeContentFile(std::string("templates/Bad") + GetParam().name + ".json",
                                              std::string(R"({"name": "Bad", "components": [)") + GetParam().component + "]}");
    auto result = engine().instantiate(engine::TemplateRef{path});
    ASSERT_FALSE(result);
    EXPECT_TRUE(contains(result.error().message, GetParam().expected)) << result.error();
    // A load that fails must not leave a half-built renderer behind in the world.
    EXPECT_TRUE(world().renderers().empty());
}

// A bad mesh string is reported as an unknown primitive when it is a bare word and as an
// unreadable file when it is a path. The inline material shows how messages nest: the field, then
// the item's number, then the key inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFieldErrors,
    ::testing::Values(
        BadField{"Primitive", R"({"type": "MeshRenderer", "fields": {"mesh": "Cub"}})",
                 "field \"mesh\": no primitive is named \"Cub\""},
        BadField{"MeshFile", R"({"type": "MeshRenderer", "fields": {"mesh": "meshes/Nope.mesh.json"}})",
                 "Nope.mesh.json: cannot read the mesh file"},
        BadField{"OutsideContent", R"({"type": "MeshRenderer", "fields": {"mesh": "../secret.mesh.json"}})",
                 "must stay inside the content folder"},
        BadField{"InlineMaterial", R"({"type": "MeshRenderer", "fields": {"materials": [{"color": "#FFF"}]}})",
                 "field \"materials\": item 0: \"color\": expected a colour"},
        BadField{"MaterialFile", R"({"type": "MeshRenderer", "fields": {"material": "materials/Nope.json"}})",
                 "Nope.json: cannot read the material file"},
        BadField{"Layer", R"({"type": "Camera", "fields": {"cullingMask": ["Default", "Roads"]}})",
                 "field \"cullingMask\": unknown layer \"Roads\""},
        BadField{"ClearFlags", R"({"type": "Camera", "fields": {"clearFlags": "Skybox"}})",
                 "field \"clearFlags\": unknown value name \"Skybox\""}),
    [](const auto& c) { return std::string(c.param.name); });
