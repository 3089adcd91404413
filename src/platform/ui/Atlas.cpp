#include "platform/ui/Atlas.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace ui {

namespace {
using Json = nlohmann::json;

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
}  // namespace

engine::Result<glm::ivec2> readPngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::makeError("cannot read the image " + file.string());
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.gcount() != static_cast<std::streamsize>(head.size()) || !std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) ||
        std::string_view(reinterpret_cast<const char*>(head.data() + 12), 4) != "IHDR") {
        return engine::makeError("the image " + file.string() + " is not a PNG file");
    }
    return glm::ivec2(static_cast<int>(bigEndian(head.data() + 16)), static_cast<int>(bigEndian(head.data() + 20)));
}

engine::Result<std::unique_ptr<Atlas>> Atlas::load(const std::filesystem::path& contentRoot, std::string_view name) {
    const std::filesystem::path file = contentRoot / "ui" / (std::string(name) + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::makeError("cannot read the atlas " + file.string() + "; generate it with tools/ui/make_atlases.py or fix the sprite's atlas name");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(contentRoot, file, text);
}

engine::Result<std::unique_ptr<Atlas>> Atlas::parse(const std::filesystem::path& contentRoot, const std::filesystem::path& file,
                                                    std::string_view json) {
    const std::string where = "atlas " + file.string() + ": ";
    Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return engine::makeError(where + "not a JSON object");
    if (!doc.contains("image") || !doc["image"].is_string()) return engine::makeError(where + "needs \"image\": the PNG file beside it");
    if (!doc.contains("sprites") || !doc["sprites"].is_array()) return engine::makeError(where + "needs a \"sprites\" list");

    std::unique_ptr<Atlas> atlas(new Atlas());
    atlas->name_ = file.stem().string();
    const std::filesystem::path image = file.parent_path() / doc["image"].get<std::string>();
    auto size = readPngSize(image);
    if (!size) return engine::makeError(where + size.error());
    atlas->imageSize_ = *size;
    for (const char* key : {"width", "height"}) {
        if (!doc.contains(key)) continue;
        const int declared = doc[key].is_number_integer() ? doc[key].get<int>() : -1;
        const int actual = key[0] == 'w' ? size->x : size->y;
        if (declared != actual) {
            return engine::makeError(where + "\"" + key + "\" is " + doc[key].dump() + " but the image is " + std::to_string(actual) +
                                     " pixels; re-run the generator");
        }
    }
    std::error_code ec;
    const auto relative = std::filesystem::relative(image, contentRoot, ec);
    atlas->texture_ = (ec || relative.empty() ? image : relative).generic_string();

    const glm::vec2 imageSize(*size);
    for (std::size_t i = 0; i < doc["sprites"].size(); ++i) {
        const Json& s = doc["sprites"][i];
        const std::string at = where + "sprite " + std::to_string(i) + ": ";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return engine::makeError(at + "needs a \"name\"");
        AtlasSprite sprite;
        sprite.name = s["name"].get<std::string>();
        const std::string named = where + "sprite \"" + sprite.name + "\": ";
        const Json& r = s.contains("rect") ? s["rect"] : Json();
        if (!r.is_array() || r.size() != 4 || !std::all_of(r.begin(), r.end(), [](const Json& v) { return v.is_number_integer(); })) {
            return engine::makeError(named + "\"rect\" must be [x, y, width, height] in whole pixels");
        }
        sprite.rect = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
        if (sprite.rect.x < 0 || sprite.rect.y < 0 || sprite.rect.z <= 0 || sprite.rect.w <= 0 || sprite.rect.x + sprite.rect.z > size->x ||
            sprite.rect.y + sprite.rect.w > size->y) {
            return engine::makeError(named + "\"rect\" lies outside the " + std::to_string(size->x) + " × " + std::to_string(size->y) + " image");
        }
        if (s.contains("border")) {
            const Json& b = s["border"];
            if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const Json& v) { return v.is_number(); })) {
                return engine::makeError(named + "\"border\" must be [left, bottom, right, top] in pixels");
            }
            sprite.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
            if (glm::any(glm::lessThan(sprite.border, glm::vec4(0.0f))) || sprite.border.x + sprite.border.z > static_cast<float>(sprite.rect.z) ||
                sprite.border.y + sprite.border.w > static_cast<float>(sprite.rect.w)) {
                return engine::makeError(named + "\"border\" must be non-negative and fit inside the sprite");
            }
        }
        sprite.uvMin = {static_cast<float>(sprite.rect.x) / imageSize.x, 1.0f - static_cast<float>(sprite.rect.y + sprite.rect.w) / imageSize.y};
        sprite.uvMax = {static_cast<float>(sprite.rect.x + sprite.rect.z) / imageSize.x, 1.0f - static_cast<float>(sprite.rect.y) / imageSize.y};
        if (!atlas->byName_.emplace(sprite.name, atlas->sprites_.size()).second) {
            return engine::makeError(named + "appears more than once; sprite names must be unique");
        }
        atlas->sprites_.push_back(std::move(sprite));
    }
    return atlas;
}

const AtlasSprite* Atlas::find(std::string_view spriteName) const {
    auto it = byName_.find(spriteName);
    return it == byName_.end() ? nullptr : &sprites_[it->second];
}

}  // namespace ui
