#pragma once
// A sprite: a rectangle from an atlas (or a plain colour), drawn simple, nine-sliced or filled.
//
// Fills show a fraction of the sprite, for bars and gauges: Horizontal and Vertical cut the
// rectangle (and its texture) from the fill origin; Radial360 sweeps from the origin's edge
// centre around the middle, clockwise unless told otherwise. The draw list gets the geometry with
// the fill applied: smaller quads, or fan-shaped ones for radial fills.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/FieldCodec.h"
#include "platform/engine/Image.h"
#include "platform/ui/Widget.h"

namespace ui {

class Atlas;
struct AtlasSprite;

enum class SpriteType : std::uint8_t { Simple, Sliced, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };
/// Where a fill starts: Horizontal uses Left/Right, Vertical Bottom/Top, Radial360 any edge.
enum class FillOrigin : std::uint8_t { Left, Right, Bottom, Top };

class Sprite : public Widget {
public:
    static void describe(engine::ComponentType<Sprite>& type);  ///< the fields scene files may set
    Sprite();

    SpriteType type = SpriteType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;  ///< radial fills

    /// The atlas's name (content/ui/<name>.json); empty draws a plain colour.
    const std::string& atlas() const { return atlas_; }
    void setAtlas(std::string name);
    const std::string& spriteName() const { return spriteName_; }
    void setSpriteName(std::string name);
    /// 0…1; only a Filled sprite uses it.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);

    /// The loaded atlas and sprite, or null (missing atlas or name; logged once).
    const Atlas* resolvedAtlas();
    const AtlasSprite* resolvedSprite();
    /// Sets `size` to the sprite's size in its atlas (one UI unit per image pixel).
    void snapToNativeSize();

    /// A picture made at run time (a fetched image) shown whole over the rectangle, in place of
    /// the atlas sprite; null goes back to the atlas sprite (or plain colour). The sprite keeps
    /// the picture while it shows it.
    void setImage(std::shared_ptr<const engine::Image> image);
    const std::shared_ptr<const engine::Image>& image() const { return image_; }

    void draw(DrawContext& context) override;

private:
    void resolve(UiResources& resources);
    std::string atlas_;
    std::string spriteName_;
    float fillAmount_ = 1.0f;
    const Atlas* atlasPtr_ = nullptr;
    const AtlasSprite* spritePtr_ = nullptr;
    std::uint64_t resolvedGeneration_ = 0;  ///< resources generation at the last resolve; 0 = stale
    bool warned_ = false;
    std::shared_ptr<const engine::Image> image_;
    std::string imageName_;  ///< the picture's name in RuntimeImages
};

/// Texture corners of a quad piece: `uvMin`/`uvMax` span the whole sprite.
struct SpriteGeometry {
    Rect rect;               ///< local rectangle
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{1.0f};
    glm::vec4 border{0.0f};  ///< local units: left, bottom, right, top (Sliced)
    glm::vec4 uvBorder{0.0f};///< the same in texture coordinates
};

/// One piece: four local corners (bottom-left, top-left, top-right, bottom-right order for
/// rectangles; centre first for fan pieces) and their texture coordinates.
struct SpritePiece {
    glm::vec2 corners[4];
    glm::vec2 uvs[4];
    bool fan = false;
};

/// The pieces of a sprite of a given type and fill, in local units; no pieces for an empty fill.
void buildSpritePieces(const SpriteGeometry& geometry, SpriteType type, FillMethod method, FillOrigin origin, bool clockwise,
                       float amount, std::vector<SpritePiece>& out);

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::SpriteType, Simple, Sliced, Filled);
DRIVESIM_ENUM_NAMES(ui::FillMethod, Horizontal, Vertical, Radial360);
DRIVESIM_ENUM_NAMES(ui::FillOrigin, Left, Right, Bottom, Top);
