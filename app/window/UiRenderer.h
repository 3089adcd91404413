#pragma once
// Draws the UI's draw lists (ui::DrawList, as the toolkit builds them; platform/render/UiLayer.h
// says which lists a frame has) over the frame: quads and text in list order, batched while the
// texture and clip rectangle stay the same. Text is drawn with the UI toolkit's fonts (the
// engine's ui::UiResources, by the file each run names): the font places the glyphs, and the
// renderer uploads each of its glyph atlases, again when glyphs were added to it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "GlApi.h"
#include "TextureCache.h"
#include "platform/engine/Image.h"
#include "platform/engine/Result.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Font.h"

namespace engine {
class Engine;
}

namespace window {

class UiRenderer {
public:
    /// Text is drawn with the fonts of `engine`'s UI resources.
    static engine::Result<std::unique_ptr<UiRenderer>> create(TextureCache& textures, engine::Engine& engine);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Draws the lists one after the other, each in its painting order.
    void render(std::span<const ui::DrawList* const> lists, glm::ivec2 framebuffer);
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
    UiRenderer(TextureCache& textures, engine::Engine& engine) : textures_(textures), engine_(engine) {}
    GLuint atlasTexture(const ui::GlyphAtlas& atlas);
    /// The texture of a picture made at run time (ui::RuntimeImages), uploaded on first use and
    /// deleted once no widget holds the picture; white while the name is unknown.
    GLuint runtimeTexture(std::string_view name);
    void addQuad(const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4], const engine::Color& color, GLuint texture, bool alphaOnly,
                 bool clipped, const glm::ivec4& clip);

    TextureCache& textures_;
    engine::Engine& engine_;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0;
    GLint screenLocation_ = -1, textureLocation_ = -1, alphaOnlyLocation_ = -1;
    struct UploadedAtlas {
        GLuint texture = 0;
        std::uint64_t revision = 0;  ///< of the pixels uploaded
    };
    std::unordered_map<std::uint64_t, UploadedAtlas> atlases_;  ///< by atlas id
    struct UploadedImage {
        GLuint texture = 0;
        std::weak_ptr<const engine::Image> image;
    };
    std::unordered_map<std::string, UploadedImage> runtimeImages_;  ///< by runtime name
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<ui::PlacedGlyph> glyphs_;
    std::uint32_t drawCalls_ = 0;
};

}  // namespace window
