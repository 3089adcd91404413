#pragma once
// Compiling and linking GL programs from source bodies shared by desktop GL and ES.

#include <string>

#include "GlApi.h"
#include "platform/engine/Result.h"

namespace window {

/// A linked program; the message names the stage that failed and the driver's log.
/// `defines` ("#define LIT\n" lines, or empty) go between the version line and both bodies.
engine::Result<GLuint> buildProgram(const char* name, const char* vertexBody, const char* fragmentBody, const std::string& defines = {});

}  // namespace window
