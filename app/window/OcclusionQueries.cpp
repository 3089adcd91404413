/*
 * Asks the GPU whether a static chunk's bounding box would show any pixel, and uses the answer in
 * the next frame to tell whether the chunk is hidden. Within a frame, beginFrame() collects
 * finished queries, beginCamera() decides whether a slot's answers still fit its view, hidden()
 * reads them and test() issues new ones. That order matters because answers are matched by frame
 * number. Whatever is uncertain counts as visible: a late answer, a camera that jumped, an eye
 * close to the box.
 */
#include "OcclusionQueries.h"

#include <glm/gtc/type_ptr.hpp>

#include "GlShader.h"

namespace window {

namespace {

// Scales a cube with corners at ±1 by the box's half size and moves it to the centre, so one
// vertex buffer serves every box.
const char* kBoxVertex = R"(
layout(location = 0) in vec3 aCorner;
uniform vec3 uCenter;
uniform vec3 uExtents;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(uCenter + aCorner * uExtents, 1.0); }
)";

const char* kBoxFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
)";

constexpr std::uint64_t kForgetAfter = 120;  ///< frames without a test before a chunk's query is deleted
constexpr float kMargin = 0.25f;             ///< metres added around a box, against depth rounding
constexpr float kSteadyMetres = 2.0f;        ///< a camera moving farther between two frames jumps
constexpr float kSteadyCosine = 0.985f;      ///< cos 10°: a camera turning farther jumps

}  // namespace

engine::Result<std::unique_ptr<OcclusionQueries>> OcclusionQueries::create() {
    auto program = buildProgram("occlusion box", kBoxVertex, kBoxFragment);
    if (!program) return engine::makeError(program.error());
    std::unique_ptr<OcclusionQueries> q(new OcclusionQueries());
    q->program_ = *program;
    q->boxCenter_ = gl::GetUniformLocation(q->program_, "uCenter");
    q->boxExtents_ = gl::GetUniformLocation(q->program_, "uExtents");
    q->viewProjection_ = gl::GetUniformLocation(q->program_, "uViewProjection");
    // A corner's index holds its signs as bits, 1 for +x, 2 for +y and 4 for +z: corner 5 is (1,
    // −1, 1). The 36 indices make six faces of two triangles.
    const float corners[24] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1};
    const std::uint8_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 2, 6, 0, 6, 4,
                                    1, 5, 7, 1, 7, 3, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6};
    gl::GenVertexArrays(1, &q->vao_);
    gl::GenBuffers(1, &q->vertices_);
    gl::GenBuffers(1, &q->indices_);
    gl::BindVertexArray(q->vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, q->vertices_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    // The vertex array remembers this binding, so it must still be bound here; test() then binds
    // only the array.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, q->indices_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof faces, faces, GL_STATIC_DRAW);
    gl::BindVertexArray(0);
    return q;
}

OcclusionQueries::~OcclusionQueries() {
    for (auto& [key, query] : queries_) gl::DeleteQueries(1, &query.id);
    gl::DeleteBuffers(1, &vertices_);
    gl::DeleteBuffers(1, &indices_);
    gl::DeleteVertexArrays(1, &vao_);
    gl::DeleteProgram(program_);
}

// Grows the box on every side and checks that the eye is within it on all three axes. With a
// nearClip of 0.3 it grows by 0.25 + 0.6 + 1 = 1.85.
bool OcclusionQueries::near(const engine::Bounds& bounds, const glm::vec3& eye, float nearClip) {
    // Inside the box, or so close that the near plane may cut its faces away.
    const glm::vec3 outside = glm::abs(eye - bounds.center) - bounds.extents - glm::vec3(kMargin + 2.0f * nearClip + 1.0f);
    return outside.x <= 0.0f && outside.y <= 0.0f && outside.z <= 0.0f;
}

void OcclusionQueries::beginFrame() {
    ++frame_;
    tested_ = 0;
    for (auto& [key, query] : queries_) {
        if (query.issued == 0) continue;
        GLuint available = 0;
        gl::GetQueryObjectuiv(query.id, GL_QUERY_RESULT_AVAILABLE, &available);
        // Asking for a result that is not ready would stall until the GPU catches up, so the query
        // stays pending.
        if (!available) continue;
        GLuint any = 1;
        gl::GetQueryObjectuiv(query.id, GL_QUERY_RESULT, &any);
        query.visible = any != 0;
        // Records the frame of the test, not of the reading: a test from frame 10 read in frame 12
        // stores 10, which hidden() rejects because 10 + 1 is not 12.
        query.answered = query.issued;
        query.issued = 0;
    }
}

void OcclusionQueries::beginCamera(std::size_t slot, const glm::vec3& eye, const glm::vec3& forward) {
    if (slot >= kSlots) return;
    View& view = views_[slot];
    // Must be worked out before the stored view is overwritten. A slot not used before has a zero
    // forward, so the dot product is 0 and it is not steady.
    view.steady = view.frame + 1 == frame_ && glm::distance(eye, view.eye) <= kSteadyMetres && glm::dot(forward, view.forward) >= kSteadyCosine;
    view.eye = eye;
    view.forward = forward;
    view.frame = frame_;
}

bool OcclusionQueries::hidden(const engine::Mesh& mesh, std::size_t slot, const glm::vec3& eye, float nearClip) const {
    if (slot >= kSlots || !views_[slot].steady) return false;
    const auto it = queries_.find(key(mesh, slot));
    // Only last frame's answer counts: an older one may be from another view.
    if (it == queries_.end() || it->second.visible || it->second.answered + 1 != frame_) return false;
    return !near(mesh.bounds(), eye, nearClip);
}

void OcclusionQueries::test(const std::vector<const engine::Mesh*>& meshes, std::size_t slot, const glm::mat4& viewProjection,
                            const glm::vec3& eye, float nearClip) {
    if (slot >= kSlots || meshes.empty()) return;
    gl::UseProgram(program_);
    gl::UniformMatrix4fv(viewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    gl::BindVertexArray(vao_);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_FALSE);
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    for (const engine::Mesh* mesh : meshes) {
        const engine::Bounds& bounds = mesh->bounds();
        // Without a test there is no answer next frame, so hidden() returns false for this chunk.
        if (near(bounds, eye, nearClip)) continue;
        Query& query = queries_[key(*mesh, slot)];
        if (query.id == 0) gl::GenQueries(1, &query.id);
        if (query.issued != 0) continue;  // the last test has not been answered yet
        gl::Uniform3fv(boxCenter_, 1, glm::value_ptr(bounds.center));
        const glm::vec3 extents = bounds.extents + glm::vec3(kMargin);
        gl::Uniform3fv(boxExtents_, 1, glm::value_ptr(extents));
        gl::BeginQuery(GL_ANY_SAMPLES_PASSED, query.id);
        gl::DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
        gl::EndQuery(GL_ANY_SAMPLES_PASSED);
        query.issued = frame_;
        ++tested_;
    }
    // Colour writes are switched back on, while depth writes and face culling stay off for
    // whatever is drawn next.
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::BindVertexArray(0);
}

void OcclusionQueries::endFrame() {
    for (auto it = queries_.begin(); it != queries_.end();) {
        const Query& q = it->second;
        const std::uint64_t last = std::max(q.issued, q.answered);
        // A pending query is kept however old it is. One last answered for frame 10 is deleted in
        // frame 131, the first for which 10 + 120 is smaller.
        if (q.issued == 0 && last + kForgetAfter < frame_) {
            gl::DeleteQueries(1, &it->second.id);
            it = queries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace window
