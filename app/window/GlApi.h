/*
 * Declares one function pointer in namespace gl for each OpenGL call the renderer may make, all
 * from a single macro list. The list is expanded once here to declare the pointers and once in
 * gl::load to fill them, so the two cannot drift apart. Code then writes gl::BindBuffer where
 * plain OpenGL has glBindBuffer. The pointers are shared by the whole program and are null until
 * gl::load has run, so loading has to come before the first GL call.
 */
#pragma once
// The OpenGL functions the front end uses, loaded at run time through SDL.
//
// Only OpenGL ES 3.0's header is included, so the front end can only name what ES 3.0 offers;
// desktop builds run the same calls on a GL 3.3 core context. Call `gl::load` once the
// context is current.

#include <string>

// Has to stand before the include. With 0 the header leaves out the ordinary function prototypes
// and keeps the types, the constants and the PFNGL...PROC pointer types that the macros below
// build on. A direct call such as glClear then does not compile, so a call that bypasses the
// loaded pointers shows up at once.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#define DRIVESIM_GL_FUNCTIONS(X)                                      \
    X(ActiveTexture, ACTIVETEXTURE)                                   \
    X(AttachShader, ATTACHSHADER)                                     \
    X(BeginQuery, BEGINQUERY)                                         \
    X(BindBuffer, BINDBUFFER)                                         \
    X(BindFramebuffer, BINDFRAMEBUFFER)                               \
    X(BindRenderbuffer, BINDRENDERBUFFER)                             \
    X(BindTexture, BINDTEXTURE)                                       \
    X(BindVertexArray, BINDVERTEXARRAY)                               \
    X(BlendFunc, BLENDFUNC)                                           \
    X(BlendFuncSeparate, BLENDFUNCSEPARATE)                           \
    X(BlitFramebuffer, BLITFRAMEBUFFER)                               \
    X(BufferData, BUFFERDATA)                                         \
    X(BufferSubData, BUFFERSUBDATA)                                   \
    X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)                 \
    X(Clear, CLEAR)                                                   \
    X(ClearColor, CLEARCOLOR)                                         \
    X(ColorMask, COLORMASK)                                           \
    X(CompileShader, COMPILESHADER)                                   \
    X(CreateProgram, CREATEPROGRAM)                                   \
    X(CreateShader, CREATESHADER)                                     \
    X(CullFace, CULLFACE)                                             \
    X(DeleteBuffers, DELETEBUFFERS)                                   \
    X(DeleteFramebuffers, DELETEFRAMEBUFFERS)                         \
    X(DeleteProgram, DELETEPROGRAM)                                   \
    X(DeleteQueries, DELETEQUERIES)                                   \
    X(DeleteRenderbuffers, DELETERENDERBUFFERS)                       \
    X(DeleteShader, DELETESHADER)                                     \
    X(DeleteTextures, DELETETEXTURES)                                 \
    X(DeleteVertexArrays, DELETEVERTEXARRAYS)                         \
    X(DepthFunc, DEPTHFUNC)                                           \
    X(DepthMask, DEPTHMASK)                                           \
    X(Disable, DISABLE)                                               \
    X(DrawArrays, DRAWARRAYS)                                         \
    X(DrawBuffers, DRAWBUFFERS)                                       \
    X(DrawElements, DRAWELEMENTS)                                     \
    X(DrawElementsInstanced, DRAWELEMENTSINSTANCED)                   \
    X(Enable, ENABLE)                                                 \
    X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY)               \
    X(EndQuery, ENDQUERY)                                             \
    X(Finish, FINISH)                                                 \
    X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER)               \
    X(FramebufferTexture2D, FRAMEBUFFERTEXTURE2D)                     \
    X(FrontFace, FRONTFACE)                                           \
    X(GenBuffers, GENBUFFERS)                                         \
    X(GenFramebuffers, GENFRAMEBUFFERS)                               \
    X(GenQueries, GENQUERIES)                                         \
    X(GenRenderbuffers, GENRENDERBUFFERS)                             \
    X(GenTextures, GENTEXTURES)                                       \
    X(GenVertexArrays, GENVERTEXARRAYS)                               \
    X(GenerateMipmap, GENERATEMIPMAP)                                 \
    X(GetError, GETERROR)                                             \
    X(GetIntegerv, GETINTEGERV)                                       \
    X(GetProgramInfoLog, GETPROGRAMINFOLOG)                           \
    X(GetProgramiv, GETPROGRAMIV)                                     \
    X(GetQueryObjectuiv, GETQUERYOBJECTUIV)                           \
    X(GetShaderInfoLog, GETSHADERINFOLOG)                             \
    X(GetShaderiv, GETSHADERIV)                                       \
    X(GetString, GETSTRING)                                           \
    X(GetUniformLocation, GETUNIFORMLOCATION)                         \
    X(LinkProgram, LINKPROGRAM)                                       \
    X(PixelStorei, PIXELSTOREI)                                       \
    X(PolygonOffset, POLYGONOFFSET)                                   \
    X(ReadBuffer, READBUFFER)                                         \
    X(ReadPixels, READPIXELS)                                         \
    X(RenderbufferStorageMultisample, RENDERBUFFERSTORAGEMULTISAMPLE) \
    X(Scissor, SCISSOR)                                               \
    X(ShaderSource, SHADERSOURCE)                                     \
    X(TexImage2D, TEXIMAGE2D)                                         \
    X(TexParameteri, TEXPARAMETERI)                                   \
    X(TexSubImage2D, TEXSUBIMAGE2D)                                   \
    X(Uniform1f, UNIFORM1F)                                           \
    X(Uniform1i, UNIFORM1I)                                           \
    X(Uniform2f, UNIFORM2F)                                           \
    X(Uniform2fv, UNIFORM2FV)                                         \
    X(Uniform3f, UNIFORM3F)                                           \
    X(Uniform3fv, UNIFORM3FV)                                         \
    X(Uniform4f, UNIFORM4F)                                           \
    X(Uniform4fv, UNIFORM4FV)                                         \
    X(UniformMatrix4fv, UNIFORMMATRIX4FV)                             \
    X(UseProgram, USEPROGRAM)                                         \
    X(VertexAttrib4f, VERTEXATTRIB4F)                                 \
    X(VertexAttribDivisor, VERTEXATTRIBDIVISOR)                       \
    X(VertexAttribPointer, VERTEXATTRIBPOINTER)                       \
    X(Viewport, VIEWPORT)

namespace gl {

// inline lets every source file that includes this header share one pointer. Without it each file
// would define its own and the program would not link; with static each would have a private copy,
// and load would fill only the one in its own file. A call through a pointer that is still null is
// undefined behaviour, not a GL error.
#define DRIVESIM_GL_DECLARE(name, upper) inline PFNGL##upper##PROC name = nullptr;
// One declaration for each entry in the list. The helper macro is dropped right after, so its name
// does not leak into the files that include this one.
DRIVESIM_GL_FUNCTIONS(DRIVESIM_GL_DECLARE)
#undef DRIVESIM_GL_DECLARE

/// Loads every function through `getProcAddress` (SDL_GL_GetProcAddress). On failure, returns
/// false and names the first function the driver lacks in `missing`.
bool load(void* (*getProcAddress)(const char*), std::string& missing);

/// The first line of the shaders: "#version 330 core" on desktop GL, "#version 300 es" with a
/// default precision on ES. The shader bodies use only what both offer.
const char* shaderPreamble();

}  // namespace gl
