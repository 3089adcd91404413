#pragma once
// The GL half of drawing a frame: uploads the meshes a draw list names (again when their
// version changes), clears and draws each camera's viewport — sky, opaque runs as instanced
// draws, then transparent items — with one sun, hemisphere ambient light, up to eight point
// lights and distance fog.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DrawList.h"
#include "GlApi.h"
#include "TextureCache.h"
#include "platform/engine/Result.h"

namespace window {

struct RenderStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t instances = 0;
    std::uint64_t triangles = 0;
    std::uint32_t meshUploads = 0;  ///< meshes uploaded this frame (new or changed)
    std::uint32_t meshesResident = 0;
};

class GlRenderer {
public:
    /// Builds the shaders on the current context; the message says what failed.
    static engine::Result<std::unique_ptr<GlRenderer>> create(TextureCache& textures);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Draws the frame into the current framebuffer of `framebuffer` pixels. With no camera the
    /// screen is cleared to a dark grey.
    void render(const FrameDrawList& frame, glm::ivec2 framebuffer);
    const RenderStats& stats() const { return stats_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        std::uint64_t version = 0;
        std::weak_ptr<const engine::Mesh> owner;
        bool drawable = false;
    };
    struct MeshUniforms {
        GLint viewProjection, uvTransform, texture, color, emission, smoothness, unlit, cameraPosition, sunDirection, sunColor,
            ambientSky, ambientGround, fogColor, fog, pointCount, pointPosition, pointColor;
    };
    struct SkyUniforms {
        GLint inverseViewProjection, sky, horizon, ground, sunDirection, sunColor, hasSun;
    };

    explicit GlRenderer(TextureCache& textures) : textures_(textures) {}
    GpuMesh* prepare(const engine::Mesh& mesh);
    void release(GpuMesh& mesh);
    void drawSky(const FrameDrawList& frame, const CameraDraw& camera);
    void drawItems(const FrameDrawList& frame, const CameraDraw& camera);
    void setMaterial(const engine::Material& material);

    TextureCache& textures_;
    GLuint meshProgram_ = 0, skyProgram_ = 0;
    MeshUniforms mesh_{};
    SkyUniforms sky_{};
    GLuint emptyVao_ = 0;
    GLuint instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;  ///< matrices the instance buffer holds
    std::vector<glm::mat4> instances_;
    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::uint64_t frames_ = 0;
    bool reportedGlError_ = false;
    RenderStats stats_;
};

}  // namespace window
