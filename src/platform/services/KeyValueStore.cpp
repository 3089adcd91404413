/*
 * Names, compares, prints and parses typed values, and builds the typed reads of a store on its
 * virtual find(). The variant's index serves as the type tag, so the enum, the variant's
 * alternatives and the in_place_index numbers must change together. What formatValue() writes,
 * parseValue() reads back under the same type, though a NaN loses its sign and payload. The typed
 * reads do not convert: an Int read with getFloat() gives the default.
 */
#include "platform/services/KeyValueStore.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace services {

ValueType typeOf(const Value& value) { return static_cast<ValueType>(value.index()); }

std::string_view toString(ValueType type) {
    switch (type) {
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::Float: return "float";
        case ValueType::Text: return "text";
    }
    // Reached only by a number outside the enum; the switch covers each named type.
    return "text";
}

std::optional<ValueType> parseValueType(std::string_view text) {
    // Compares against toString(), so both directions share one spelling. The match is exact:
    // "Int" gives nullopt.
    for (ValueType type : {ValueType::Bool, ValueType::Int, ValueType::Float, ValueType::Text}) {
        if (text == toString(type)) return type;
    }
    return std::nullopt;
}

bool sameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    // With == a NaN would differ from itself and 0.0 would equal -0.0. As bits, 0.0f is 0x00000000
    // and -0.0f is 0x80000000.
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string formatValue(const Value& value) {
    switch (typeOf(value)) {
        case ValueType::Bool: return std::get<bool>(value) ? "true" : "false";
        case ValueType::Int: return std::to_string(std::get<std::int32_t>(value));
        case ValueType::Float: {
            const float f = std::get<float>(value);
            if (std::isnan(f)) return "nan";
            if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
            // The shortest form of a float, such as -1.1754944e-38, is far below 32 characters, so
            // the conversion has room.
            std::array<char, 32> buffer{};
            auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), f);
            return ec == std::errc() ? std::string(buffer.data(), end) : std::string("nan");
        }
        case ValueType::Text: return std::get<std::string>(value);
    }
    return {};
}

std::optional<Value> parseValue(ValueType type, std::string_view text) {
    switch (type) {
        case ValueType::Bool:
            if (text == "true" || text == "1") return Value(true);
            if (text == "false" || text == "0") return Value(false);
            return std::nullopt;
        case ValueType::Int: {
            std::int32_t n = 0;
            // from_chars() takes a minus sign but no plus, so "+7" is read as "7". A lone "+"
            // becomes empty and is refused below.
            if (!text.empty() && text.front() == '+') text.remove_prefix(1);
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // The whole text must be used up: "12a" stops at the a and is refused, and 2147483648
            // fails as out of range.
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
            return Value(std::in_place_index<1>, n);
        }
        case ValueType::Float: {
            if (text == "inf" || text == "+inf") return Value(std::numeric_limits<float>::infinity());
            if (text == "-inf") return Value(-std::numeric_limits<float>::infinity());
            if (text == "nan") return Value(std::numeric_limits<float>::quiet_NaN());
            float f = 0.0f;
            if (!text.empty() && text.front() == '+') text.remove_prefix(1);
            // Follows the Int rules: trailing characters are refused, and so is a number out of a
            // float's range, such as 1e99.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
            return Value(f);
        }
        // Any text is valid here, the empty one included. The index picks the string alternative
        // outright, with no conversion to choose.
        case ValueType::Text: return Value(std::in_place_index<3>, std::string(text));
    }
    return std::nullopt;
}

bool KeyValueStore::getBool(std::string_view key, bool defaultValue) const {
    // One lookup serves both tests: a null `v` means no such key, a null `b` a value of another
    // type. The other typed reads work the same way.
    const Value* v = find(key);
    const bool* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : defaultValue;
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    const Value* v = find(key);
    const std::int32_t* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

// Returns a copy, so the result stays good after the store changes, unlike the pointer from
// find().
std::string KeyValueStore::getText(std::string_view key, std::string_view defaultValue) const {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

// Tells a missing key from one of another type, which the typed reads cannot.
std::optional<ValueType> KeyValueStore::typeOfKey(std::string_view key) const {
    const Value* v = find(key);
    if (!v) return std::nullopt;
    return typeOf(*v);
}

}  // namespace services
