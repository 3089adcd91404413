#pragma once
// Draws a UI draw list over the frame: quads and text in list order, batched while the
// texture and clip rectangle stay the same.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Font.h"
#include "GlApi.h"
#include "TextureCache.h"
#include "UiDrawList.h"
#include "platform/engine/Result.h"

namespace window {

class UiRenderer {
public:
    /// `font` draws runs that name no font, and those whose font cannot be read.
    static engine::Result<std::unique_ptr<UiRenderer>> create(TextureCache& textures, Font& font);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void render(const UiDrawList& list, glm::ivec2 framebuffer);
    std::uint32_t drawCalls() const { return drawCalls_; }

private:
    struct Vertex {
        glm::vec2 position;
        glm::vec2 uv;
        std::uint8_t color[4];
    };
    struct Batch {
        GLuint texture = 0;
        bool alphaOnly = false;  ///< text: the texture holds coverage in its red channel
        bool clipped = false;
        glm::ivec4 clip{0};
        GLint first = 0;
        GLsizei count = 0;
    };
    UiRenderer(TextureCache& textures, Font& font) : textures_(textures), font_(font) {}
    GLuint atlasTexture(const GlyphAtlas& atlas);
    Font& fontFor(const std::string& file);
    void addQuad(const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4], const engine::Color& color, GLuint texture, bool alphaOnly,
                 bool clipped, const glm::ivec4& clip);

    TextureCache& textures_;
    Font& font_;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0;
    GLint screenLocation_ = -1, textureLocation_ = -1, alphaOnlyLocation_ = -1;
    std::unordered_map<std::uint64_t, GLuint> atlases_;
    std::unordered_map<std::string, std::unique_ptr<Font>> fonts_;  ///< by file; null: unreadable
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<PlacedGlyph> glyphs_;
    std::uint32_t drawCalls_ = 0;
};

}  // namespace window
