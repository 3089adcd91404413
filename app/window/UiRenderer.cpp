/*
 * Draws the UI's quads and texts over whatever the framebuffer holds. render() first walks the
 * lists in painting order, finds a texture for each item and gathers triangles into batches, then
 * uploads the vertices once and issues one draw call per batch. Textures come from three places:
 * the shared TextureCache for files, glyph atlases for text, and pictures made at run time. The
 * last two are uploaded and owned here. Creation, rendering and destruction need the GL context
 * current.
 */
#include "UiRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "GlShader.h"
#include "platform/ui/RuntimeImages.h"
#include "platform/ui/UiResources.h"

namespace window {

namespace {

// Takes positions in pixels from the bottom-left and maps them to clip space: on a screen 1920
// wide, x = 480 becomes 480 / 1920 * 2 - 1 = -0.5.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Glyph atlases have one channel, so for text the red value is coverage that scales the colour's
// alpha. Other quads multiply the texture by the colour, and white_ therefore leaves a plain
// colour as it is.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uAlphaOnly;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uAlphaOnly > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Rounds to nearest after clamping, so 0.5 becomes 128 and values above 1 become 255 instead of
// wrapping round.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

/// A clip rectangle in whole pixels (the scissor box).
glm::ivec4 scissorOf(const ui::Rect& r) {
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height)};
}

}  // namespace

engine::Result<std::unique_ptr<UiRenderer>> UiRenderer::create(TextureCache& textures, engine::Engine& engine) {
    std::unique_ptr<UiRenderer> r(new UiRenderer(textures, engine));
    auto program = buildProgram("UI", kUiVertex, kUiFragment);
    if (!program) return engine::makeError(program.error());
    r->program_ = *program;
    r->screenLocation_ = gl::GetUniformLocation(r->program_, "uScreen");
    r->textureLocation_ = gl::GetUniformLocation(r->program_, "uTexture");
    r->alphaOnlyLocation_ = gl::GetUniformLocation(r->program_, "uAlphaOnly");
    gl::GenVertexArrays(1, &r->vao_);
    gl::GenBuffers(1, &r->buffer_);
    // The vertex array records the attribute layout and the buffer it reads, so render() need not
    // describe them again. Attribute numbers 0 to 2 must match the locations in the vertex shader.
    gl::BindVertexArray(r->vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, r->buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    gl::EnableVertexAttribArray(2);
    // Normalised bytes: the shader sees 255 as 1.0.
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
    gl::BindVertexArray(0);
    return r;
}

UiRenderer::~UiRenderer() {
    // Textures of image files belong to the TextureCache and are left to it.
    for (auto& [id, uploaded] : atlases_) gl::DeleteTextures(1, &uploaded.texture);
    for (auto& [name, uploaded] : runtimeImages_) gl::DeleteTextures(1, &uploaded.texture);
    gl::DeleteBuffers(1, &buffer_);
    gl::DeleteVertexArrays(1, &vao_);
    gl::DeleteProgram(program_);
}

GLuint UiRenderer::atlasTexture(const ui::GlyphAtlas& atlas) {
    // An atlas takes in glyphs as texts need them (the fallback font's, say): the same image with
    // more glyphs is uploaded again; a grown one has a new id and texture.
    auto it = atlases_.find(atlas.id);
    if (it != atlases_.end() && it->second.revision == atlas.revision) return it->second.texture;
    // A changed revision is uploaded into the same texture name, so batches already gathered this
    // frame with that name remain valid.
    const bool fresh = it == atlases_.end();
    GLuint texture = fresh ? 0 : it->second.texture;
    if (fresh) gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    // Rows are one byte per texel without padding. With GL's default alignment of 4, an atlas 510
    // wide would be read as 512 bytes a row and come out slanted.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
    if (fresh) {
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    atlases_[atlas.id] = {texture, atlas.revision};
    return texture;
}

// Appends a quad as two triangles, joining the last batch if texture, mode and clipping agree.
// Only neighbours are joined, because moving a quad to an earlier batch would change what is
// painted on top: textures A, B, A make three batches.
void UiRenderer::addQuad(const glm::vec2 (&c)[4], const glm::vec2 (&uvs)[4], const engine::Color& color, GLuint texture, bool alphaOnly,
                         bool clipped, const glm::ivec4& clip) {
    // The clip rectangle matters only when clipping is on, so unclipped quads join whatever theirs
    // holds.
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().alphaOnly != alphaOnly ||
        batches_.back().clipped != clipped || (clipped && batches_.back().clip != clip)) {
        batches_.push_back({texture, alphaOnly, clipped, clip, static_cast<GLint>(vertices_.size()), 0});
    }
    const std::uint8_t rgba[4] = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    // Corners 0-1-2 and 0-2-3; no index buffer is used, so two corners are repeated and a quad
    // takes six vertices.
    for (int i : {0, 1, 2, 0, 2, 3}) {
        Vertex v{c[i], uvs[i], {rgba[0], rgba[1], rgba[2], rgba[3]}};
        vertices_.push_back(v);
    }
    batches_.back().count += 6;
}

GLuint UiRenderer::runtimeTexture(std::string_view name) {
    if (auto it = runtimeImages_.find(std::string(name)); it != runtimeImages_.end()) return it->second.texture;
    std::shared_ptr<const engine::Image> image = ui::RuntimeImages::of(engine_).find(name);
    // A missing picture is not recorded, so the name is looked up again next time and shows once
    // the picture exists.
    if (!image || image->empty()) return textures_.white();
    // Pictures list their top row first; GL's v = 0 is the bottom.
    const std::size_t row = static_cast<std::size_t>(image->width) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(image->height));
    for (int y = 0; y < image->height; ++y) {
        std::memcpy(flipped.data() + static_cast<std::size_t>(image->height - 1 - y) * row,
                    image->rgba.data() + static_cast<std::size_t>(y) * row, row);
    }
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The picture is held by a reference that can expire, which lets render() see when its last
    // owner has gone.
    runtimeImages_[std::string(name)] = {texture, image};
    return texture;
}

