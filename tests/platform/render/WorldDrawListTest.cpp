// The CPU half of drawing: which cameras draw what, in which order, under which lights.

#include <map>

#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Light.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Primitives.h"
#include "platform/engine/RenderWorld.h"
#include "platform/render/WorldDrawList.h"
#include "support/EngineFixture.h"

using engine::Color;

namespace {

// Gives each test one camera at the origin looking along +z, and helpers that fill the world with
// unit primitives. A test places entities, calls build(), then reads the list directly or through
// drawn(), which turns the drawing order into readable labels.
class DrawList : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        camera_ = addCamera("Eye", {0, 0, 0});
        camera_->entity().setTag("MainCamera");
    }

    engine::Camera* addCamera(const std::string& name, glm::vec3 position, float depth = 0.0f) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(position);
        auto* c = e->addComponent<engine::Camera>();
        c->depth = depth;
        // Tests rely on this limit: a cube at z = 500 is culled by it, while one at z = 150 stays
        // within it.
        c->farClip = 200.0f;
        return c;
    }
    engine::MeshRenderer* add(const std::string& name, glm::vec3 position, engine::MaterialPtr material = nullptr,
                              engine::PrimitiveType type = engine::PrimitiveType::Cube) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(position);
        auto* r = e->addComponent<engine::MeshRenderer>();
        r->setSharedMesh(engine::sharedPrimitive(type));
        // Without a material the renderer is left with none set, and its items then come out under
        // the default material.
        if (material) r->setSharedMaterial(std::move(material));
        return r;
    }
    // Refills the one list_ and returns a reference to it, so a reference kept from an earlier
    // call shows the newest build. Copy any value that must be compared across two builds.
    const render::FrameDrawList& build(glm::ivec2 screen = {800, 600}) {
        builder_.build(engine::RenderWorld::of(engine()), screen, list_);
        return list_;
    }
    /// Entity names of a camera's items in drawing order.
    std::vector<std::string> drawn(std::size_t camera = 0) const {
        std::vector<std::string> names;
        const auto& c = list_.cameras.at(camera);
        // The order array holds indices into items, which themselves stay unsorted. A label is the
        // material's name and the submesh, such as "brick:0". The lookup throws for a material
        // that is neither the default nor made by material().
        for (auto index : c.order) names.push_back(names_.at(c.items[index].material) + ":" + std::to_string(c.items[index].submesh));
        return names;
    }
    engine::MaterialPtr material(const std::string& name, bool transparent = false) {
        auto m = std::make_shared<engine::Material>(Color::white(), name);
        m->transparent = transparent;
        // Keyed by address without owning the material, so the caller or a renderer has to keep it
        // alive while its label is needed.
        names_[m.get()] = name;
        return m;
    }

    engine::Camera* camera_ = nullptr;
    // Kept for the whole test, so the quality, blob layers and ground probe set on it stay in
    // force for later builds until they are set again.
    render::DrawListBuilder builder_;
    render::FrameDrawList list_;
    std::map<const engine::Material*, std::string> names_{{&render::defaultMaterial(), "default"}};
};

}  // namespace

