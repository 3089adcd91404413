#pragma once
// The native shell the game runs with (`--shell`), made and installed as the engine's bridge:
//   embedded        the shell inside the game, answering from content/shell/embedded.json (default)
//   none            nobody answers; calls are only kept
//   exec:COMMAND    a child process speaking JSON lines (docs/native-shell.md); when it cannot
//                   start, or goes later, the embedded shell answers instead

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"

namespace services {
class EmbeddedShell;
}

struct ShellChoice {
    enum class Kind { Embedded, None, Exec };
    Kind kind = Kind::Embedded;
    std::vector<std::string> argv;  ///< Exec: the program and its arguments
    std::string command;            ///< Exec: the command as written
};

/// Reads a `--shell` value; the error is one line saying what is wrong.
engine::Result<ShellChoice> parseShellChoice(std::string_view text);

/// Makes the chosen shell and installs it as the engine's ShellBridge, with the embedded shell as
/// the fallback. Before the start-up scene loads (its receiver announces itself to the shell).
void installNativeShell(engine::Engine& engine, const ShellChoice& choice);

/// A native alert the player should see: the game's OK pop-up, or a toast without the notifications manager.
void showShellAlert(engine::Engine& engine, const std::string& text);

/// The embedded shell answering now (the chosen one or the fallback), or null.
services::EmbeddedShell* currentEmbeddedShell(engine::Engine& engine);
