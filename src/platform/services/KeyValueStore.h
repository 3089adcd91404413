#pragma once
// The interface shared by the plain and the protected preferences: typed values under text keys,
// a default on every read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace services {

/// Index order matches `Value`'s alternatives.
enum class ValueType : std::uint8_t { Bool = 0, Int = 1, Float = 2, Text = 3 };

/// One stored value. Int is 32-bit signed; Text is UTF-8.
using Value = std::variant<bool, std::int32_t, float, std::string>;

ValueType typeOf(const Value& value);
/// "bool", "int", "float", "text".
std::string_view toString(ValueType type);
std::optional<ValueType> parseValueType(std::string_view text);

/// True when both hold the same type and the same bits (so 0.0 and -0.0 differ, a NaN equals itself).
bool sameValue(const Value& a, const Value& b);

/// Text form for people: true/false, decimal int, shortest float that reads back exactly, text as is.
std::string formatValue(const Value& value);
/// Reads the text form of `type`: bool accepts true/false/1/0; int must fit in 32 bits; float
/// accepts decimal, exponent, inf and nan. Empty when the text is not a value of that type.
std::optional<Value> parseValue(ValueType type, std::string_view text);

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The stored value, or nullptr. The pointer is valid until the next change of this store.
    virtual const Value* find(std::string_view key) const = 0;
    /// Stores `value` under `key`, replacing any value of any type. Storing the same value again
    /// changes nothing (nothing is marked for writing).
    virtual void set(std::string_view key, Value value) = 0;
    /// False when there was no such key.
    virtual bool deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    /// Every key, sorted bytewise.
    virtual std::vector<std::string> keys() const = 0;

    // Typed reads: a missing key, or one that holds another type, reads as the default.
    bool getBool(std::string_view key, bool defaultValue = false) const;
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getText(std::string_view key, std::string_view defaultValue = {}) const;

    void setBool(std::string_view key, bool value) { set(key, Value(std::in_place_index<0>, value)); }
    void setInt(std::string_view key, std::int32_t value) { set(key, Value(std::in_place_index<1>, value)); }
    void setFloat(std::string_view key, float value) { set(key, Value(std::in_place_index<2>, value)); }
    void setText(std::string_view key, std::string_view value) {
        set(key, Value(std::in_place_index<3>, std::string(value)));
    }

    bool hasKey(std::string_view key) const { return find(key) != nullptr; }
    std::optional<ValueType> typeOfKey(std::string_view key) const;
};

}  // namespace services