TEST_F(DrawList, CullsWhatTheCameraCannotSee) {
    const auto m = material("m");
    add("Ahead", {0, 0, 20}, m);
    add("Behind", {0, 0, -20}, m);
    add("FarAway", {0, 0, 500}, m);
    add("FarLeft", {-100, 0, 20}, m);
    // At 20 m a 60° view reaches 20 × tan 30° = 11.55 up. The cube's centre at 11.9 is above that,
    // but its underside at 11.4 is below, so a test of the centre alone would wrongly drop it.
    add("Edge", {0, 11.9f, 20}, m);  // just inside the top of a 60° view: its box reaches in
    auto* hidden = add("OnHiddenLayer", {0, 0, 30}, m);
    hidden->entity().setLayer(8);
    camera_->cullingMask = ~(1u << 8);
    add("Disabled", {0, 0, 25}, m)->setEnabled(false);
    auto* meshless = add("Meshless", {0, 0, 25}, m);
    meshless->setSharedMesh(nullptr);

    const auto& list = build();
    ASSERT_EQ(list.cameras.size(), 1u);
    EXPECT_EQ(list.stats.renderers, 6u);  // the disabled and the meshless ones are not considered
    // Behind, FarAway, FarLeft and OnHiddenLayer: a renderer rejected by the layer mask counts as
    // culled, just like one outside the view.
    EXPECT_EQ(list.stats.culled, 4u);
    EXPECT_EQ(list.stats.items, 2u);
    std::vector<glm::vec3> seen;
    for (const auto& item : list.cameras[0].items) seen.push_back(glm::vec3(item.model[3]));
    // The translation column of each model matrix gives the position. Items are compared in the
    // order they were added, not in drawing order.
    EXPECT_EQ(seen, (std::vector<glm::vec3>{{0, 0, 20}, {0, 11.9f, 20}}));

    // With all layer bits set again, the cube on layer 8 joins the other two.
    camera_->cullingMask = ~0u;
    EXPECT_EQ(build().stats.items, 3u);
}

TEST_F(DrawList, OpaqueRunsGroupByMaterialAndTransparentOnesFollowFarToNear) {
    const auto brick = material("brick"), glass = material("glass", true), paint = material("paint");
    // All opaque ones nearer than 16 m: one distance band (StaticBatchesTest covers the bands).
    add("B1", {0, 0, 10}, brick);
    add("P1", {1, 0, 13}, paint);
    add("G-near", {0, 0, 5}, glass);
    add("B2", {-1, 0, 14}, brick);
    add("G-far", {0, 0, 50}, glass);
    add("P2", {2, 0, 12}, paint);
    add("G-mid", {0, 0, 20}, glass);

    const auto& list = build();
    const auto order = drawn();
    ASSERT_EQ(order.size(), 7u);
    // Splits the drawing order: entries 0 to 3 are opaque, 4 to 6 transparent.
    EXPECT_EQ(list.cameras[0].opaqueCount, 4u);
    // Each material's items are adjacent, nearest first within a material.
    const std::vector<std::string> opaque(order.begin(), order.begin() + 4);
    // Which material's run comes first is left open, so both arrangements pass; only a run broken
    // up by the other material fails.
    EXPECT_TRUE(opaque == (std::vector<std::string>{"brick:0", "brick:0", "paint:0", "paint:0"}) ||
                opaque == (std::vector<std::string>{"paint:0", "paint:0", "brick:0", "brick:0"}));
    const auto& c = list.cameras[0];
    // The first two entries share a material, so their depths must rise: 10 then 14 for brick, or
    // 12 then 13 for paint, whose farther cube was added first.
    EXPECT_LT(c.items[c.order[0]].model[3].z, c.items[c.order[1]].model[3].z);
    std::vector<float> transparentDepths;
    for (std::size_t i = 4; i < 7; ++i) transparentDepths.push_back(c.items[c.order[i]].model[3].z);
    // Blending needs what lies behind to be drawn already, so distance alone decides here. The
    // cubes were added as 5, 50, 20 so that insertion order cannot pass.
    EXPECT_EQ(transparentDepths, (std::vector<float>{50, 20, 5}));
}

TEST_F(DrawList, SubmeshesTakeTheirMaterialsAndFallBackToTheLastOrTheDefault) {
    auto mesh = std::make_shared<engine::Mesh>("TwoParts");
    mesh->setPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // The third submesh has no indices and must yield no item, yet the one after it keeps its
    // number 3.
    mesh->setSubmeshIndices({{0, 1, 2}, {0, 1, 2}, {}, {0, 1, 2}});
    auto* r = add("Parts", {0, 0, 10});
    r->setSharedMesh(mesh);
    build();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"default:0", "default:1", "default:3"}));
    // Two materials for four submeshes: 0 and 1 take their own, and 3, past the end of the list,
    // takes the last one.
    r->setSharedMaterials({material("body"), material("glass")});
    build();
    auto order = drawn();
    // Sorted because the order between different materials is not part of what is checked.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"body:0", "glass:1", "glass:3"}));
}

