/*
 * Draws a rectangle as textured quads: it finds the picture, cuts the rectangle into pieces for
 * the sprite's type and fill, and adds a quad for each visible piece to the draw list. The atlas
 * and sprite pointers are cached against the resources' generation, so draw and the resolved
 * getters call resolve before reading them. buildSpritePieces works purely on the geometry it is
 * given, in local units; draw then takes the corners to the screen and skips pieces outside the
 * clip.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Atlas.h"
#include "platform/ui/RuntimeImages.h"
#include "platform/ui/UiResources.h"

namespace ui {

Sprite::Sprite() { raycastTarget = true; }

void Sprite::setAtlas(std::string name) {
    if (name == atlas_) return;
    atlas_ = std::move(name);
    // The old pointers stay in place until the next resolve replaces them, so they must not be
    // read before it. Clearing warned_ lets the new name log a warning of its own.
    resolvedGeneration_ = 0;
    warned_ = false;
}

void Sprite::setSpriteName(std::string name) {
    if (name == spriteName_) return;
    spriteName_ = std::move(name);
    resolvedGeneration_ = 0;
    warned_ = false;
}

// NaN compares false with both limits and would pass through std::clamp unchanged, so it becomes 0
// first.
void Sprite::setFillAmount(float amount) { fillAmount_ = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f); }

void Sprite::resolve(UiResources& resources) {
    // The cached pointers are used only while the generation they were found in is current; any
    // other generation repeats both lookups.
    if (resolvedGeneration_ == resources.generation()) return;
    atlasPtr_ = atlas_.empty() ? nullptr : resources.atlas(atlas_);
    spritePtr_ = atlasPtr_ && !spriteName_.empty() ? atlasPtr_->find(spriteName_) : nullptr;
    // Reports a sprite name that a found atlas lacks, once until the atlas or sprite name is
    // changed.
    if (atlasPtr_ && !spriteName_.empty() && !spritePtr_ && !warned_) {
        warned_ = true;
        engine::logWarning("The UI atlas \"" + atlas_ + "\" has no sprite \"" + spriteName_ + "\"; it draws as a plain colour", &entity());
    }
    resolvedGeneration_ = resources.generation();
}

const Atlas* Sprite::resolvedAtlas() {
    resolve(UiResources::of(engine()));
    return atlasPtr_;
}

const AtlasSprite* Sprite::resolvedSprite() {
    resolve(UiResources::of(engine()));
    return spritePtr_;
}

void Sprite::snapToNativeSize() {
    // Leaves the size alone when no sprite resolves.
    if (const AtlasSprite* s = resolvedSprite()) size = s->size();
}

void Sprite::setImage(std::shared_ptr<const engine::Image> image) {
    image_ = std::move(image);
    // A null or empty image leaves the name empty, which is what sends draw back to the atlas
    // sprite.
    imageName_ = image_ && !image_->empty() ? RuntimeImages::of(engine()).add(image_) : std::string();
}

void Sprite::draw(DrawContext& context) {
    resolve(context.resources);
    SpriteGeometry g;
    g.rect = localRect();
    std::string_view texture;
    if (!imageName_.empty()) {
        texture = imageName_;  // the whole picture; uvs 0…1
    } else if (spritePtr_) {
        // The atlas cannot be null here, since a sprite is only ever found through one. With
        // neither image nor sprite the texture name stays empty and the quad is a plain colour.
        texture = atlasPtr_->texture();
        g.uvMin = spritePtr_->uvMin;
        g.uvMax = spritePtr_->uvMax;
        // One UI unit per image pixel; borders shrink together when the sprite is smaller.
        glm::vec4 b = spritePtr_->border;
        // Left and right borders of 30 each on a rectangle 40 wide scale by 40/60 to about 20
        // each, leaving no middle column. Testing the sum against 0 avoids dividing by zero.
        const float fitX = b.x + b.z > g.rect.width && b.x + b.z > 0 ? g.rect.width / (b.x + b.z) : 1.0f;
        const float fitY = b.y + b.w > g.rect.height && b.y + b.w > 0 ? g.rect.height / (b.y + b.w) : 1.0f;
        g.border = {b.x * fitX, b.y * fitY, b.z * fitX, b.w * fitY};
        const glm::vec2 uvPerPixel = (g.uvMax - g.uvMin) / spritePtr_->size();
        // Uses the full border, not the shrunken one, so a small sprite squeezes its whole border
        // picture instead of cutting part of it off.
        g.uvBorder = {b.x * uvPerPixel.x, b.y * uvPerPixel.y, b.z * uvPerPixel.x, b.w * uvPerPixel.y};
    }
    // Kept between calls to reuse its memory; it must be cleared each time because
    // buildSpritePieces appends.
    thread_local std::vector<SpritePiece> pieces;
    pieces.clear();
    buildSpritePieces(g, type, fillMethod, fillOrigin, fillClockwise, fillAmount_, pieces);
    DrawQuad quad;
    quad.color = context.tint * color;
    quad.texture = texture;
    quad.clip = context.clip;
    quad.clipped = context.clipped;
    quad.depth = depth;
    quad.widget = instanceId();
    for (const SpritePiece& piece : pieces) {
        for (int i = 0; i < 4; ++i) {
            quad.corners[i] = context.toScreen.apply(piece.corners[i]);
            quad.uvs[i] = piece.uvs[i];
        }
        quad.fan = piece.fan;
        // The test uses the box around the four screen corners, so a piece is skipped only when
        // even that box misses the clip. Partly visible pieces go into the list whole, with the
        // clip alongside.
        if (quad.clipped && context.clip.intersect(boundsOf({quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]})).empty()) {
            continue;
        }
        context.list.addQuad(quad);
    }
}

namespace {

void addRect(const Rect& r, glm::vec2 uv0, glm::vec2 uv1, std::vector<SpritePiece>& out) {
    // Dropping empty rectangles lets addSliced pass all nine cells: without borders, only the
    // middle one remains.
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    SpritePiece p;
    p.corners[0] = {r.x, r.y};
    p.corners[1] = {r.x, r.y + r.height};
    p.corners[2] = {r.x + r.width, r.y + r.height};
    p.corners[3] = {r.x + r.width, r.y};
    p.uvs[0] = {uv0.x, uv0.y};
    p.uvs[1] = {uv0.x, uv1.y};
    p.uvs[2] = {uv1.x, uv1.y};
    p.uvs[3] = {uv1.x, uv0.y};
    out.push_back(p);
}

void addSliced(const SpriteGeometry& g, std::vector<SpritePiece>& out) {
    const Rect& r = g.rect;
    // Four cut lines per axis make a 3×3 grid. A rectangle from 0 with width 100, left border 10
    // and right border 20 is cut at 0, 10, 80 and 100; the texture is cut at matching places, so
    // the middle takes up the stretch.
    const float xs[4] = {r.x, r.x + g.border.x, r.x + r.width - g.border.z, r.x + r.width};
    const float ys[4] = {r.y, r.y + g.border.y, r.y + r.height - g.border.w, r.y + r.height};
    const float us[4] = {g.uvMin.x, g.uvMin.x + g.uvBorder.x, g.uvMax.x - g.uvBorder.z, g.uvMax.x};
    const float vs[4] = {g.uvMin.y, g.uvMin.y + g.uvBorder.y, g.uvMax.y - g.uvBorder.w, g.uvMax.y};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            addRect(Rect::fromMinMax({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}), {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, out);
        }
    }
}

/// The radial fill as a fan around the centre, in unit-square coordinates (0…1 both ways).
void addRadial(const SpriteGeometry& g, FillOrigin origin, bool clockwise, float amount, std::vector<SpritePiece>& out) {
    // Angles are degrees clockwise from straight up; the origin's edge centre is where it starts.
    float start = 0.0f;
    switch (origin) {
        case FillOrigin::Top: start = 0.0f; break;
        case FillOrigin::Right: start = 90.0f; break;
        case FillOrigin::Bottom: start = 180.0f; break;
        case FillOrigin::Left: start = 270.0f; break;
    }
    const float sweep = amount * 360.0f;
    // Gives the point where a ray from the centre meets the unit square's outline. Scaling the
    // direction so that its larger component becomes 0.5 does this: at 45° both components become
    // 0.5 and the point is the corner (1, 1).
    const auto onEdge = [&](float relative) {
        const float a = glm::radians(clockwise ? start + relative : start - relative);
        const glm::vec2 d(std::sin(a), std::cos(a));
        return glm::vec2(0.5f) + d * (0.5f / std::max(std::abs(d.x), std::abs(d.y)));
    };
    // The start, at most four corners and the end make six points, so the array has room.
    glm::vec2 points[7];
    int count = 0;
    points[count++] = onEdge(0.0f);
    // The square's corners sit at 45°, 135°, 225° and 315°; those inside the sweep are outline points.
    // Relative to the start they come in order from the first one past it.
    const float firstCorner = std::fmod((clockwise ? 45.0f - start : start - 45.0f) + 720.0f, 90.0f);
    // Each start is a multiple of 90°, so the first corner comes 45° after it in either direction.
    // An amount of 0.5 sweeps 180° and gives outline points at 0°, 45°, 135° and 180°.
    for (float rel = firstCorner; rel < sweep; rel += 90.0f) {
        if (rel > 0.0f) points[count++] = onEdge(rel);
    }
    points[count++] = onEdge(sweep);

    const glm::vec2 size = g.rect.size();
    const auto local = [&](glm::vec2 unit) { return g.rect.min() + unit * size; };
    const auto uv = [&](glm::vec2 unit) { return g.uvMin + unit * (g.uvMax - g.uvMin); };
    // Two fan triangles per piece: (centre, p[i], p[i+1]) and (centre, p[i+1], p[i+2]).
    for (int i = 0; i + 1 < count; i += 2) {
        const glm::vec2 c(0.5f);
        const glm::vec2 a = points[i], b = points[i + 1];
        // When only one triangle is left, its last point is repeated, so the piece keeps four
        // corners and the second triangle has no area.
        const glm::vec2 d = i + 2 < count ? points[i + 2] : points[i + 1];
        SpritePiece p;
        p.fan = true;
        const glm::vec2 unit[4] = {c, a, b, d};
        for (int k = 0; k < 4; ++k) {
            p.corners[k] = local(unit[k]);
            p.uvs[k] = uv(unit[k]);
        }
        out.push_back(p);
    }
}

}  // namespace

void buildSpritePieces(const SpriteGeometry& g, SpriteType type, FillMethod method, FillOrigin origin, bool clockwise, float amount,
                       std::vector<SpritePiece>& out) {
    // Sliced and Simple sprites ignore the amount; only Filled goes on to the cutting below.
    if (type == SpriteType::Sliced) {
        addSliced(g, out);
        return;
    }
    // A full fill is the same single rectangle for every method, so addRadial is not asked for a
    // whole turn.
    if (type == SpriteType::Simple || amount >= 1.0f) {
        addRect(g.rect, g.uvMin, g.uvMax, out);
        return;
    }
    if (amount <= 0.0f) return;
    Rect r = g.rect;
    glm::vec2 uv0 = g.uvMin, uv1 = g.uvMax;
    switch (method) {
        case FillMethod::Horizontal:
            // From the right, a rectangle at x = 0 with width 200 and amount 0.25 starts at x =
            // 150 and is 50 wide, showing the last quarter of the texture. The shift needs the
            // full width, so the width shrinks afterwards. Any origin but Right fills from the
            // left.
            if (origin == FillOrigin::Right) {
                r.x += r.width * (1.0f - amount);
                uv0.x = uv1.x - (uv1.x - uv0.x) * amount;
            } else {
                uv1.x = uv0.x + (uv1.x - uv0.x) * amount;
            }
            r.width *= amount;
            addRect(r, uv0, uv1, out);
            break;
        case FillMethod::Vertical:
            // Any origin but Top fills upwards from the bottom, including the default Left.
            if (origin == FillOrigin::Top) {
                r.y += r.height * (1.0f - amount);
                uv0.y = uv1.y - (uv1.y - uv0.y) * amount;
            } else {
                uv1.y = uv0.y + (uv1.y - uv0.y) * amount;
            }
            r.height *= amount;
            addRect(r, uv0, uv1, out);
            break;
        case FillMethod::Radial360: addRadial(g, origin, clockwise, amount, out); break;
    }
}

// The names and the fill amount go through their setters, so scene values also mark the cache
// stale and get clamped.
void Sprite::describe(engine::ComponentType<Sprite>& type) {
    type.inherit<Widget>()
        .property<std::string>("atlas", [](Sprite& s, const std::string& name) { s.setAtlas(name); })
        .property<std::string>("spriteName", [](Sprite& s, const std::string& name) { s.setSpriteName(name); })
        .field("spriteType", &Sprite::type)
        .field("fillMethod", &Sprite::fillMethod)
        .field("fillOrigin", &Sprite::fillOrigin)
        .field("fillClockwise", &Sprite::fillClockwise)
        .property<float>("fillAmount", [](Sprite& s, const float& amount) { s.setFillAmount(amount); });
}

}  // namespace ui
