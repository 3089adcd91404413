#pragma once
// Names of enumeration values, as scene files and stored settings write them.
//
// An enumeration gets its names from its own enumerators, with one line right after its
// definition (after the enclosing class when it is nested, at namespace scope):
//
//   enum class HAlign { Left, Center, Right };
//   ...
//   DRIVESIM_ENUM_NAMES(ui::HAlign, Left, Center, Right);
//
// The names are the enumerators' own spellings, so a name cannot drift from its value; the list
// says which values have names and in which order they are listed. Files may then give the name
// (case-sensitive) or the number.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

/// A static `values` array of {name, value} pairs; made by DRIVESIM_ENUM_NAMES.
template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::values)>> : std::true_type {};

/// The name of an enumeration value, or its number as text when it has none.
template <class E>
std::string enumName(E value) {
    if constexpr (HasEnumNames<E>::value) {
        for (const auto& [name, v] : EnumNames<E>::values) {
            if (v == value) return std::string(name);
        }
    }
    return std::to_string(static_cast<long long>(value));
}

/// Case-sensitive lookup of a value by name.
template <class E>
std::optional<E> enumFromName(std::string_view name) {
    if constexpr (HasEnumNames<E>::value) {
        for (const auto& [n, v] : EnumNames<E>::values) {
            if (name == n) return v;
        }
    }
    return std::nullopt;
}

namespace detail {
/// Pairs the comma-separated enumerator spellings of `names` (the macro's argument list as text)
/// with `values`, in order.
template <class E, std::size_t N>
constexpr std::array<std::pair<std::string_view, E>, N> enumNameTable(std::string_view names, const std::array<E, N>& values) {
    std::array<std::pair<std::string_view, E>, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        table[i] = {name, values[i]};
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    }
    return table;
}
}  // namespace detail

}  // namespace engine

/// Names the listed enumerators of `Type` after themselves (see the top of this file). Use at
/// global scope with the enumeration's qualified name.
#define DRIVESIM_ENUM_NAMES(Type, ...)                                                                  \
    template <>                                                                                          \
    struct engine::EnumNames<Type> {                                                                     \
        static constexpr auto values = ::engine::detail::enumNameTable<Type>(#__VA_ARGS__, [] {          \
            using enum Type;                                                                             \
            return std::array{__VA_ARGS__};                                                              \
        }());                                                                                            \
    }
