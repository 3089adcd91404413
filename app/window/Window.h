#pragma once
// The window front end: runs the game in an SDL2 window with an OpenGL 3.3 core context at the
// real elapsed frame time, drawing every loaded scene through the main camera (and any other
// enabled camera) and the UI layer on top. docs/window.md has the options and the controls.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "Game.h"
#include "platform/render/Quality.h"
#include "headless/ScriptRun.h"

namespace CLI {
class App;
}

namespace window {

struct WindowOptions {
    bool fullscreen = false;            ///< borderless on the whole desktop
    glm::ivec2 size{1280, 720};         ///< window size in screen units when not fullscreen
    bool vsync = true;
    /// Write a PNG of the window once `screenshotAt` seconds of real (simulated) time have run,
    /// then quit.
    std::optional<std::filesystem::path> screenshot;
    double screenshotAt = 0.0;
    bool overlay = false;               ///< start with the F3 frame-time overlay shown
    /// Draw at this quality and store it as the setting (QualitySetting.h); unset: the stored one.
    std::optional<render::Quality> quality;
    /// When no level is given or stored, pick it from the frame rate of the first seconds
    /// (QualityFromFrameRate): `--quality auto`, and always in the browser, where the renderer's
    /// name tells nothing of the device.
#ifdef __EMSCRIPTEN__
    bool measureQuality = true;
#else
    bool measureQuality = false;
#endif
};

/// Exit statuses besides the headless runner's 0 (success), 2 (bad input) and 4 (the game
/// cannot start).
inline constexpr int kNoDisplay = 5;  ///< no display, or no OpenGL 3.3: run headless instead

/// Calls into the run for tests and tools.
struct WindowHooks {
    /// After the game is created, before the start-up scene is requested: register extra
    /// component types, provide services.
    std::function<void(Game&)> beforeStart;
    /// After each frame is drawn, before the buffers swap.
    std::function<void(Game&)> afterFrame;
};

/// Runs the game in a window until it quits, the window closes, the screenshot is written or the
/// run (ScriptRun) ends: the script with every command of the headless runner and `screenshot
/// FILE`, the report, the frame and time limits. A bad script is refused (kBadInput) before any
/// window opens. Returns kNoDisplay at once (after one line on stderr) when no window can be
/// opened.
int runWindow(const WindowOptions& options, GameOptions game, const WindowHooks& hooks = {}, ScriptRunOptions run = {});

/// What the `screenshot FILE` steps of a script ask the window for: the next picture drawn goes
/// to `pending`, and `error` says why it could not be written.
struct ScreenshotRequests {
    std::optional<std::filesystem::path> pending;
    std::string error;
};
/// Adds `screenshot FILE`: waits for the next frame drawn and writes it as a PNG (a write that
/// fails fails the run, naming the line).
void registerScreenshotCommand(ScriptCommands& commands, std::shared_ptr<ScreenshotRequests> requests);

/// Asks SDL for the context the front end draws with (GL 3.3 core, or ES 3.0 with DRIVESIM_GLES;
/// double-buffered, 24-bit depth), for the next window it creates. Video must be initialised.
void requestGlContext();

/// Adds --fullscreen, --size WxH, --vsync on|off, --quality low|medium|high|auto, --screenshot FILE and
/// --at SECONDS.
void addWindowOptions(CLI::App& cli, WindowOptions& options);
/// "1280x720" → {1280, 720}; nullopt for anything else (both sides 1…16384).
std::optional<glm::ivec2> parseSize(std::string_view text);

}  // namespace window