void UiRenderer::render(std::span<const ui::DrawList* const> lists, glm::ivec2 framebuffer) {
    drawCalls_ = 0;
    // Pictures no widget shows any more give their textures back.
    for (auto it = runtimeImages_.begin(); it != runtimeImages_.end();) {
        if (it->second.image.expired()) {
            gl::DeleteTextures(1, &it->second.texture);
            it = runtimeImages_.erase(it);
        } else {
            ++it;
        }
    }
    // The list pointers must not be null. With no lists at all this also returns.
    if (std::all_of(lists.begin(), lists.end(), [](const ui::DrawList* list) { return list->empty(); })) return;
    // Clearing keeps the vectors' capacity, so later frames can reuse the memory.
    vertices_.clear();
    batches_.clear();
    ui::UiResources& fonts = ui::UiResources::of(engine_);
    for (const ui::DrawList* list : lists) {
        for (const ui::DrawItem& item : list->items()) {
            if (item.kind == ui::DrawItem::Kind::Quad) {
                const ui::DrawQuad& q = list->quad(item);
                const glm::ivec4 clip = q.clipped ? scissorOf(q.clip) : glm::ivec4(0);
                const GLuint texture = ui::RuntimeImages::isRuntimeName(q.texture) ? runtimeTexture(q.texture) : textures_.get(q.texture);
                addQuad(q.corners, q.uvs, q.color, texture, false, q.clipped, clip);
                continue;
            }
            const ui::DrawText& t = list->text(item);
            const ui::Font& font = fonts.fontFile(t.font);
            glyphs_.clear();
            font.layout(t.text, t.size, t.position, glyphs_);
            if (glyphs_.empty()) continue;
            // Asked for after the layout, so glyphs which that step added to the atlas are part of
            // the upload.
            const GLuint atlas = atlasTexture(font.atlas(t.size));
            const glm::ivec4 clip = t.clipped ? scissorOf(t.clip) : glm::ivec4(0);
            for (const ui::PlacedGlyph& g : glyphs_) {
                // Same corner order as other quads: bottom-left, top-left, top-right,
                // bottom-right, with the texture coordinates following it.
                const glm::vec2 corners[4] = {g.min, {g.min.x, g.max.y}, g.max, {g.max.x, g.min.y}};
                const glm::vec2 uvs[4] = {{g.uv.x, g.uv.y}, {g.uv.x, g.uv.w}, {g.uv.z, g.uv.w}, {g.uv.z, g.uv.y}};
                addQuad(corners, uvs, t.color, atlas, true, t.clipped, clip);
            }
        }
    }
    if (vertices_.empty()) return;

    gl::Viewport(0, 0, framebuffer.x, framebuffer.y);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha gets its own factors so that it adds up as coverage: 0.5 over an empty target leaves
    // 0.5, where the colour's factors would leave 0.25.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(program_);
    // At least 1, because the vertex shader divides by it.
    gl::Uniform2f(screenLocation_, static_cast<float>(std::max(framebuffer.x, 1)), static_cast<float>(std::max(framebuffer.y, 1)));
    gl::Uniform1i(textureLocation_, 0);
    gl::BindVertexArray(vao_);
    // The array buffer binding is not part of the vertex array, so it is bound again for the
    // upload below.
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Replaces the whole storage, so the driver need not wait for draws that still read the
    // previous frame's vertices.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    gl::ActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        if (b.clipped) {
            gl::Enable(GL_SCISSOR_TEST);
            // GL's scissor box also starts at the bottom-left, so the clip needs no flip.
            gl::Scissor(b.clip.x, b.clip.y, b.clip.z, b.clip.w);
        } else {
            gl::Disable(GL_SCISSOR_TEST);
        }
        gl::BindTexture(GL_TEXTURE_2D, b.texture);
        gl::Uniform1f(alphaOnlyLocation_, b.alphaOnly ? 1.0f : 0.0f);
        gl::DrawArrays(GL_TRIANGLES, b.first, b.count);
        ++drawCalls_;
    }
    // A scissor left on would also limit a later clear. Depth testing and culling stay off, so
    // drawing that needs them must enable them again.
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
}

}  // namespace window
