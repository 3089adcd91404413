#pragma once
// How scene-file values become component fields.
//
// Every field type has a FieldCodec with two steps:
//   validate(json, ValidateContext&)  off the main thread, while a scene file is parsed: checks
//                                     the value's shape, that referenced ids exist and that
//                                     referenced templates load;
//   decode(json, F&, DecodeContext&)  on the main thread, while the scene is instantiated.
// Value types validate by decoding into a scratch value; references resolve local ids.
//
// Reference forms: {"ref": 12} names the entity or component with local id 12 in the same file
// (for a component-typed field an entity id means "that entity's component of the field's type");
// null leaves the field absent. Templates are named by their path under content/.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "Color.h"
#include "EnumNames.h"
#include "Input.h"
#include "Object.h"
#include "Result.h"

namespace engine {

class Component;
class ContentCache;
class Engine;
class Entity;
class Transform;
struct EntityDesc;

using Json = nlohmann::json;

/// A template (prefab) named by its path under the content root, e.g. "templates/Car.json".
struct TemplateRef {
    std::string path;
    bool empty() const { return path.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

/// Off-thread checks while a file is parsed.
struct ValidateContext {
    /// Kind of the local id in the current file scope: 'e' entity, 'c' component, 0 unknown.
    std::function<char(std::int64_t)> idKind;
    /// Loads (and caches) a template; an error when it cannot be loaded.
    std::function<Result<void>(const std::string&)> checkTemplate;
    /// Where mesh and material files named by the file are read into, so that they are ready
    /// (or known to be bad) before the main thread builds the scene; null when checking alone.
    ContentCache* content = nullptr;
};

/// Main-thread resolution while a scene is instantiated.
struct DecodeContext {
    std::function<Object*(std::int64_t)> resolve;  ///< local id → created object (or null)
    /// The engine the objects are made in: where layer names, mesh, material and sound files are
    /// looked up. Null outside a scene build (those fields then fail).
    Engine* engine = nullptr;
};

template <class F, class = void>
struct FieldCodec;

namespace detail {
inline Error typeError(std::string_view expected) { return makeError("expected " + std::string(expected)); }

template <class F>
Result<void> validateByDecode(const Json& j) {
    F scratch{};
    DecodeContext none;
    return FieldCodec<F>::decode(j, scratch, none);
}

/// A JSON number as a float; false when it lies beyond the float's range (the conversion would
/// be undefined) or is not finite.
inline bool numberAsFloat(const Json& j, float& out) {
    const double d = j.get<double>();
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(d);
    return true;
}

/// A JSON whole number as `I`; false when it does not fit.
template <class I>
bool wholeNumberAs(const Json& j, I& out) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
        out = static_cast<I>(u);
        return true;
    }
    const auto n = j.get<std::int64_t>();
    if constexpr (std::is_signed_v<I>) {
        if (n < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            n > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
            return false;
        }
    } else {
        if (n < 0 || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
    }
    out = static_cast<I>(n);
    return true;
}

inline Result<std::int64_t> refId(const Json& j) {
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_number_integer() || j.size() != 1) {
        return makeError("expected a reference {\"ref\": id} or null");
    }
    return j["ref"].get<std::int64_t>();
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static Result<void> decode(const Json& j, bool& out, DecodeContext&) {
        if (!j.is_boolean()) return detail::typeError("true or false");
        out = j.get<bool>();
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<bool>(j); }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
    static Result<void> decode(const Json& j, F& out, DecodeContext&) {
        if constexpr (std::is_integral_v<F>) {
            if (!j.is_number_integer()) return detail::typeError("a whole number");
            if (!detail::wholeNumberAs(j, out)) {
                return makeError("expected a whole number from " + std::to_string(std::numeric_limits<F>::min()) + " to " +
                                 std::to_string(std::numeric_limits<F>::max()));
            }
        } else {
            if (!j.is_number()) return detail::typeError("a number");
            if constexpr (std::is_same_v<F, float>) {
                if (!detail::numberAsFloat(j, out)) return makeError("expected a number within the range of a float");
            } else {
                out = j.get<F>();
            }
        }
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<F>(j); }
};

template <>
struct FieldCodec<std::string> {
    static Result<void> decode(const Json& j, std::string& out, DecodeContext&) {
        if (!j.is_string()) return detail::typeError("a text");
        out = j.get<std::string>();
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<std::string>(j); }
};

template <int N>
Result<void> decodeFloats(const Json& j, float* out, std::string_view expected) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N)) return detail::typeError(expected);
    for (int i = 0; i < N; ++i) {
        const Json& v = j[static_cast<std::size_t>(i)];
        if (!v.is_number()) return detail::typeError(expected);
        if (!detail::numberAsFloat(v, out[i])) return makeError("a value of " + std::string(expected) + " is too large");
    }
    return {};
}

