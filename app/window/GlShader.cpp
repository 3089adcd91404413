/*
 * Turns a pair of shader bodies into a linked GL program, or into an error that carries the
 * driver's log. The vertex stage is compiled first, then the fragment stage, and a failure deletes
 * the GL objects made before it. The caller therefore owns something only on success: the program,
 * which it must delete.
 */
#include "GlShader.h"

#include <vector>

namespace window {

namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so a log of length 0 still reads as an empty string.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    gl::GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

engine::Result<GLuint> compile(const char* name, GLenum stage, const char* body, const std::string& defines) {
    const GLuint shader = gl::CreateShader(stage);
    // GL compiles the three strings as one source, so the defines already hold when the body is
    // read.
    const char* sources[3] = {gl::shaderPreamble(), defines.c_str(), body};
    gl::ShaderSource(shader, 3, sources, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = shaderLog(shader);
        gl::DeleteShader(shader);
        return engine::makeError(std::string("the ") + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

engine::Result<GLuint> buildProgram(const char* name, const char* vertexBody, const char* fragmentBody, const std::string& defines) {
    auto vs = compile(name, GL_VERTEX_SHADER, vertexBody, defines);
    if (!vs) return vs;
    auto fs = compile(name, GL_FRAGMENT_SHADER, fragmentBody, defines);
    if (!fs) {
        gl::DeleteShader(*vs);
        return fs;
    }
    const GLuint program = gl::CreateProgram();
    gl::AttachShader(program, *vs);
    gl::AttachShader(program, *fs);
    gl::LinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program, so neither
    // outcome below has to clean it up.
    gl::DeleteShader(*vs);
    gl::DeleteShader(*fs);
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
        gl::GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        gl::DeleteProgram(program);
        return engine::makeError(std::string("the ") + name + " program does not link: " + log.data());
    }
    return program;
}

}  // namespace window
