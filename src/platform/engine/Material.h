#pragma once
// Materials: how a mesh's surface looks.
//
// Colours are named properties; "_Color" is the main colour (multiplied with the texture and
// the vertex colours) and "_EmissionColor" the light the surface gives off by itself (brake
// lights, lit windows), added after lighting. Any other name may be set and read for game
// code's own use. A material is shared through MaterialPtr; a renderer that changes its look
// for itself alone works on its own instances (MeshRenderer::materials()).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "Color.h"
#include "Result.h"

namespace engine {

inline constexpr std::string_view kMainColor = "_Color";
inline constexpr std::string_view kEmissionColor = "_EmissionColor";

class Material {
public:
    Material();
    explicit Material(Color color, std::string name = {});
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    std::string name;
    /// Image under the content root ("textures/Asphalt.png"), multiplied with the main colour;
    /// empty for none. The front end loads it on first use.
    std::string texture;
    glm::vec2 textureScale{1.0f};   ///< uv multiplier (tiling)
    glm::vec2 textureOffset{0.0f};  ///< added to the scaled uv
    bool unlit = false;             ///< colour as is, without lighting (signs, distant backdrops); fog still applies
    bool transparent = false;       ///< blended by the main colour's alpha, drawn after opaque surfaces, far to near
    float smoothness = 0.2f;        ///< 0 matte … 1 glossy: strength and tightness of the sun's highlight

    /// Unique in the process and never reused.
    std::uint64_t id() const { return id_; }

    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Color emission() const { return emission_; }
    void setEmission(Color color) { emission_ = color; }

    /// Sets a named colour; "_Color" and "_EmissionColor" are the main and emission colours.
    void setColor(std::string_view property, Color color);
    /// A named colour; black with zero alpha when the material has no such property.
    Color color(std::string_view property) const;
    bool hasColor(std::string_view property) const;
    /// The named colours other than the main and emission ones, in the order first set.
    const std::vector<std::pair<std::string, Color>>& extraColors() const { return extra_; }

    /// A copy with a new id, named "<name> (Instance)".
    std::shared_ptr<Material> clone() const;

private:
    std::uint64_t id_;
    Color color_ = Color::white();
    Color emission_ = Color::black();
    std::vector<std::pair<std::string, Color>> extra_;
};

using MaterialPtr = std::shared_ptr<Material>;

// ----- material files and inline materials (docs/rendering.md) -----

/// A material from its JSON object; `where` names the file and place in messages.
Result<MaterialPtr> materialFromJson(const nlohmann::json& json, std::string_view where);
nlohmann::json materialToJson(const Material& material);
/// Reads a material file; the material is named after the file unless it names itself.
Result<MaterialPtr> loadMaterialFile(const std::filesystem::path& file);

}  // namespace engine
