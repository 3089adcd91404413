#pragma once
// Occlusion culling of static chunks with the previous frame's answers: after a camera's opaque
// surfaces, the bounding box of every chunk in view is tested against the depth buffer (no colour,
// no depth written); the next frame skips the chunks whose box showed no pixel. Answers are only
// read once the driver has them, never waited for, and only last frame's count; a chunk without
// one is drawn. A chunk that comes into sight is therefore drawn one frame late; one the camera
// is in (or nearly) is always drawn, and so is everything in the frame after a camera jumps
// (moves more than 2 m or turns more than 10° since the frame before), whose answers were for
// another view.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GlApi.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Result.h"

namespace window {

class OcclusionQueries {
public:
    /// Needs the current context; the message says what the driver lacks.
    static engine::Result<std::unique_ptr<OcclusionQueries>> create();
    ~OcclusionQueries();
    OcclusionQueries(const OcclusionQueries&) = delete;
    OcclusionQueries& operator=(const OcclusionQueries&) = delete;

    /// Starts a frame: collects the answers that have arrived.
    void beginFrame();
    /// Starts camera `slot` (0…7; later ones are not culled) of this frame, at `eye` looking along
    /// `forward` (unit length).
    void beginCamera(std::size_t slot, const glm::vec3& eye, const glm::vec3& forward);
    /// True when the chunk `mesh` (world-space bounds) was hidden from camera `slot` last frame.
    bool hidden(const engine::Mesh& mesh, std::size_t slot, const glm::vec3& eye, float nearClip) const;
    /// Tests the boxes of `meshes` against the current depth buffer for camera `slot`. Leaves
    /// the depth test on, colour and depth writes and face culling off, and its own program bound.
    void test(const std::vector<const engine::Mesh*>& meshes, std::size_t slot, const glm::mat4& viewProjection, const glm::vec3& eye,
              float nearClip);
    /// Forgets chunks not tested for a while (their meshes may be gone).
    void endFrame();

    std::uint32_t tested() const { return tested_; }  ///< boxes tested this frame

private:
    struct Query {
        GLuint id = 0;
        std::uint64_t issued = 0;    ///< frame of the pending test, 0 when none is pending
        std::uint64_t answered = 0;  ///< frame whose test gave `visible`
        bool visible = true;
    };
    OcclusionQueries() = default;
    static std::uint64_t key(const engine::Mesh& mesh, std::size_t slot) { return mesh.id() * kSlots + slot; }
    static bool near(const engine::Bounds& bounds, const glm::vec3& eye, float nearClip);
    static constexpr std::size_t kSlots = 8;
    struct View {
        glm::vec3 eye{0.0f}, forward{0.0f};
        std::uint64_t frame = 0;  ///< when the slot was last drawn
        bool steady = false;      ///< last frame's answers hold for this frame's view
    };
    std::array<View, kSlots> views_{};

    GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0;
    GLint boxCenter_ = -1, boxExtents_ = -1, viewProjection_ = -1;
    std::unordered_map<std::uint64_t, Query> queries_;
    std::uint64_t frame_ = 0;
    std::uint32_t tested_ = 0;
};

}  // namespace window
