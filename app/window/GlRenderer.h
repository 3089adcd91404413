#pragma once
// The GL half of drawing a frame: uploads the meshes a draw list names (again when their
// version changes), clears and draws each camera's viewport — opaque runs as instanced draws
// (static chunks as plain ones), the sky where they left the screen uncovered, then transparent
// items — with one sun, hemisphere ambient light, up to eight point lights and distance fog.
//
// Static chunks hidden behind nearer surfaces last frame are skipped (OcclusionQueries.h).
//
// Each item is drawn with the cheapest shader variant that shows it: lit or unlit, with or
// without a texture or vertex colours, with the point-light loop only when the camera has point
// lights, with the shadow-map lookup only when the quality draws one.
//
// The sun's shadow: a depth map drawn from the sun before the cameras (the draw list's casters),
// looked up with the hardware's 2 × 2 comparison by the lit surfaces of the camera it covers,
// fading out at its distance; without one (low quality) soft discs under the moving casters.
// Anti-aliasing: the cameras draw into a multisampled framebuffer resolved into the window's, or
// into a texture that an FXAA pass smooths into the window's (a view drawn smaller is smoothed at
// its own size, then scaled up by a plain filtered pass, which alone scales low's view up).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GlApi.h"
#include "OcclusionQueries.h"
#include "TextureCache.h"
#include "platform/engine/Result.h"
#include "platform/render/WorldDrawList.h"

namespace window {

struct RenderStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t instances = 0;
    std::uint64_t triangles = 0;
    std::uint32_t meshUploads = 0;  ///< meshes uploaded this frame (new or changed)
    std::uint32_t meshesResident = 0;
    std::uint32_t chunksHidden = 0;    ///< static chunks in view skipped as hidden last frame (OcclusionQueries)
    std::uint32_t occlusionTests = 0;  ///< chunk boxes tested against the depth buffer
    std::uint32_t shadowDrawCalls = 0;    ///< of drawCalls, into the sun's shadow map
    std::uint64_t shadowTriangles = 0;    ///< of triangles, into the sun's shadow map
    std::uint32_t msaaSamples = 0;        ///< samples per pixel the 3D view was drawn with (0: none)
    bool fxaa = false;                    ///< the 3D view's edges were smoothed by the FXAA pass
    glm::ivec2 sceneSize{0};              ///< pixels the 3D view was drawn at (scaled up to the window, by FXAA or a plain pass)
    std::uint32_t blobShadows = 0;        ///< discs drawn under cars (no shadow map)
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
    void render(const render::FrameDrawList& frame, glm::ivec2 framebuffer);
    const RenderStats& stats() const { return stats_; }
    /// The driver's GL_RENDERER text ("llvmpipe (LLVM 15.0.6, 256 bits)", a GPU's name).
    const std::string& glRenderer() const { return glRenderer_; }
    /// Multisampling (clamped to what the driver offers) and the shadow map's use; the shadow
    /// map's size and reach come with each frame's draw list (DrawListBuilder::setQuality).
    void setQuality(const render::QualitySettings& quality);
    const render::QualitySettings& quality() const { return quality_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        std::uint64_t version = 0;
        std::weak_ptr<const engine::Mesh> owner;
        bool drawable = false;
        bool instanced = true;  ///< the vertex array takes matrix columns from the instance buffer
    };
    struct MeshUniforms {
        GLint viewProjection, uvTransform, texture, color, emission, specular, cameraPosition, sunDirection, sunColor, ambientSky,
            ambientGround, fogColor, fog, pointCount, pointPosition, pointColor, glowDirection, glowColor, shadowMatrix, shadowMap,
            shadowParams;
    };
    struct MeshProgram {
        GLuint program = 0;
        MeshUniforms u{};
        std::uint64_t cameraSerial = 0;  ///< the camera whose uniforms the program holds
    };
    struct SkyUniforms {
        GLint inverseViewProjection, sky, horizon, ground, sunDirection, sunColor, hasSun;
    };
    // Mesh shader variants: bits of the index into meshPrograms_.
    static constexpr unsigned kLit = 1, kTextured = 2, kPointLights = 4, kWorldSpace = 8, kVertexColors = 16, kShadows = 32,
                              kShadowTaps4 = 64, kMeshVariants = 128;
    struct BlobUniforms {
        GLint viewProjection, center, halfSize, cameraPosition, fog;
    };

