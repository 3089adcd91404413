#pragma once
// Compiling and linking GL programs from source bodies shared by desktop GL and ES.

#include <string>

#include "GlApi.h"
#include "platform/engine/Result.h"

namespace window {

/// A linked program; the message names the stage that failed and the driver's log.
engine::Result<GLuint> buildProgram(const char* name, const char* vertexBody, const char* fragmentBody);

}  // namespace window
