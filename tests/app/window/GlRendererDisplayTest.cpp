// The GL renderer on hand-made draw lists, in a window of the virtual display (see
// WindowDisplayTest.cpp): occlusion culling of static chunks, with last frame's answers.

#include <cstdlib>
#include <filesystem>

#include <chrono>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Primitives.h"
#include "window/GlApi.h"
#include "window/GlRenderer.h"
#include "window/TextureCache.h"
#include "window/Window.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

/// A world-space box, as static chunks hold them.
engine::MeshPtr box(glm::vec3 centre, glm::vec3 size) {
    const auto& cube = engine::sharedPrimitive(engine::PrimitiveType::Cube);
    auto mesh = std::make_shared<engine::Mesh>("Box");
    std::vector<glm::vec3> positions;
    for (const glm::vec3& p : cube->positions()) positions.push_back(centre + p * size);
    mesh->setPositions(std::move(positions));
    mesh->setNormals(cube->normals());
    mesh->setIndices(cube->indices());
    return mesh;
}

class GlRendererRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run this under xvfb-run, as ctest does";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window::requestGlContext();
        window_ = SDL_CreateWindow("gl renderer test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        std::string missing;
        ASSERT_TRUE(gl::load(&SDL_GL_GetProcAddress, missing)) << missing;
        textures_ = std::make_unique<window::TextureCache>(std::filesystem::temp_directory_path());
        auto made = window::GlRenderer::create(*textures_);
        ASSERT_TRUE(made) << made.error();
        renderer_ = std::move(*made);

        render::CameraDraw& camera = frame_.cameras.emplace_back();
        camera.viewport = {0, 0, kWidth, kHeight};
        camera.projection = glm::perspectiveLH_NO(glm::radians(60.0f), static_cast<float>(kWidth) / kHeight, 0.3f, 500.0f);
        camera.viewProjection = camera.projection;  // at the origin, looking along +z
        camera.farClip = 500.0f;
        frame_.hasSun = true;
        frame_.sunDirection = glm::normalize(glm::vec3(0.3f, -1.0f, 0.6f));
        frame_.sunColor = glm::vec3(1.0f);
        red_.setColor(engine::Color{0.9f, 0.1f, 0.1f, 1.0f});
    }
    void TearDown() override {
        renderer_.reset();
        textures_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    /// Draws the chunks (opaque, in this order) and returns the centre pixel's colour.
    glm::ivec3 draw(const std::vector<std::pair<engine::MeshPtr, const engine::Material*>>& chunks) {
        render::CameraDraw& camera = frame_.cameras[0];
        camera.items.clear();
        camera.order.clear();
        for (const auto& [mesh, material] : chunks) {
            camera.order.push_back(static_cast<std::uint32_t>(camera.items.size()));
            camera.items.push_back({mesh.get(), material, 0, glm::mat4(1.0f), true});
        }
        camera.opaqueCount = static_cast<std::uint32_t>(camera.items.size());
        renderer_->render(frame_, {kWidth, kHeight});
        unsigned char rgba[4] = {};
        gl::ReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        SDL_GL_SwapWindow(window_);
        return {rgba[0], rgba[1], rgba[2]};
    }
    static bool isRed(glm::ivec3 c) { return c.r > 110 && c.r > 2 * c.g && c.r > 2 * c.b; }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<window::TextureCache> textures_;
    std::unique_ptr<window::GlRenderer> renderer_;
    render::FrameDrawList frame_;
    engine::Material wallMaterial_{engine::Color{0.8f, 0.8f, 0.8f, 1.0f}, "wall"};
    engine::Material red_;
};

}  // namespace

TEST_F(GlRendererRun, AChunkHiddenBehindAWallIsSkippedUntilTheWallGoes) {
    const auto wall = box({0, 0, 10}, {40, 40, 1});
    const auto target = box({0, 0, 60}, {4, 4, 4});
    const std::vector<std::pair<engine::MeshPtr, const engine::Material*>> both{{wall, &wallMaterial_}, {target, &red_}};

    EXPECT_FALSE(isRed(draw(both)));
    EXPECT_EQ(renderer_->stats().chunksHidden, 0u) << "no answer yet: everything is drawn";
    EXPECT_EQ(renderer_->stats().occlusionTests, 2u);
    int frames = 1;
    while (renderer_->stats().chunksHidden == 0 && frames < 5) {
        draw(both);
        ++frames;
    }
    EXPECT_EQ(renderer_->stats().chunksHidden, 1u) << "the target, behind the wall";
    EXPECT_EQ(renderer_->stats().triangles, 12u);

    // A camera that jumps does not go by the answers for its old view, for one frame.
    render::CameraDraw& camera = frame_.cameras[0];
    camera.position = {0, 0, -5};
    camera.view = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    camera.viewProjection = camera.projection * camera.view;
    draw(both);
    EXPECT_EQ(renderer_->stats().chunksHidden, 0u);
    draw(both);
    EXPECT_EQ(renderer_->stats().chunksHidden, 1u);

    // The wall goes: the target's box shows this frame, so it is drawn from the next one on.
    draw({{target, &red_}});
    const glm::ivec3 seen = draw({{target, &red_}});
    EXPECT_EQ(renderer_->stats().chunksHidden, 0u);
    EXPECT_TRUE(isRed(seen)) << seen.r << " " << seen.g << " " << seen.b;
}

