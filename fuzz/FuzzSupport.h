#pragma once
// Helpers every fuzz target shares: a quiet log, the bytes as text, a game engine over the real
// content folder, and a check that stops the run with a message (a finding) when a property of
// the parser does not hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/engine/Engine.h"

namespace fuzz {

/// The input as text (any bytes, NULs included).
inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

/// Drops every log sink: the parsers log each refused input, and printing them would cost more
/// than parsing. The messages are still built (that code runs under the sanitizers too).
void quietLog();

/// A fresh folder under the temporary directory, named after `name` and the process, made on the
/// first call for that name and removed when the run ends.
const std::filesystem::path& scratchDirectory(const std::string& name);

/// An engine over the game's content folder with every game component registered, made on the
/// first call and kept for the whole run (the targets parse and build into it).
engine::Engine& gameEngine();

/// The start-up scene's managers of the remote configuration and the promotion (with the ads'
/// data), on `gameEngine()` over stores in a scratch data directory removed at exit.
engine::Entity& remoteManagers();

/// Stops the run as a finding when `holds` is false: libFuzzer keeps the input that did it.
inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
