/*
 * Fills the gl:: function pointers from the context's loader and supplies the GLSL version text
 * for the kind of GL being built for.
 */
#include "GlApi.h"

namespace gl {

// Stops at the first name not found: pointers before it are already set, later ones stay as they
// were.
bool load(void* (*getProcAddress)(const char*), std::string& missing) {
#define DRIVESIM_GL_LOAD(name, upper)                                              \
    name = reinterpret_cast<PFNGL##upper##PROC>(getProcAddress("gl" #name));       \
    if (!name) {                                                                   \
        missing = "gl" #name;                                                      \
        return false;                                                              \
    }
    DRIVESIM_GL_FUNCTIONS(DRIVESIM_GL_LOAD)
#undef DRIVESIM_GL_LOAD
    return true;
}

const char* shaderPreamble() {
#ifdef DRIVESIM_GLES
    // ES fragment shaders have no default precision for floats or for sampler2DShadow, so shaders
    // using them would not compile without these lines.
    return "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\nprecision highp sampler2DShadow;\n";
#else
    return "#version 330 core\n";
#endif
}

}  // namespace gl
