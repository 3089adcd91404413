#pragma once
// What the browser build's page hands the game besides SDL's events: the device's tilt from its
// orientation events (app/web/page.js passes each one in), and the name of the renderer behind
// WebGL, which WebGL itself calls "WebKit WebGL" on every device.

#include <optional>
#include <string>

namespace web {

/// The latest tilt the page passed in, degrees (InputMapper::setDeviceTilt); nullopt before the
/// first orientation event with numbers, or when the page is not allowed to read them.
std::optional<float> deviceTilt();

/// The renderer's own name through WEBGL_debug_renderer_info ("ANGLE (Google, Vulkan 1.3.0
/// (SwiftShader Device ...))"), or empty where the browser keeps it back. Main thread, with the
/// context current.
std::string unmaskedRenderer();

}  // namespace web
