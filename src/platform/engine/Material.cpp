/*
 * Stores a surface's colours and settings and converts them to and from JSON. The main and
 * emission colours have their own fields, while other named colours sit in a list searched in
 * order; setColor and color hide the difference. Reading starts from a default Material and
 * overwrites what the JSON names, and writing leaves out most values that still equal those
 * defaults, so the two must agree on them. Loading a file adds only the reading step and a
 * fallback name.
 */
#include "Material.h"

#include "JsonFile.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "FieldCodec.h"

namespace engine {

namespace {
// Starts at 1, so no material gets id 0. It is atomic so that materials built on different threads
// still get distinct ids.
std::atomic<std::uint64_t> nextMaterialId{1};

// Channel order is r, g, b, a, with alpha written even when it is 1.
nlohmann::json colorJson(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
}  // namespace

Material::Material() : id_(nextMaterialId.fetch_add(1)) {}

Material::Material(Color color, std::string materialName)
    : name(std::move(materialName)), id_(nextMaterialId.fetch_add(1)), color_(color) {}

void Material::setColor(std::string_view property, Color color) {
    if (property == kMainColor) {
        color_ = color;
    } else if (property == kEmissionColor) {
        emission_ = color;
    } else {
        // Replaces an existing entry in place, which keeps names unique and preserves the order in
        // which they were first set.
        for (auto& [n, c] : extra_) {
            if (n == property) {
                c = color;
                return;
            }
        }
        extra_.emplace_back(std::string(property), color);
    }
}

Color Material::color(std::string_view property) const {
    if (property == kMainColor) return color_;
    if (property == kEmissionColor) return emission_;
    for (const auto& [n, c] : extra_) {
        if (n == property) return c;
    }
    // The same value can also be a colour that was set, so use hasColor to tell a missing property
    // apart.
    return Color::clear();
}

bool Material::hasColor(std::string_view property) const {
    if (property == kMainColor || property == kEmissionColor) return true;
    return std::any_of(extra_.begin(), extra_.end(), [&](const auto& p) { return p.first == property; });
}

// Copying is deleted for Material, so the fields are carried over by hand: a new field has to be
// added here or clones will lose it. The constructor supplies the fresh id, the main colour and
// the name.
std::shared_ptr<Material> Material::clone() const {
    auto copy = std::make_shared<Material>(color_, name + " (Instance)");
    copy->texture = texture;
    copy->textureScale = textureScale;
    copy->textureOffset = textureOffset;
    copy->unlit = unlit;
    copy->transparent = transparent;
    copy->smoothness = smoothness;
    copy->emission_ = emission_;
    copy->extra_ = extra_;
    return copy;
}

// Stops at the first problem and returns an error instead of a half-filled material. A missing key
// keeps the default from Material.
Result<MaterialPtr> materialFromJson(const nlohmann::json& doc, std::string_view where) {
    // Builds the place in front of the message: where "a.json" and key "color" give a.json,
    // "color": followed by the reason. An empty `where` or key drops its part.
    const auto fail = [&](std::string_view key, const std::string& what) {
        std::string message(where);
        if (!key.empty()) message += (message.empty() ? "\"" : ", \"") + std::string(key) + "\"";
        return makeError(message.empty() ? what : message + ": " + what);
    };
    if (!doc.is_object()) return fail("", "a material is a JSON object");
    auto material = std::make_shared<Material>();
    DecodeContext none;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& value = it.value();
        Result<void> r;
        if (key == "name") {
            r = FieldCodec<std::string>::decode(value, material->name, none);
        } else if (key == "color" || key == "emission") {
            Color c;
            r = FieldCodec<Color>::decode(value, c, none);
            if (r) material->setColor(key == "color" ? kMainColor : kEmissionColor, c);
        } else if (key == "texture") {
            r = FieldCodec<std::string>::decode(value, material->texture, none);
        } else if (key == "textureScale") {
            r = FieldCodec<glm::vec2>::decode(value, material->textureScale, none);
        } else if (key == "textureOffset") {
            r = FieldCodec<glm::vec2>::decode(value, material->textureOffset, none);
        } else if (key == "unlit") {
            r = FieldCodec<bool>::decode(value, material->unlit, none);
        } else if (key == "transparent") {
            r = FieldCodec<bool>::decode(value, material->transparent, none);
        } else if (key == "smoothness") {
            r = FieldCodec<float>::decode(value, material->smoothness, none);
            // The value has already been stored when the range is checked, which is harmless
            // because the failure below discards the material.
            if (r && (material->smoothness < 0.0f || material->smoothness > 1.0f)) r = makeError("expected a number from 0 to 1");
        } else if (key == "colors") {
            if (!value.is_object()) {
                r = makeError("expected an object of property name → colour");
            } else {
                // The `&& r` ends the loop at the first bad colour, so its error is not
                // overwritten by a later success. Names go through setColor, so "_Color" in this
                // object sets the main colour.
                for (auto c = value.begin(); c != value.end() && r; ++c) {
                    Color color;
                    r = FieldCodec<Color>::decode(c.value(), color, none);
                    if (!r) r = makeError("\"" + c.key() + "\": " + r.error().message);
                    if (r) material->setColor(c.key(), color);
                }
            }
        } else {
            // Unknown keys are errors, so a misspelt key is reported and not silently ignored.
            return fail(key, "unknown key (known: name, color, emission, texture, textureScale, textureOffset, unlit, "
                             "transparent, smoothness, colors)");
        }
        if (!r) return fail(key, r.error().message);
    }
    return material;
}

// Each omitted key must stand for the default in Material, otherwise reading the result back would
// give a different surface. The id is not written, since it is valid only within the process.
nlohmann::json materialToJson(const Material& m) {
    nlohmann::json doc;
    if (!m.name.empty()) doc["name"] = m.name;
    doc["color"] = colorJson(m.color());
    if (m.emission() != Color::black()) doc["emission"] = colorJson(m.emission());
    if (!m.texture.empty()) doc["texture"] = m.texture;
    if (m.textureScale != glm::vec2(1.0f)) doc["textureScale"] = {m.textureScale.x, m.textureScale.y};
    if (m.textureOffset != glm::vec2(0.0f)) doc["textureOffset"] = {m.textureOffset.x, m.textureOffset.y};
    if (m.unlit) doc["unlit"] = true;
    if (m.transparent) doc["transparent"] = true;
    doc["smoothness"] = m.smoothness;
    if (!m.extraColors().empty()) {
        nlohmann::json colors = nlohmann::json::object();
        for (const auto& [n, c] : m.extraColors()) colors[n] = colorJson(c);
        doc["colors"] = std::move(colors);
    }
    return doc;
}

Result<MaterialPtr> loadMaterialFile(const std::filesystem::path& file) {
    auto doc = readJsonFile(file, "material file");
    if (!doc) return makeError(doc.error());
    auto material = materialFromJson(*doc, file.string());
    // An explicit "name": "" is treated like a missing one and also takes the file's name.
    if (material && (*material)->name.empty()) (*material)->name = fileStem(file);
    return material;
}

}  // namespace engine
