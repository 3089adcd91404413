#pragma once
// Checks of command-line values shared by the game's options and the window's: numbers must be
// finite and in range (a NaN compares false with every bound, so a plain range check lets it
// through), texts that name a file or a directory must not be empty. Each failure is one short
// line.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <CLI/CLI.hpp>

namespace cli_checks {

inline std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// A finite decimal number from `low` to `high` (`high` may be infinity: no upper bound).
inline CLI::Validator finiteNumber(double low, double high = std::numeric_limits<double>::infinity()) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end != '\0') return "\"" + text + "\" is not a number";
            if (!std::isfinite(value) || errno == ERANGE) return text + " is not a finite number";
            if (value < low || value > high) {
                if (std::isinf(high)) return text + " is less than " + shortNumber(low);
                return text + " is not from " + shortNumber(low) + " to " + shortNumber(high);
            }
            return {};
        },
        "", "NUMBER");
}

/// A whole number of at least `low` (and at most `high`).
inline CLI::Validator wholeNumber(long long low, long long high = std::numeric_limits<long long>::max()) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || !end || *end != '\0') return "\"" + text + "\" is not a whole number";
            if (errno == ERANGE) return text + " is out of range";
            if (value < low) return text + " is less than " + std::to_string(low);
            if (value > high) return text + " is more than " + std::to_string(high);
            return {};
        },
        "", "N");
}

/// A text that names something: not empty.
inline CLI::Validator notEmpty(const std::string& what) {
    return CLI::Validator([what](std::string& text) -> std::string { return text.empty() ? "needs " + what : std::string(); }, "");
}

}  // namespace cli_checks