TEST_F(GlRendererRun, AChunkAroundTheCameraIsAlwaysDrawn) {
    // The camera stands inside the big box; a wall inside it, right in front, hides its far walls.
    const auto room = box({0, 0, 0}, {30, 30, 30});
    const auto screen = box({0, 0, 3}, {40, 40, 0.5f});
    for (int i = 0; i < 4; ++i) draw({{screen, &wallMaterial_}, {room, &red_}});
    EXPECT_EQ(renderer_->stats().chunksHidden, 0u);
    EXPECT_EQ(renderer_->stats().occlusionTests, 1u) << "only the screen's box is tested";
}

namespace {

/// The pixel a world point lands on.
glm::ivec2 pixelOf(const render::CameraDraw& camera, glm::vec3 world) {
    const glm::vec4 clip = camera.viewProjection * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth), static_cast<int>((ndc.y * 0.5f + 0.5f) * kHeight)};
}

glm::ivec3 readPixel(glm::ivec2 p) {
    unsigned char rgba[4] = {};
    gl::ReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

}  // namespace

TEST_F(GlRendererRun, TheSunsShadowMapDarkensTheGroundUnderACasterAndOnlyThere) {
    // Ground under the camera's view, a box floating 4 m above it, the sun slanting towards the
    // camera, so the box's shadow falls in front of it, in sight.
    const auto ground = box({0, -3, 20}, {40, 1, 40});
    const auto caster = box({0, 2, 16}, {3, 1, 3});
    frame_.sunDirection = glm::normalize(glm::vec3(0.0f, -1.0f, -0.6f));
    render::CameraDraw& camera = frame_.cameras[0];
    camera.items = {{ground.get(), &wallMaterial_, 0, glm::mat4(1.0f), true}, {caster.get(), &wallMaterial_, 0, glm::mat4(1.0f), true}};
    camera.order = {0, 1};
    camera.opaqueCount = 2;
    const glm::vec3 shadowed(0.0f, -2.5f, 16.0f - 4.0f * 0.6f);  // under the box's centre, along the light
    const glm::vec3 open(8.0f, -2.5f, 12.0f);

    auto drawWithShadow = [&](bool on) {
        render::ShadowDraw& shadow = frame_.shadow;
        shadow = {};
        if (on) {
            const glm::vec3 centre(0, -2.5f, 15);
            const glm::mat4 view = glm::lookAtLH(centre - frame_.sunDirection * 40.0f, centre, glm::vec3(0, 0, 1));
            shadow.enabled = true;
            shadow.mapSize = 512;
            shadow.distance = 100.0f;
            shadow.viewProjection = glm::orthoLH_NO(-25.0f, 25.0f, -25.0f, 25.0f, 0.0f, 80.0f) * view;
            shadow.texelMetres = 50.0f / 512.0f;
            shadow.depthMetres = 80.0f;
            shadow.casters = camera.items;
        }
        renderer_->setQuality({.msaaSamples = 0, .fxaa = false, .shadowMapSize = on ? 512 : 0, .shadowDistance = 100.0f,
                               .shadowTaps = 1, .blobShadows = false, .drawDistance = 1.0f});
        renderer_->render(frame_, {kWidth, kHeight});
        const glm::ivec3 under = readPixel(pixelOf(camera, shadowed));
        const glm::ivec3 lit = readPixel(pixelOf(camera, open));
        SDL_GL_SwapWindow(window_);
        return std::pair{under, lit};
    };
    const auto [underLit, openLit] = drawWithShadow(false);
    const auto [underShadow, openShadow] = drawWithShadow(true);
    EXPECT_LT(underShadow.g, underLit.g * 0.75f) << "the ground under the box is in its shadow";
    EXPECT_NEAR(openShadow.g, openLit.g, 3) << "the ground beside it is lit as before";
    EXPECT_GT(renderer_->stats().shadowDrawCalls, 0u);
}