TEST_F(DrawList, CamerasDrawInDepthOrderIntoTheirViewports) {
    auto* mirror = addCamera("Mirror", {0, 0, 0}, 5.0f);
    mirror->viewport = {0.25f, 0.75f, 0.5f, 0.25f};
    mirror->clearFlags = engine::CameraClear::DepthOnly;
    mirror->entity().transform().setEulerAngles({0, 180, 0});
    auto* under = addCamera("Under", {0, 0, 0}, -1.0f);
    add("Front", {0, 0, 10}, material("m"));

    const auto& list = build({1000, 400});
    ASSERT_EQ(list.cameras.size(), 3u);
    EXPECT_EQ(list.cameras[0].position, under->transform().position());
    EXPECT_EQ(list.cameras[2].clear, engine::CameraClear::DepthOnly);
    // The viewport is given in fractions of the screen: 0.25 × 1000, 0.75 × 400, 0.5 × 1000 and
    // 0.25 × 400 pixels.
    EXPECT_EQ(list.cameras[2].viewport, glm::ivec4(250, 300, 500, 100));
    EXPECT_EQ(list.cameras[1].viewport, glm::ivec4(0, 0, 1000, 400));
    // The mirror looks backwards: the cube in front is culled for it alone.
    EXPECT_EQ(list.cameras[1].items.size(), 1u);
    EXPECT_TRUE(list.cameras[2].items.empty());
    // Its projection uses its own viewport's shape (5:1).
    EXPECT_NEAR(list.cameras[2].projection[1][1] / list.cameras[2].projection[0][0], 5.0f, 1e-4f);

    // An inactive entity and a disabled component each take their camera out, leaving the
    // fixture's own.
    under->entity().setActive(false);
    mirror->setEnabled(false);
    EXPECT_EQ(build().cameras.size(), 1u);
}

TEST_F(DrawList, TheBrightestDirectionalLightIsTheSunAndTheNearestPointLightsAreKept) {
    const auto light = [&](const std::string& name, engine::LightType type, glm::vec3 at, float intensity) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(at);
        auto* l = e->addComponent<engine::Light>();
        l->type = type;
        l->intensity = intensity;
        l->range = 5.0f;
        return l;
    };
    EXPECT_FALSE(build().hasSun);
    light("Moon", engine::LightType::Directional, {}, 0.2f);
    auto* sun = light("Sun", engine::LightType::Directional, {}, 1.0f);
    sun->transform().setEulerAngles({90, 0, 0});  // straight down
    for (int i = 0; i < 12; ++i) light("Lamp" + std::to_string(i), engine::LightType::Point, {0, 0, 10.0f + 10.0f * static_cast<float>(i)}, 1.0f);
    // At 8 m it is nearer than Lamp0 at 10 m, so choosing by distance alone would put it first.
    // Its range of 5 ends at z = -3, still behind the camera.
    light("BehindLamp", engine::LightType::Point, {0, 0, -8}, 1.0f);  // reaches nothing the camera sees

    const auto& list = build();
    ASSERT_TRUE(list.hasSun);
    // Turning 90° about x swings the light's forward direction from +z to straight down.
    EXPECT_NEAR(list.sunDirection.y, -1.0f, 1e-5f);
    EXPECT_EQ(list.sunColor, glm::vec3(1.0f));
    const auto& c = list.cameras[0];
    ASSERT_EQ(c.pointLightCount, render::kMaxPointLights);
    // The kept lights are stored nearest first, so entry i must be lamp i at z = 10 + 10i.
    for (int i = 0; i < c.pointLightCount; ++i) EXPECT_FLOAT_EQ(c.pointLights[static_cast<std::size_t>(i)].position.z, 10.0f + 10.0f * static_cast<float>(i));
    sun->setEnabled(false);
    // With the sun off the moon is the brightest directional light left; its white colour arrives
    // already multiplied by its intensity of 0.2.
    EXPECT_NEAR(build().sunColor.x, 0.2f, 1e-6f);
}

