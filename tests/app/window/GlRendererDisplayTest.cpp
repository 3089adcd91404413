// The GL renderer on hand-made draw lists, in a window of the virtual display (see
// WindowDisplayTest.cpp): occlusion culling of static chunks, with last frame's answers.

#include <cstdlib>
#include <filesystem>

#include <SDL.h>
#include <gtest/gtest.h>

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
