/*
 * Turns a JSON sprite list and the header of its PNG into a lookup from sprite name to pixel
 * rectangle, border and texture coordinates. Loading reads the text and hands it to the parser,
 * which takes the real image size from the PNG and measures each rectangle against it. The first
 * problem ends the parse with an error, so a half-filled atlas is not handed out. Lookups then go
 * from name to index to an element of the sprite vector.
 */
#include "platform/ui/Atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"

namespace ui {

namespace {
using Json = nlohmann::json;

// PNG stores integers high byte first, so the bytes 00 00 02 00 give 512. Each byte is widened to
// 32 unsigned bits before its shift, and the result does not depend on the machine's byte order.
std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
}  // namespace

engine::Result<glm::ivec2> readPngSize(const std::filesystem::path& file) {
    // 24 bytes reach just past the height: the signature (8), the first chunk's length (4) and
    // type (4), then width and height (4 each). The pixels are not decoded.
    const auto head24 = engine::readRegularFileHead(file, 24);
    if (!head24) return engine::makeError("cannot read the image " + file.string() + " (" + head24.error().message + ")");
    const std::string& bytes = *head24;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, because the signature and chunk type comparisons read from the
    // buffer without checking its end.
    if (bytes.size() != 24 || !std::equal(std::begin(kSignature), std::end(kSignature), head) ||
        std::string_view(bytes.data() + 12, 4) != "IHDR") {
        return engine::makeError("the image " + file.string() + " is not a PNG file");
    }
    // PNG sizes are 1 … 2^31 − 1 pixels; anything else is a damaged header.
    const std::uint32_t width = bigEndian(head + 16), height = bigEndian(head + 20);
    constexpr std::uint32_t kMaxSide = 0x7FFFFFFFu;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return engine::makeError("the image " + file.string() + " is not a PNG file (its size is " + std::to_string(width) +
                                 " × " + std::to_string(height) + ")");
    }
    return glm::ivec2(static_cast<int>(width), static_cast<int>(height));
}

engine::Result<std::unique_ptr<Atlas>> Atlas::load(const std::filesystem::path& contentRoot, std::string_view name) {
    const std::filesystem::path file = contentRoot / "ui" / (std::string(name) + ".json");
    const auto text = engine::readRegularFile(file, engine::kMaxContentFileBytes);
    if (!text) {
        return engine::makeError("cannot read the atlas " + file.string() + " (" + text.error().message +
                                 "); generate it with tools/ui/make_atlases.py or fix the sprite's atlas name");
    }
    return parse(contentRoot, file, *text);
}