TEST_F(DrawList, NoWorldOrNoCameraDrawsNothing) {
    render::FrameDrawList list;
    // Stale cameras from an earlier frame: a build without a world must still clear them.
    list.cameras.resize(2);
    builder_.build(nullptr, {640, 480}, list);
    EXPECT_TRUE(list.cameras.empty());
    camera_->setEnabled(false);
    add("Cube", {0, 0, 5});
    EXPECT_TRUE(build().cameras.empty());
}

namespace {
// A distance of 0 turns the shadow map off even though its size stays 1024. Draw distance 1 leaves
// the fog unscaled.
render::QualitySettings shadowQuality(float distance) {
    return {.msaaSamples = 0, .fxaa = false, .shadowMapSize = 1024, .shadowDistance = distance, .shadowTaps = 1, .blobShadows = false,
            .drawDistance = 1.0f};
}
std::vector<std::string> casterNames(const render::FrameDrawList& list, const std::map<const engine::Material*, std::string>& names) {
    std::vector<std::string> out;
    for (const auto& c : list.shadow.casters) out.push_back(names.at(c.material));
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST_F(DrawList, TheShadowMapTakesTheOpaqueLitCastersInTheSunsVolumeEvenOutOfView) {
    auto* sun = engine().createEntity("Sun");
    sun->transform().setLocalEulerAngles({50, 0, 0});  // shining forward and down, along +z
    sun->addComponent<engine::Light>()->type = engine::LightType::Directional;
    add("Near", {0, 0, 10}, material("near"));
    // Behind the camera and towards the sun: out of view, its shadow falls into it.
    add("Tower", {0, 5, -12}, material("tower"));
    // Glass and Lamp stand well inside the shadow's distance, so only being transparent or unlit
    // can keep them out of the casters.
    add("Glass", {0, 0, 12}, material("glass", true));
    auto glow = material("glow");
    glow->unlit = true;
    add("Lamp", {2, 0, 12}, glow);
    add("Far", {0, 0, 150}, material("far"));  // beyond the shadow's distance
    add("Aside", {90, 0, 10}, material("aside"));  // well beside the covered square

    builder_.setQuality(shadowQuality(40.0f));
    const auto& list = build();
    ASSERT_TRUE(list.shadow.enabled);
    EXPECT_EQ(list.shadow.mapSize, 1024);
    EXPECT_EQ(list.shadow.distance, 40.0f);
    EXPECT_EQ(casterNames(list, names_), (std::vector<std::string>{"near", "tower"}));
    // The map covers the view's first 40 m: the near box lands inside it.
    const glm::vec4 p = list.shadow.viewProjection * glm::vec4(0, 0, 10, 1);
    EXPECT_LT(std::abs(p.x / p.w), 1.0f);
    EXPECT_LT(std::abs(p.y / p.w), 1.0f);

    // Texels keep their place: moving the camera by less than a texel moves the map not at all
    // or by whole texels.
    const glm::mat4 before = list.shadow.viewProjection;
    camera_->transform().setPosition({0.013f, 0, 0.021f});
    // Both list and moved refer to the same refilled object, which is why the earlier matrix was
    // copied by value.
    const auto& moved = build();
    const glm::vec4 a = before * glm::vec4(0, 0, 10, 1), b = moved.shadow.viewProjection * glm::vec4(0, 0, 10, 1);
    // Clip space spans 2 units across 1024 texels, so half the difference times 1024 is the shift
    // in texels. A fractional shift would make shadow edges shimmer as the camera moves.
    const float texelsX = (b.x - a.x) * 0.5f * 1024.0f, texelsY = (b.y - a.y) * 0.5f * 1024.0f;
    EXPECT_NEAR(texelsX, std::round(texelsX), 1e-2f);
    EXPECT_NEAR(texelsY, std::round(texelsY), 1e-2f);

    // No sun, or a quality without a map: no shadow map.
    sun->getComponent<engine::Light>()->setEnabled(false);
    EXPECT_FALSE(build().shadow.enabled);
    // The sun comes back first, so that the quality alone explains the missing map in the next
    // check.
    sun->getComponent<engine::Light>()->setEnabled(true);
    builder_.setQuality(shadowQuality(0.0f));
    EXPECT_FALSE(build().shadow.enabled);
}

TEST_F(DrawList, TheDrawDistanceBringsTheFogInAndBlobsGoUnderEachMovingCarOnce) {
    auto* env = engine().createEntity("Env")->addComponent<engine::RenderEnvironment>();
    env->fogStart = 50.0f;
    env->fogEnd = 150.0f;
    add("Mid", {0, 0, 110}, material("mid"));  // inside the fog's end, outside it at 0.6
    auto q = shadowQuality(0.0f);
    q.shadowMapSize = 0;
    q.blobShadows = true;
    q.drawDistance = 0.6f;
    builder_.setQuality(q);
    // A bit mask of layers: bit 9 is the layer the car is put on below.
    builder_.setBlobShadowLayers(1u << 9);
    // A car: a body with a wheel below it, on the vehicle layer (batched or not: frames pass); a
    // box on another layer.
    engine::Entity* car = engine().createEntity("Car");
    car->transform().setPosition({0, 0, 12});
    car->setLayer(9);
    auto* body = car->addComponent<engine::MeshRenderer>();
    body->setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Cube));
    // Being a child of the car is what joins it to the car's disc, since its own layer is not in
    // the mask.
    engine::Entity* wheel = engine().createEntity("Wheel", &car->transform());  // on the default layer
    wheel->transform().setLocalPosition({1, -0.8f, 0});
    wheel->addComponent<engine::MeshRenderer>()->setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Cube));
    add("Crate", {4, 0, 12}, material("crate"));

    for (int i = 0; i < 12; ++i) build();  // the standing car is batched by now
    const auto& list = build();
    // Draw distance 0.6 scales both fog limits: 50 becomes 30 and 150 becomes 90, which leaves the
    // cube at 110 past the end.
    EXPECT_FLOAT_EQ(list.environment.fogStart, 30.0f);
    EXPECT_FLOAT_EQ(list.environment.fogEnd, 90.0f);
    const auto names = drawn();
    EXPECT_EQ(std::count(names.begin(), names.end(), "mid:0"), 0) << "past the nearer fog's end";
    ASSERT_EQ(list.blobs.size(), 1u) << "one disc for the car's two renderers, none for the crate";
    const render::BlobShadow& blob = list.blobs[0];
    // The wheel's centre is at -0.8 and its half height 0.5, so its bottom is at -1.3; the disc
    // floats 0.12 above that.
    EXPECT_NEAR(blob.center.y, -1.3f + 0.12f, 1e-3f) << "just above the wheel's bottom";
    // Body and wheel together span x from -0.5 to 1.5, a half width of 1; the body alone would
    // give 0.5.
    EXPECT_GT(blob.halfSize.x, 0.9f) << "covers the body and the wheel beside it";
    EXPECT_FALSE(list.shadow.enabled);

    // With a probe of the ground (the window asks the physics world), the disc lies on it.
    builder_.setGroundProbe([](glm::vec3 from, float down) -> std::optional<float> {
        EXPECT_GT(down, 1.0f);
        return from.y - 1.1f;
    });
    // The probe starts at the body's top, y = 0.5, and reports ground 1.1 lower at -0.6. The disc
    // then lies 0.05 above that, and the wheel's bottom no longer matters.
    EXPECT_NEAR(build().blobs.at(0).center.y, 0.5f - 1.1f + 0.05f, 1e-3f) << "on the ground found from the top of the car";
    builder_.setGroundProbe([](glm::vec3, float) -> std::optional<float> { return std::nullopt; });
    EXPECT_NEAR(build().blobs.at(0).center.y, -1.3f + 0.12f, 1e-3f) << "nothing found: as without a probe";
}
