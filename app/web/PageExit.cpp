#include "PageExit.h"

#include <cstdio>

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, drivesim_page_exit, (int status), {
    if (Module.onGameExit) Module.onGameExit(status);
});
// clang-format on

}  // namespace

namespace web {

void tellPageExit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    drivesim_page_exit(status);
}

}  // namespace web