engine::Result<std::unique_ptr<Atlas>> Atlas::parse(const std::filesystem::path& contentRoot, const std::filesystem::path& file,
                                                    std::string_view json) {
    const std::string where = "atlas " + file.string() + ": ";
    auto parsed = engine::parseJsonText(json, file.string());
    if (!parsed) return engine::makeError("atlas " + parsed.error().message);
    const Json& doc = *parsed;
    if (!doc.is_object()) return engine::makeError(where + "not a JSON object");
    if (!doc.contains("image") || !doc["image"].is_string()) return engine::makeError(where + "needs \"image\": the PNG file beside it");
    if (!doc.contains("sprites") || !doc["sprites"].is_array()) return engine::makeError(where + "needs a \"sprites\" list");

    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Atlas> atlas(new Atlas());
    atlas->name_ = file.stem().string();
    const std::filesystem::path image = file.parent_path() / doc["image"].get<std::string>();
    auto size = readPngSize(image);
    if (!size) return engine::makeError(where + size.error().message);
    atlas->imageSize_ = *size;
    // Both keys are optional, but one that is present must equal the size in the PNG header. This
    // catches a JSON file that no longer belongs to its image, whose rectangles would cut out the
    // wrong pixels.
    for (const char* key : {"width", "height"}) {
        if (!doc.contains(key)) continue;
        const int actual = key[0] == 'w' ? size->x : size->y;
        if (!doc[key].is_number_integer() || doc[key].get<std::int64_t>() != actual) {
            return engine::makeError(where + "\"" + key + "\" is " + doc[key].dump() + " but the image is " + std::to_string(actual) +
                                     " pixels; re-run the generator");
        }
    }
    std::error_code ec;
    const auto relative = std::filesystem::relative(image, contentRoot, ec);
    // When no relative path can be formed, the image path itself is the name. The generic form
    // uses forward slashes on each platform, so texture names do not vary between systems.
    atlas->texture_ = (ec || relative.empty() ? image : relative).generic_string();

    const glm::vec2 imageSize(*size);
    for (std::size_t i = 0; i < doc["sprites"].size(); ++i) {
        const Json& s = doc["sprites"][i];
        const std::string at = where + "sprite " + std::to_string(i) + ": ";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return engine::makeError(at + "needs a \"name\"");
        AtlasSprite sprite;
        sprite.name = s["name"].get<std::string>();
        const std::string named = where + "sprite \"" + sprite.name + "\": ";
        // A missing rect becomes a null value, which fails the array test below and gets the same
        // message as a malformed one.
        const Json& r = s.contains("rect") ? s["rect"] : Json();
        if (!r.is_array() || r.size() != 4 || !std::all_of(r.begin(), r.end(), [](const Json& v) { return v.is_number_integer(); })) {
            return engine::makeError(named + "\"rect\" must be [x, y, width, height] in whole pixels");
        }
        // Checked in 64 bits before anything is narrowed or added: a rect past the image is an
        // error however large its numbers are.
        const auto part = [&](std::size_t k) -> std::int64_t {
            // A huge unsigned number could turn negative or small when read as a signed one. It is
            // replaced by 2147483648, one more than the largest possible image side, so the range
            // test below refuses it.
            return r[k].is_number_unsigned() && r[k].get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX) ? std::int64_t{INT32_MAX} + 1
                                                                                                                      : r[k].get<std::int64_t>();
        };
        const std::int64_t x = part(0), y = part(1), w = part(2), h = part(3);
        // Width and height are compared with the room left after x and y. In an image 512 pixels
        // wide, x = 500 accepts a width of 12 and refuses 13; x = 512 leaves no room, so even a
        // width of 1 fails.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > size->x || y > size->y || w > size->x - x || h > size->y - y) {
            return engine::makeError(named + "\"rect\" lies outside the " + std::to_string(size->x) + " × " + std::to_string(size->y) + " image");
        }
        sprite.rect = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
        if (s.contains("border")) {
            const Json& b = s["border"];
            if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const Json& v) { return v.is_number(); })) {
                return engine::makeError(named + "\"border\" must be [left, bottom, right, top] in pixels");
            }
            // Borders beyond the largest image side are refused before they are narrowed to floats.
            if (!std::all_of(b.begin(), b.end(), [](const Json& v) { return std::fabs(v.get<double>()) <= 2147483647.0; })) {
                return engine::makeError(named + "\"border\" must be non-negative and fit inside the sprite");
            }
            sprite.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
            // In the border, x and z are left and right, y and w bottom and top, while the rect
            // keeps its width in z and height in w. The sums may equal the side: 10 + 22 in a
            // sprite 32 pixels wide is accepted and leaves no middle.
            if (glm::any(glm::lessThan(sprite.border, glm::vec4(0.0f))) || sprite.border.x + sprite.border.z > static_cast<float>(sprite.rect.z) ||
                sprite.border.y + sprite.border.w > static_cast<float>(sprite.rect.w)) {
                return engine::makeError(named + "\"border\" must be non-negative and fit inside the sprite");
            }
        }
        // Rect rows count down from the top but v points up, so the lower edge, y + height, gives
        // the smaller v. In a 512 × 512 image the rect [0, 0, 128, 64] gives uvMin (0, 0.875) and
        // uvMax (0.25, 1).
        sprite.uvMin = {static_cast<float>(sprite.rect.x) / imageSize.x, 1.0f - static_cast<float>(sprite.rect.y + sprite.rect.w) / imageSize.y};
        sprite.uvMax = {static_cast<float>(sprite.rect.x + sprite.rect.z) / imageSize.x, 1.0f - static_cast<float>(sprite.rect.y) / imageSize.y};
        // The current count is the index this sprite gets from the push_back below, so the two
        // steps must stay in this order. Indices stay valid when the vector grows, where pointers
        // would not.
        if (!atlas->byName_.emplace(sprite.name, atlas->sprites_.size()).second) {
            return engine::makeError(named + "appears more than once; sprite names must be unique");
        }
        atlas->sprites_.push_back(std::move(sprite));
    }
    return atlas;
}

const AtlasSprite* Atlas::find(std::string_view spriteName) const {
    // The transparent hash and comparison let a string_view be looked up without building a
    // std::string. The pointer returned leads into this atlas's own vector and must not outlive
    // it.
    auto it = byName_.find(spriteName);
    return it == byName_.end() ? nullptr : &sprites_[it->second];
}

}  // namespace ui
