#include "PageInput.h"

#include <cmath>

#include <emscripten.h>

namespace {

// Set from the page's event handlers and read by the frame: both on the browser's main thread.
float deviceTiltDegrees = NAN;

// clang-format off
EM_JS(int, drivesim_webgl_unmasked_renderer, (char* out, int size), {
    var gl = (typeof GLctx !== 'undefined') ? GLctx : null;
    if (!gl) return 0;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    if (!info) return 0;
    var name = gl.getParameter(info.UNMASKED_RENDERER_WEBGL);
    if (typeof name !== 'string' || !name) return 0;
    stringToUTF8(name, out, size);
    return 1;
});
// clang-format on

}  // namespace

/// The page's deviceorientation handler: the tilt about the axis out of the screen, degrees,
/// positive to the right; NaN when the event carries none.
extern "C" EMSCRIPTEN_KEEPALIVE void drivesim_set_device_tilt(double degrees) {
    deviceTiltDegrees = std::isfinite(degrees) ? static_cast<float>(degrees) : NAN;
}

namespace web {

std::optional<float> deviceTilt() {
    if (!std::isfinite(deviceTiltDegrees)) return std::nullopt;
    return deviceTiltDegrees;
}

std::string unmaskedRenderer() {
    char name[256] = {0};
    if (!drivesim_webgl_unmasked_renderer(name, static_cast<int>(sizeof name))) return {};
    return name;
}

}  // namespace web
