/*
 * Decodes rotations and colours from scene-file JSON. Both build the result locally and assign it
 * last, so a failed decode leaves the output unchanged.
 */
#include "FieldCodec.h"

#include <cstdlib>

#include "Transform.h"

namespace engine {

Result<void> FieldCodec<glm::quat>::decode(const Json& j, glm::quat& out, DecodeContext&) {
    glm::vec3 euler{0.0f};
    if (auto r = decodeFloats<3>(j, &euler.x, "Euler angles in degrees [x, y, z]"); !r) return r;
    out = quatFromEuler(euler);
    return {};
}

Result<void> FieldCodec<Color>::decode(const Json& j, Color& out, DecodeContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Checking length and digits first means strtol below sees only two valid hex digits per
        // channel.
        const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                             s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!shapeOk) return makeError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        auto channel = [&](std::size_t at) {
            // For "#FF8000", channel(3) reads "80", which is 128, and gives 128 / 255, about
            // 0.502.
            return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
        };
        out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
        return {};
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a three-channel list comes out opaque.
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number() || !detail::numberAsFloat(j[i], c[i])) return makeError("expected colour channels as numbers 0-1");
        }
        out = {c[0], c[1], c[2], c[3]};
        return {};
    }
    return makeError("expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
}

}  // namespace engine