    explicit GlRenderer(TextureCache& textures) : textures_(textures) {}
    GpuMesh* prepare(const engine::Mesh& mesh, bool instanced);
    static void setInstanced(GpuMesh& gpu, bool instanced);
    void release(GpuMesh& mesh);
    void drawSky(const render::FrameDrawList& frame, const render::CameraDraw& camera);
    void drawShadowMap(const render::ShadowDraw& shadow);
    void drawBlobs(const render::FrameDrawList& frame, const render::CameraDraw& camera);
    void uploadInstances();
    bool ensureShadowMap(int size);
    void releaseShadowMap();
    bool ensureMultisample(glm::ivec2 size, int samples);
    void releaseMultisample();
    bool ensureSceneTexture(glm::ivec2 size);
    void releaseSceneTexture();
    bool ensureSmoothedTexture(glm::ivec2 size);
    void releaseSmoothedTexture();
    void drawItems(const render::FrameDrawList& frame, const render::CameraDraw& camera, std::size_t slot);
    static unsigned variantFor(const render::DrawItem& item, const render::CameraDraw& camera, bool shadowed, bool taps4);
    MeshProgram& useProgram(unsigned variant, const render::FrameDrawList& frame, const render::CameraDraw& camera);
    void setMaterial(const MeshProgram& program, const engine::Material& material);

    TextureCache& textures_;
    std::array<MeshProgram, kMeshVariants> meshPrograms_{};
    GLuint skyProgram_ = 0;
    SkyUniforms sky_{};
    std::array<GLuint, 2> shadowPrograms_{};        ///< depth only: instanced, world-space chunks
    std::array<GLint, 2> shadowViewProjection_{};
    GLuint blobProgram_ = 0;
    BlobUniforms blob_{};
    render::QualitySettings quality_{};
    GLint maxSamples_ = 0;
    std::string glRenderer_;
    GLuint shadowFramebuffer_ = 0, shadowTexture_ = 0;
    int shadowMapSize_ = 0;
    bool shadowReady_ = false;            ///< this frame's shadow map is drawn
    glm::mat4 shadowMatrix_{1.0f};        ///< world → the map's texture coordinates and depth
    glm::vec3 shadowParams_{0.0f};
    GLuint msaaFramebuffer_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    glm::ivec2 msaaSize_{0};
    int msaaSamplesMade_ = 0;
    GLuint sceneFramebuffer_ = 0, sceneTexture_ = 0, sceneDepth_ = 0;  ///< the picture FXAA smooths
    glm::ivec2 sceneSize_{0};
    GLuint fxaaProgram_ = 0;
    GLint fxaaTexel_ = -1, fxaaScene_ = -1;
    GLuint smoothedFramebuffer_ = 0, smoothedTexture_ = 0;  ///< a reduced view, smoothed at its own size
    glm::ivec2 smoothedSize_{0};
    bool smoothedFailed_ = false;
    GLuint scaleProgram_ = 0;  ///< scales a reduced view up without smoothing it
    GLint scaleScene_ = -1;
    bool reportedShadowFailure_ = false, reportedMultisampleFailure_ = false, reportedFxaaFailure_ = false;
    std::uint64_t cameraSerial_ = 0;  ///< increases with every camera drawn
    GLuint emptyVao_ = 0;
    GLuint instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;  ///< matrices the instance buffer holds
    std::vector<glm::mat4> instances_;
    std::unique_ptr<OcclusionQueries> occlusion_;
    std::vector<const engine::Mesh*> chunks_, hiddenChunks_;  ///< of the camera being drawn
    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::uint64_t frames_ = 0;
    bool reportedGlError_ = false;
    RenderStats stats_;
};

}  // namespace window