TEST_F(GlRendererRun, MultisamplingAndFxaaBlendTheEdgesOfWhatIsDrawn) {
    // A red box against the sky: with four samples or the FXAA pass, pixels along its slanted
    // edge are mixtures of the two.
    const auto wall = box({0, 0, 10}, {4, 4, 1});
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::radians(20.0f), glm::vec3(0, 0, 1));
    render::CameraDraw& camera = frame_.cameras[0];
    camera.items = {{wall.get(), &red_, 0, glm::mat4(1.0f), true}};
    camera.order = {0};
    camera.opaqueCount = 1;
    camera.viewProjection = camera.projection * tilt;
    auto countMixed = [&](int samples, bool fxaa = false) {
        renderer_->setQuality(
            {.msaaSamples = samples, .fxaa = fxaa, .shadowMapSize = 0, .shadowDistance = 0, .blobShadows = false, .drawDistance = 1});
        renderer_->render(frame_, {kWidth, kHeight});
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        gl::ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        SDL_GL_SwapWindow(window_);
        int mixed = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // Neither the red box (blue near 0… it is lit red) nor the sky (blue well above red).
            const int r = pixels[i], b = pixels[i + 2];
            if (r > 60 && b > 40 && r > b + 20 && r < 2 * b + 40) ++mixed;
        }
        return mixed;
    };
    const int without = countMixed(0);
    const int with = countMixed(4);
    EXPECT_EQ(renderer_->stats().msaaSamples, 4u) << "Mesa's software renderer offers four samples";
    EXPECT_GT(with, without + 20) << "edge pixels mixing box and sky";
    const int smoothed = countMixed(0, true);
    EXPECT_TRUE(renderer_->stats().fxaa);
    EXPECT_GT(smoothed, without + 20) << "FXAA: edge pixels mixing box and sky";
}

TEST_F(GlRendererRun, AReducedViewIsScaledUpToFillTheWindow) {
    // The same red box against the sky, drawn at the window's size and at half of it: the
    // smoothing pass scales the half-size picture up, so the box and the sky are where they were
    // (a wrong viewport or texel size would leave the box in a corner, or stretched).
    const auto wall = box({0, 0, 10}, {4, 4, 1});
    render::CameraDraw& camera = frame_.cameras[0];
    camera.items = {{wall.get(), &red_, 0, glm::mat4(1.0f), true}};
    camera.order = {0};
    camera.opaqueCount = 1;
    auto draw = [&](float scale, bool fxaa = true) {
        renderer_->setQuality({.msaaSamples = 0, .fxaa = fxaa, .shadowMapSize = 0, .shadowDistance = 0, .blobShadows = false,
                               .drawDistance = 1, .renderScale = scale});
        renderer_->render(frame_, {kWidth, kHeight});
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        gl::ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        SDL_GL_SwapWindow(window_);
        return pixels;
    };
    const auto full = draw(1.0f);
    EXPECT_EQ(renderer_->stats().sceneSize, glm::ivec2(kWidth, kHeight));
    const auto half = draw(0.5f);
    EXPECT_EQ(renderer_->stats().sceneSize, glm::ivec2(kWidth / 2, kHeight / 2));
    EXPECT_TRUE(renderer_->stats().fxaa);
    int differ = 0, red = 0;
    for (std::size_t i = 0; i < full.size(); i += 4) {
        const bool redFull = full[i] > 2 * full[i + 2], redHalf = half[i] > 2 * half[i + 2];
        if (redFull) ++red;
        if (redFull != redHalf) ++differ;
    }
    EXPECT_GT(red, kWidth * kHeight / 10) << "the box is in sight";
    // Only along the box's outline, a pixel or two wide, may the two pictures disagree.
    EXPECT_LT(differ, kWidth * kHeight / 25) << "the half-size picture covers the window as the full one does";

    // Without the smoothing pass a reduced view is scaled up all the same (low quality).
    const auto plain = draw(0.5f, false);
    EXPECT_EQ(renderer_->stats().sceneSize, glm::ivec2(kWidth / 2, kHeight / 2));
    EXPECT_FALSE(renderer_->stats().fxaa);
    int differPlain = 0;
    for (std::size_t i = 0; i < full.size(); i += 4) {
        if ((full[i] > 2 * full[i + 2]) != (plain[i] > 2 * plain[i + 2])) ++differPlain;
    }
    EXPECT_LT(differPlain, kWidth * kHeight / 25) << "scaled up without smoothing";
}

