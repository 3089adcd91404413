#pragma once
// Results of operations that can fail on bad data or a refusing system: a value, or an `Error`
// whose message says what failed, where, and what to fix. Shaped like C++23's `std::expected`
// (same member names), which the C++20 library we build with does not have. Nothing here throws.
//
// Reading the value of an error, or the error of a value, is a programmer error: it stops the
// program with a message naming the misuse (and the error's text), in every build, instead of
// throwing `std::bad_variant_access` or reading the wrong member.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    std::string message;  ///< complete sentence for the log or the console: what failed, where, what to do
    int code = 0;         ///< errno when the operating system refused, 0 for errors in the data
};

/// Prints the message (tests stream errors into their failure text).
std::ostream& operator<<(std::ostream& out, const Error& error);

/// An `Error` with code 0: the data was at fault, not the system.
inline Error makeError(std::string message) { return Error{std::move(message), 0}; }
/// Passes an error on unchanged, code included (`return makeError(inner.error())`).
inline Error makeError(Error error) { return error; }

/// "WHAT PATH: REASON" with the system's text for `errnoValue`, which is kept as the code.
Error systemError(std::string_view what, const std::filesystem::path& path, int errnoValue);

namespace detail {
/// Stops the program: `what` names the misuse; `error` is the result's error when it has one.
[[noreturn]] void resultMisused(const char* what, const Error* error);
}  // namespace detail

/// A `T` or an `Error`. Converts implicitly from either, so a function returns `value` or
/// `makeError("…")` as it stands.
template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "a Result holds a value or an Error, not an Error as value");
    static_assert(!std::is_reference_v<T>, "a Result holds its value");

public:
    using value_type = T;
    using error_type = Error;

    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & {
        expectValue();
        return *std::get_if<0>(&state_);
    }
    const T& value() const& {
        expectValue();
        return *std::get_if<0>(&state_);
    }
    /// Moves the value out (`std::move(result).value()` or `*std::move(result)`).
    T&& value() && {
        expectValue();
        return std::move(*std::get_if<0>(&state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// The value, or `fallback` converted to `T` when this is an error.
    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? *std::get_if<0>(&state_) : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return has_value() ? std::move(*std::get_if<0>(&state_)) : static_cast<T>(std::forward<U>(fallback));
    }

    const Error& error() const {
        if (has_value()) [[unlikely]] detail::resultMisused("error() read on a Result that holds a value", nullptr);
        return *std::get_if<1>(&state_);
    }

private:
    void expectValue() const {
        if (!has_value()) [[unlikely]] detail::resultMisused("value() read on a Result that holds an error", std::get_if<1>(&state_));
    }

    std::variant<T, Error> state_;
};

/// Success or an `Error`.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;
    using error_type = Error;

    Result() = default;
    Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    /// Checks that this is a success (there is no value to read).
    void value() const {
        if (!has_value()) [[unlikely]] detail::resultMisused("value() read on a Result that holds an error", &*error_);
    }
    const Error& error() const {
        if (has_value()) [[unlikely]] detail::resultMisused("error() read on a Result that holds a value", nullptr);
        return *error_;
    }

private:
    std::optional<Error> error_;
};

}  // namespace engine