template <>
struct FieldCodec<glm::vec2> {
    static Result<void> decode(const Json& j, glm::vec2& out, DecodeContext&) { return decodeFloats<2>(j, &out.x, "[x, y]"); }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<glm::vec2>(j); }
};
template <>
struct FieldCodec<glm::vec3> {
    static Result<void> decode(const Json& j, glm::vec3& out, DecodeContext&) { return decodeFloats<3>(j, &out.x, "[x, y, z]"); }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<glm::vec3>(j); }
};
template <>
struct FieldCodec<glm::vec4> {
    static Result<void> decode(const Json& j, glm::vec4& out, DecodeContext&) { return decodeFloats<4>(j, &out.x, "[x, y, z, w]"); }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<glm::vec4>(j); }
};

/// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<glm::quat> {
    static Result<void> decode(const Json& j, glm::quat& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<glm::quat>(j); }
};

/// Colours are [r, g, b] or [r, g, b, a] with channels 0…1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static Result<void> decode(const Json& j, Color& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<Color>(j); }
};

template <>
struct FieldCodec<Key> {
    static Result<void> decode(const Json& j, Key& out, DecodeContext&) {
        if (!j.is_string()) return detail::typeError("a key name such as \"Return\"");
        auto key = keyFromName(j.get<std::string>());
        if (!key) return makeError("unknown key name \"" + j.get<std::string>() + "\"");
        out = *key;
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<Key>(j); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && !std::is_same_v<E, Key>>> {
    static Result<void> decode(const Json& j, E& out, DecodeContext&) {
        if (j.is_number_integer()) {
            std::underlying_type_t<E> n{};
            if (!detail::wholeNumberAs(j, n)) return makeError("the value number " + j.dump() + " is out of range");
            out = static_cast<E>(n);
            return {};
        }
        if (j.is_string()) {
            if (auto v = enumFromName<E>(j.get<std::string>())) {
                out = *v;
                return {};
            }
            return makeError("unknown value name \"" + j.get<std::string>() + "\"");
        }
        return detail::typeError("a value name or number");
    }
    static Result<void> validate(const Json& j, ValidateContext&) { return detail::validateByDecode<E>(j); }
};

template <>
struct FieldCodec<TemplateRef> {
    static Result<void> decode(const Json& j, TemplateRef& out, DecodeContext&) {
        if (j.is_null()) {
            out = {};
            return {};
        }
        if (!j.is_string()) return detail::typeError("a template path such as \"templates/Car.json\" or null");
        out.path = j.get<std::string>();
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext& ctx) {
        TemplateRef scratch;
        DecodeContext none;
        if (auto r = decode(j, scratch, none); !r) return r;
        if (scratch.empty() || !ctx.checkTemplate) return {};
        return ctx.checkTemplate(scratch.path);
    }
};

/// References to engine objects in the same file.
template <class T>
struct FieldCodec<Ref<T>> {
    static Result<void> decode(const Json& j, Ref<T>& out, DecodeContext& ctx);
    static Result<void> validate(const Json& j, ValidateContext& ctx) {
        if (j.is_null()) return {};
        auto id = detail::refId(j);
        if (!id) return makeError(id.error());
        const char kind = ctx.idKind ? ctx.idKind(*id) : 'e';
        if (kind == 0) return makeError("refers to local id " + std::to_string(*id) + ", which this file does not define");
        if constexpr (std::is_same_v<T, Entity>) {
            if (kind != 'e') return makeError("refers to local id " + std::to_string(*id) + ", a component, where an entity is expected");
        }
        return {};
    }
};

template <class F>
struct FieldCodec<std::vector<F>> {
    static Result<void> decode(const Json& j, std::vector<F>& out, DecodeContext& ctx) {
        if (!j.is_array()) return detail::typeError("a list");
        std::vector<F> values(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (auto r = FieldCodec<F>::decode(j[i], values[i], ctx); !r) return makeError("item " + std::to_string(i) + ": " + r.error().message);
        }
        out = std::move(values);
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext& ctx) {
        if (!j.is_array()) return detail::typeError("a list");
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (auto r = FieldCodec<F>::validate(j[i], ctx); !r) return makeError("item " + std::to_string(i) + ": " + r.error().message);
        }
        return {};
    }
};

}  // namespace engine