TEST_F(GlRendererRun, ABlobShadowDarkensTheGroundUnderItWithoutAShadowMap) {
    const auto ground = box({0, -3, 20}, {40, 1, 40});
    render::CameraDraw& camera = frame_.cameras[0];
    camera.items = {{ground.get(), &wallMaterial_, 0, glm::mat4(1.0f), true}};
    camera.order = {0};
    camera.opaqueCount = 1;
    const glm::vec3 under(0.0f, -2.5f, 12.0f), beside(6.0f, -2.5f, 12.0f);
    renderer_->setQuality({});
    frame_.blobs.clear();
    renderer_->render(frame_, {kWidth, kHeight});
    const glm::ivec3 before = readPixel(pixelOf(camera, under));
    SDL_GL_SwapWindow(window_);
    frame_.blobs.push_back({{0.0f, -2.5f + 0.12f, 12.0f}, {2.0f, 3.0f}});
    renderer_->render(frame_, {kWidth, kHeight});
    const glm::ivec3 after = readPixel(pixelOf(camera, under));
    const glm::ivec3 besideAfter = readPixel(pixelOf(camera, beside));
    SDL_GL_SwapWindow(window_);
    EXPECT_LT(after.g, before.g * 0.7f) << "the disc's middle is dark";
    EXPECT_NEAR(besideAfter.g, before.g, 3) << "the ground beside it is as it was";
    EXPECT_EQ(renderer_->stats().blobShadows, 1u);
}

TEST_F(GlRendererRun, ATextureReadAheadIsDrawnWithItsMipmapsNearAndFar) {
    // A 64 × 64 checker of red and blue texels, in a content folder's textures/: the cache's
    // worker reads it ahead of use. Far away the wall is minified to a few pixels, drawn from
    // the small mip levels made on the CPU: an incomplete chain would sample black.
    const auto root = std::filesystem::temp_directory_path() / ("drivesim-gl-textures-" + std::to_string(SDL_GetTicks()));
    std::filesystem::create_directories(root / "textures");
    std::vector<unsigned char> checker(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* t = &checker[static_cast<std::size_t>(y * 64 + x) * 4];
            const bool red = (x + y) % 2 == 0;
            t[0] = red ? 255 : 0, t[1] = 0, t[2] = red ? 0 : 255, t[3] = 255;
        }
    }
    ASSERT_TRUE(stbi_write_png((root / "textures/Checker.png").string().c_str(), 64, 64, 4, checker.data(), 64 * 4));
    renderer_.reset();
    textures_ = std::make_unique<window::TextureCache>(root);
    auto made = window::GlRenderer::create(*textures_);
    ASSERT_TRUE(made) << made.error();
    renderer_ = std::move(*made);
    for (int i = 0; i < 500 && textures_->uploadReady(1.0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(textures_->size(), 1u) << "uploaded ahead of use";
    EXPECT_NE(textures_->get("textures/Checker.png"), textures_->white());

    engine::Material material{engine::Color::white(), "checker"};
    material.texture = "textures/Checker.png";
    material.textureOffset = glm::vec2(0.5f / 64.0f);  // the centre pixel on a texel's centre, not between two
    material.smoothness = 0.0f;
    frame_.environment.fog = false;
    const auto wall = [](float z, float half) {
        auto mesh = std::make_shared<engine::Mesh>("Wall");
        mesh->setPositions({{-half, -half, z}, {-half, half, z}, {half, half, z}, {half, -half, z}});
        mesh->setNormals(std::vector<glm::vec3>(4, glm::vec3(0, 0, -1)));
        mesh->setUvs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        mesh->setIndices({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});  // both windings: one of them faces the camera
        return mesh;
    };
    const glm::ivec3 near = draw({{wall(2.0f, 4.0f), &material}});
    EXPECT_GT(std::abs(near.r - near.b), 100) << "magnified, one texel fills the pixel: " << near.r << "," << near.g << "," << near.b;
    const glm::ivec3 far = draw({{wall(60.0f, 0.5f), &material}});  // 64 texels on two or three pixels
    EXPECT_LT(std::abs(far.r - far.b), 30) << "the small levels blend red and blue: " << far.r << "," << far.g << "," << far.b;
    EXPECT_GT(std::min(far.r, far.b), far.g + 30);
    renderer_.reset();
    textures_.reset();
    std::filesystem::remove_all(root);
}
