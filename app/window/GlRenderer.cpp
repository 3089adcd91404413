/*
 * Draws a prepared frame of cameras, items and lights with OpenGL. create compiles the shader
 * variants up front; render then makes each frame: the shadow map, each camera through drawItems
 * (opaque runs, occlusion tests, blob shadows, sky, transparent runs), and last the resolve,
 * smoothing or scaling into the window. prepare uploads meshes on first use and keeps them by id,
 * and render targets are remade when their size changes. The passes share one instance buffer and
 * the GL state, so their order matters. The GL context must be current throughout, destruction
 * included.
 */
#include "GlRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "GlShader.h"
#include "OcclusionQueries.h"
#include "platform/engine/Log.h"

namespace window {

namespace {

// ----- shaders (bodies shared by GL 3.3 core and ES 3.0) -----

// Variants by define: LIT (sun, ambient, highlight), TEXTURED (samples uTexture with the uv
// transform), POINT_LIGHTS (the loop over uPointCount lights; only with LIT), WORLD_SPACE
// (static chunks: positions and normals are already in world space, no instance matrix) and
// VERTEX_COLORS (meshes with vertex colours). Every output left out is work the rasteriser's
// triangle setup and interpolation does not do.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifndef WORLD_SPACE
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
#endif
uniform mat4 uViewProjection;
out vec3 vWorld;
#ifdef VERTEX_COLORS
out vec4 vColor;
#endif
#ifdef LIT
out vec3 vNormal;
#endif
#ifdef TEXTURED
uniform vec4 uUvTransform;
out vec2 vUv;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
out vec4 vShadow;
#endif
void main() {
#ifdef WORLD_SPACE
    vec4 world = vec4(aPosition, 1.0);
#ifdef LIT
    vNormal = aNormal;
#endif
#else
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
#ifdef LIT
    // For rotation times scale, the inverse transpose is the matrix itself with each axis
    // divided by its squared length.
    mat3 m = mat3(model);
    vec3 scale2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vNormal = m * (aNormal / scale2);
#endif
#endif
    vWorld = world.xyz;
#ifdef SHADOWS
    vShadow = uShadowMatrix * world;
#endif
#ifdef TEXTURED
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#endif
#ifdef VERTEX_COLORS
    vColor = aColor;
#endif
    gl_Position = uViewProjection * world;
}
)";

// Fog grows linearly with distance: uFog holds the start and 1 / span, so with a start of 100 and
// an end of 300 a point 200 away gets (200 - 100) / 200 = 0.5. Emission loses at most half its
// strength to fog, so lamps still show in the distance. Points outside the shadow map count as
// lit. The point light arrays hold 8 entries and useProgram fills them with
// render::kMaxPointLights, so these numbers have to be changed together.
const char* kMeshFragment = R"(
in vec3 vWorld;
#ifdef VERTEX_COLORS
in vec4 vColor;
#endif
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uGlowDirection;  // towards the sun
uniform vec3 uGlowColor;      // the sky's glow around the sun, which the fog shares
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#ifdef LIT
in vec3 vNormal;
uniform vec2 uSpecular;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#endif
#ifdef POINT_LIGHTS
uniform int uPointCount;
uniform vec4 uPointPosition[8];
uniform vec3 uPointColor[8];
#endif
#ifdef SHADOWS
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec3 uShadowParams;  // depth bias, distance where the fade starts, 1 / its length
#endif
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 albedo = uColor;
#ifdef VERTEX_COLORS
    albedo *= vColor;
#endif
#ifdef TEXTURED
    albedo *= texture(uTexture, vUv);
#endif
    vec3 toCamera = uCameraPosition - vWorld;
    float distance = length(toCamera);
    vec3 color = albedo.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    vec3 v = toCamera / max(distance, 1e-4);
    float ndl = max(dot(n, uSunDirection), 0.0);
#ifdef SHADOWS
    vec3 sc = vShadow.xyz / vShadow.w;
    if (ndl > 0.0 && all(greaterThan(sc, vec3(0.0))) && all(lessThan(sc, vec3(1.0)))) {
        // Surfaces at a grazing angle to the sun need more bias. The hardware blends 2 × 2
        // comparisons per lookup; four lookups half a texel apart soften the edges further.
        float slope = min(sqrt(1.0 - ndl * ndl) / max(ndl, 0.05), 6.0);
        float ref = sc.z - uShadowParams.x * (1.0 + slope);
#ifdef SHADOW_TAPS4
        vec2 d = vec2(0.5 / float(textureSize(uShadowMap, 0).x));
        float visible = 0.25 * (texture(uShadowMap, vec3(sc.xy + vec2(-d.x, -d.y), ref)) + texture(uShadowMap, vec3(sc.xy + vec2(d.x, -d.y), ref)) +
                                texture(uShadowMap, vec3(sc.xy + vec2(-d.x, d.y), ref)) + texture(uShadowMap, vec3(sc.xy + vec2(d.x, d.y), ref)));
#else
        float visible = texture(uShadowMap, vec3(sc.xy, ref));
#endif
        ndl *= mix(visible, 1.0, clamp((distance - uShadowParams.y) * uShadowParams.z, 0.0, 1.0));
    }
#endif
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * ndl;
#ifdef POINT_LIGHTS
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPosition[i].xyz - vWorld;
        float len = length(d);
        float fade = clamp(1.0 - len / uPointPosition[i].w, 0.0, 1.0);
        light += uPointColor[i] * (fade * fade * max(dot(n, d / max(len, 1e-4)), 0.0));
    }
#endif
    // uSpecular: smoothness (the highlight's strength) and the exponent it gives.
    vec3 h = normalize(uSunDirection + v);
    float highlight = uSpecular.x * pow(max(dot(n, h), 0.0), uSpecular.y) * ndl;
    color = albedo.rgb * light + uSunColor * highlight;
#endif
    float fog = clamp((distance - uFog.x) * uFog.y, 0.0, 1.0);
    vec3 fogColor = uFogColor;
    if (fog > 0.0) {
        // The sky's glow round the sun, g^12, by multiplying (cheaper than pow for every pixel).
        float g = max(dot(toCamera, -uGlowDirection) / max(distance, 1e-4), 0.0);
        float g4 = g * g;
        g4 *= g4;
        fogColor += uGlowColor * (g4 * g4 * g4);
    }
    color = mix(color, fogColor, fog) + uEmission * (1.0 - 0.5 * fog);
    fragColor = vec4(color, albedo.a);
}
)";

// Drawn after the opaque surfaces, at the far plane, so only the pixels they left uncovered are
// shaded. The view ray is affine across the screen, so the vertices' rays interpolate exactly.
const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The horizon colour holds up to dir.y = 0.015, just under one degree, and gives way fully to the
// sky colour at 0.5, which is 30 degrees up. The disc's limits are cosines: 0.99985 is about 1
// degree from the sun's centre, where it has full strength, and 0.99965 about 1.5 degrees, where
// it ends.
const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uHasSun;
layout(location = 0) out vec4 fragColor;
void main() {
    // At and below the horizon the sky is the fog's colour, so fogged ground and buildings meet
    // it without a seam; a haze band of a few degrees keeps it there before the blue begins.
    vec3 dir = normalize(vRay);
    float up = smoothstep(0.015, 0.5, dir.y);
    vec3 color = mix(uHorizon, uSky, sqrt(up));
    float sun = max(dot(dir, uSunDirection), 0.0);
    // The disc, a halo round it, and the glow the fog shares (uGlowColor in the mesh shader).
    color += uHasSun * uSunColor * (4.0 * smoothstep(0.99965, 0.99985, sun) + 0.25 * pow(sun, 200.0) + 0.12 * pow(sun, 12.0));
    fragColor = vec4(color, 1.0);
}
)";

// The sun's shadow map: depth only, seen from the sun.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
#ifndef WORLD_SPACE
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
#endif
uniform mat4 uViewProjection;
void main() {
#ifdef WORLD_SPACE
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
#else
    gl_Position = uViewProjection * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
#endif
}
)";

const char* kShadowFragment = R"(
void main() {}
)";

// A soft dark disc on the ground (the shadows of moving things without a shadow map): one quad,
// its corners from the vertex number, darkening what is below it.
const char* kBlobVertex = R"(
uniform mat4 uViewProjection;
uniform vec3 uCenter;
uniform vec2 uHalfSize;
out vec2 vLocal;
out vec3 vWorld;
void main() {
    int i = gl_VertexID;
    vec2 corner = vec2((i == 1 || i == 2 || i == 4) ? 1.0 : -1.0, (i == 2 || i == 4 || i == 5) ? 1.0 : -1.0);
    vLocal = corner;
    vWorld = uCenter + vec3(corner.x * uHalfSize.x, 0.0, corner.y * uHalfSize.y);
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// The alpha is how much of the ground's light is taken away: 0.6 out to half the radius, then
// falling smoothly to 0 at the rim, so the quad's corners (length 1.41) stay untouched. It fades
// out with the fog, since a dark disc would otherwise show through ground that has already taken
// the fog's colour.
const char* kBlobFragment = R"(
in vec2 vLocal;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
    float fog = clamp((length(uCameraPosition - vWorld) - uFog.x) * uFog.y, 0.0, 1.0);
    float a = 0.6 * (1.0 - smoothstep(0.5, 1.0, length(vLocal))) * (1.0 - fog);
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Edge smoothing over the finished picture (FXAA), which also scales it up to the window when the
// 3D view was drawn smaller. Six lookups and no branch: a software rasteriser runs both sides of a
// branch for its whole block of pixels, so an early exit in flat areas saves nothing there, and
// every lookup costs. Each corner lookup, half a texel off, is the hardware's blend of a 2 × 2
// block; their luma gives the edge's direction, along which two lookups are blended. In flat
// areas the direction is zero and both land on the pixel itself.
const char* kFxaaVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Worked example: with both upper corners at luma 1 and both lower ones at 0, dir is (-2, 0),
// which runs along the edge. The contrast of 1 passes the threshold of 0.125, reduce is 2 / 32 =
// 0.0625, and -2 / 0.0625 = -32 is clamped to -8 texels. The two lookups then lie a quarter of
// that away, 2 texels to either side. reduce also keeps the division from meeting zero when dir
// has a zero component.
const char* kFxaaFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
layout(location = 0) out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    float lNW = luma(texture(uScene, vUv + vec2(-0.5, 0.5) * uTexel).rgb);
    float lNE = luma(texture(uScene, vUv + vec2(0.5, 0.5) * uTexel).rgb);
    float lSW = luma(texture(uScene, vUv + vec2(-0.5, -0.5) * uTexel).rgb);
    float lSE = luma(texture(uScene, vUv + vec2(0.5, -0.5) * uTexel).rgb);
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    // Contrast below an eighth of the brightest corner (at least 0.05: texture detail) is no edge.
    float lMax = max(max(lNW, lNE), max(lSW, lSE));
    float lMin = min(min(lNW, lNE), min(lSW, lSE));
    dir *= step(max(0.05, lMax * 0.125), lMax - lMin);
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
    fragColor = vec4(0.5 * (texture(uScene, vUv - dir * 0.25).rgb + texture(uScene, vUv + dir * 0.25).rgb), 1.0);
}
)";

// A reduced 3D view scaled up to the window without smoothing: one filtered lookup a pixel.
const char* kScaleFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// 12 + 12 + 8 + 4 = 36 bytes for each vertex. The offsets 0, 12, 24 and 32 appear both where
// prepare packs the data and where setInstanced describes it, so a change of layout has to be made
// in all these places.
constexpr GLsizei kVertexStride = 36;
constexpr float kSunGlow = 0.12f;  // the sky's glow round the sun (kSkyFragment's 0.12), shared by the fog  // position 3f, normal 3f, uv 2f, colour 4 × u8

glm::vec3 rgb(const engine::Color& c) { return {c.r, c.g, c.b}; }
// Adding 0.5 rounds to the nearest step instead of down: 0.5 gives 127.5 + 0.5 = 128. The clamp
// comes first because a value outside 0 to 1 would not fit a byte.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
// With a buffer bound, GL takes byte offsets through its pointer parameters, so the number is only
// dressed up as an address and is not read through.
const void* offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// Builds all programs and the fixed GL objects, and returns the first error met. In that case r is
// destroyed on the way out, and the destructor deletes what had been made so far. gl::load has to
// have succeeded before.
engine::Result<std::unique_ptr<GlRenderer>> GlRenderer::create(TextureCache& textures) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(textures));
    const auto at = [](GLuint program, const char* name) { return gl::GetUniformLocation(program, name); };
    // The variant number is a set of bits, one for each define, and also the index into
    // meshPrograms_. variantFor builds the same number when drawing.
    for (unsigned variant = 0; variant < kMeshVariants; ++variant) {
        // Point lights only light lit surfaces: the unlit variants with the bit are the plain ones.
        if ((variant & (kPointLights | kShadows)) && !(variant & kLit)) continue;
        // Four lookups mean nothing without a shadow map, so this combination is not compiled.
        // Skipped slots hold no program, and variantFor must therefore not produce their numbers.
        if ((variant & kShadowTaps4) && !(variant & kShadows)) continue;
        std::string defines;
        if (variant & kLit) defines += "#define LIT\n";
        if (variant & kTextured) defines += "#define TEXTURED\n";
        if (variant & kPointLights) defines += "#define POINT_LIGHTS\n";
        if (variant & kWorldSpace) defines += "#define WORLD_SPACE\n";
        if (variant & kVertexColors) defines += "#define VERTEX_COLORS\n";
        if (variant & kShadows) defines += "#define SHADOWS\n";
        if (variant & kShadowTaps4) defines += "#define SHADOW_TAPS4\n";
        auto built = buildProgram("mesh", kMeshVertex, kMeshFragment, defines);
        if (!built) return engine::makeError(built.error());
        MeshProgram& p = r->meshPrograms_[variant];
        const GLuint m = p.program = *built;
        // The values follow the order of the fields of u, so a new uniform has to be added at the
        // same place in both. A uniform that a variant lacks gets location -1, which GL ignores
        // when it is set; that is why the code setting camera and material values need not ask
        // about most of the defines.
        p.u = {at(m, "uViewProjection"), at(m, "uUvTransform"), at(m, "uTexture"), at(m, "uColor"), at(m, "uEmission"),
               at(m, "uSpecular"), at(m, "uCameraPosition"), at(m, "uSunDirection"), at(m, "uSunColor"), at(m, "uAmbientSky"),
               at(m, "uAmbientGround"), at(m, "uFogColor"), at(m, "uFog"), at(m, "uPointCount"), at(m, "uPointPosition"),
               at(m, "uPointColor"), at(m, "uGlowDirection"), at(m, "uGlowColor"), at(m, "uShadowMatrix"), at(m, "uShadowMap"),
               at(m, "uShadowParams")};
    }
    // Index 0 is the instanced program and 1 the one for world-space chunks; drawShadowMap picks
    // by the same numbers.
    for (int worldSpace = 0; worldSpace < 2; ++worldSpace) {
        auto built = buildProgram("shadow", kShadowVertex, kShadowFragment, worldSpace ? "#define WORLD_SPACE\n" : "");
        if (!built) return engine::makeError(built.error());
        r->shadowPrograms_[worldSpace] = *built;
        r->shadowViewProjection_[worldSpace] = at(*built, "uViewProjection");
    }
    auto fxaa = buildProgram("fxaa", kFxaaVertex, kFxaaFragment);
    if (!fxaa) return engine::makeError(fxaa.error());
    r->fxaaProgram_ = *fxaa;
    r->fxaaTexel_ = at(*fxaa, "uTexel");
    r->fxaaScene_ = at(*fxaa, "uScene");
    // Shares the FXAA vertex shader: both passes draw one large triangle over the whole target.
    auto scale = buildProgram("scale", kFxaaVertex, kScaleFragment);
    if (!scale) return engine::makeError(scale.error());
    r->scaleProgram_ = *scale;
    r->scaleScene_ = at(*scale, "uScene");
    auto blob = buildProgram("blob", kBlobVertex, kBlobFragment);
    if (!blob) return engine::makeError(blob.error());
    r->blobProgram_ = *blob;
    r->blob_ = {at(*blob, "uViewProjection"), at(*blob, "uCenter"), at(*blob, "uHalfSize"), at(*blob, "uCameraPosition"),
                at(*blob, "uFog")};
    // setQuality limits the requested sample count by this value.
    gl::GetIntegerv(GL_MAX_SAMPLES, &r->maxSamples_);
    if (const GLubyte* name = gl::GetString(GL_RENDERER)) r->glRenderer_ = reinterpret_cast<const char*>(name);
    auto occlusion = OcclusionQueries::create();
    if (!occlusion) return engine::makeError(occlusion.error());
    r->occlusion_ = std::move(*occlusion);
    auto sky = buildProgram("sky", kSkyVertex, kSkyFragment);
    if (!sky) return engine::makeError(sky.error());
    r->skyProgram_ = *sky;
    const GLuint s = r->skyProgram_;
    r->sky_ = {at(s, "uInverseViewProjection"), at(s, "uSky"), at(s, "uHorizon"), at(s, "uGround"), at(s, "uSunDirection"),
               at(s, "uSunColor"), at(s, "uHasSun")};
    // A core profile context refuses to draw with no vertex array bound, even when the shader
    // makes its vertices from gl_VertexID alone. The sky, the blobs and the full-screen passes
    // bind this one, which has no attributes.
    gl::GenVertexArrays(1, &r->emptyVao_);
    gl::GenBuffers(1, &r->instanceBuffer_);
    return r;
}

// Everything here is a GL call, so the context has to be current still. The occlusion queries are
// dropped by hand at the start instead of after this body, when the members are destroyed.
GlRenderer::~GlRenderer() {
    occlusion_.reset();
    for (auto& [id, mesh] : meshes_) release(mesh);
    gl::DeleteBuffers(1, &instanceBuffer_);
    gl::DeleteVertexArrays(1, &emptyVao_);
    for (const MeshProgram& p : meshPrograms_) {
        // Slots for combinations that create skipped have no program.
        if (p.program != 0) gl::DeleteProgram(p.program);
    }
    gl::DeleteProgram(skyProgram_);
    for (GLuint p : shadowPrograms_) gl::DeleteProgram(p);
    gl::DeleteProgram(blobProgram_);
    gl::DeleteProgram(fxaaProgram_);
    gl::DeleteProgram(scaleProgram_);
    releaseShadowMap();
    releaseMultisample();
    releaseSceneTexture();
    releaseSmoothedTexture();
}

// Clearing the names and the size along with the objects makes the next ensureSmoothedTexture
// build afresh instead of taking the old target for a usable one. The other release functions
// follow the same pattern.
void GlRenderer::releaseSmoothedTexture() {
    if (smoothedFramebuffer_) gl::DeleteFramebuffers(1, &smoothedFramebuffer_);
    if (smoothedTexture_) gl::DeleteTextures(1, &smoothedTexture_);
    smoothedFramebuffer_ = smoothedTexture_ = 0;
    smoothedSize_ = glm::ivec2(0);
}

// Gives a colour-only target of the view's reduced size, which render uses between smoothing and
// scaling up. It is reused while the size stays the same and remade otherwise. It leaves the
// window's framebuffer bound after building, so the caller binds the target it wants afterwards.
bool GlRenderer::ensureSmoothedTexture(glm::ivec2 size) {
    if (smoothedFramebuffer_ && smoothedSize_ == size) return true;
    if (smoothedFailed_) return false;
    releaseSmoothedTexture();
    gl::GenTextures(1, &smoothedTexture_);
    gl::BindTexture(GL_TEXTURE_2D, smoothedTexture_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and a texture without them would be incomplete
    // and read as black. Linear filtering is also what blends the pixels when the picture is
    // scaled up.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Lookups at the border stay on the edge pixels; with the default repeat, colours from the
    // opposite side would bleed in.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenFramebuffers(1, &smoothedFramebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, smoothedFramebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoothedTexture_, 0);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Smoothing while scaling up still works: only dearer.
        releaseSmoothedTexture();
        // Remembered for good, so a driver that refuses this target is not asked again on each
        // frame.
        smoothedFailed_ = true;
        return false;
    }
    smoothedSize_ = size;
    return true;
}

void GlRenderer::releaseSceneTexture() {
    if (sceneFramebuffer_) gl::DeleteFramebuffers(1, &sceneFramebuffer_);
    if (sceneTexture_) gl::DeleteTextures(1, &sceneTexture_);
    if (sceneDepth_) gl::DeleteRenderbuffers(1, &sceneDepth_);
    sceneFramebuffer_ = sceneTexture_ = sceneDepth_ = 0;
    sceneSize_ = glm::ivec2(0);
}

// Gives the target the cameras draw into when the picture is smoothed or scaled afterwards: a
// colour texture that the later pass can read, and a depth buffer nobody samples. On failure it
// returns false and render draws straight into the window for that frame.
bool GlRenderer::ensureSceneTexture(glm::ivec2 size) {
    if (sceneFramebuffer_ && sceneSize_ == size) return true;
    releaseSceneTexture();
    gl::GenTextures(1, &sceneTexture_);
    gl::BindTexture(GL_TEXTURE_2D, sceneTexture_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The smoothing shader looks up half a texel off the pixel centres and relies on this filter
    // to average 2 × 2 pixels in one lookup.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenRenderbuffers(1, &sceneDepth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    // A sample count of 0 gives ordinary single-sample storage, which has to match the
    // single-sample texture for the framebuffer to be complete.
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_DEPTH_COMPONENT24, size.x, size.y);
    gl::GenFramebuffers(1, &sceneFramebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture_, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseSceneTexture();
        if (!reportedFxaaFailure_) {
            engine::logWarning("Edge smoothing cannot be used on this driver; edges are not smoothed, and the 3D view is drawn at the window's size");
        }
        reportedFxaaFailure_ = true;
        // Turned off in the settings themselves, so the following frames do not ask for the
        // texture. A later setQuality can turn them on again; the attempt is then repeated, but
        // the warning is not.
        quality_.fxaa = false;
        quality_.renderScale = 1.0f;
        return false;
    }
    sceneSize_ = size;
    return true;
}

// Keeps the settings with the sample count cut to what the driver offers: 8 asked for and 4
// possible gives 4, and a negative count gives 0. One sample is the same as no multisampling, so
// it becomes 0. No GL objects change here; the next render notices the new values.
void GlRenderer::setQuality(const render::QualitySettings& quality) {
    quality_ = quality;
    quality_.msaaSamples = std::clamp(quality.msaaSamples, 0, std::max(maxSamples_, 0));
    if (quality_.msaaSamples == 1) quality_.msaaSamples = 0;
}

void GlRenderer::releaseShadowMap() {
    if (shadowFramebuffer_) gl::DeleteFramebuffers(1, &shadowFramebuffer_);
    if (shadowTexture_) gl::DeleteTextures(1, &shadowTexture_);
    shadowFramebuffer_ = shadowTexture_ = 0;
    shadowMapSize_ = 0;
}

// Gives a square depth texture for the sun's view, reused while the size stays the same. Unlike
// the multisample and scene targets, a failure changes no setting: the frame goes on without the
// map.
bool GlRenderer::ensureShadowMap(int size) {
    if (shadowMapSize_ == size && shadowFramebuffer_) return true;
    releaseShadowMap();
    gl::GenTextures(1, &shadowTexture_);
    gl::BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Together with the compare mode below, linear filtering makes one lookup compare four
    // neighbouring depths and blend the four results, which softens the shadow's edge.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The shader reads the map through a sampler2DShadow, which needs the comparison switched on;
    // the result would be undefined without it. A lookup gives 1 (lit) where the reference depth
    // is less than or equal to the stored one.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &shadowFramebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading of colour are switched off; desktop GL
    // can otherwise report the framebuffer as incomplete.
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseShadowMap();
        if (!reportedShadowFailure_) engine::logWarning("The sun's shadow map cannot be drawn on this driver; shadows are off");
        reportedShadowFailure_ = true;
        return false;
    }
    shadowMapSize_ = size;
    return true;
}

void GlRenderer::releaseMultisample() {
    if (msaaFramebuffer_) gl::DeleteFramebuffers(1, &msaaFramebuffer_);
    if (msaaColor_) gl::DeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) gl::DeleteRenderbuffers(1, &msaaDepth_);
    msaaFramebuffer_ = msaaColor_ = msaaDepth_ = 0;
    msaaSize_ = glm::ivec2(0);
    msaaSamplesMade_ = 0;
}

// Gives multisampled colour and depth buffers of the window's size. They are remade when the size
// or the sample count changes, and both buffers need the same count for the framebuffer to be
// complete. Nothing samples them, so renderbuffers do; render copies the colour out with a blit.
bool GlRenderer::ensureMultisample(glm::ivec2 size, int samples) {
    if (msaaFramebuffer_ && msaaSize_ == size && msaaSamplesMade_ == samples) return true;
    releaseMultisample();
    gl::GenRenderbuffers(1, &msaaColor_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    gl::GenRenderbuffers(1, &msaaDepth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    gl::GenFramebuffers(1, &msaaFramebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseMultisample();
        if (!reportedMultisampleFailure_) engine::logWarning("Multisampling cannot be used on this driver; edges are not smoothed");
        reportedMultisampleFailure_ = true;
        // Makes the following frames skip multisampling, and lets them use FXAA if that is set.
        // Like the scene texture, it is tried again only after another setQuality.
        quality_.msaaSamples = 0;
        return false;
    }
    msaaSize_ = size;
    msaaSamplesMade_ = samples;
    return true;
}

// Frees a mesh's GL objects and resets the record to empty; prepare takes a vertex buffer of 0 as
// the sign that nothing exists yet. A mesh that never passed validation may have no vertex array,
// and GL ignores the deletion of name 0.
void GlRenderer::release(GpuMesh& mesh) {
    gl::DeleteVertexArrays(1, &mesh.vao);
    gl::DeleteBuffers(1, &mesh.vertexBuffer);
    gl::DeleteBuffers(1, &mesh.indexBuffer);
    mesh = {};
}

// Returns the GL copy of a mesh, uploading it when it is new or its version has changed, or null
// when it cannot be drawn. `instanced` says whether the model matrix comes from the instance
// buffer. Uploading and switching modes both leave no vertex array bound, so callers bind gpu->vao
// after this call, not before.
GlRenderer::GpuMesh* GlRenderer::prepare(const engine::Mesh& mesh, bool instanced) {
    GpuMesh& gpu = meshes_[mesh.id()];
    // A mesh that failed validation also stops here, as its version was recorded before the check.
    // It is therefore tested and warned about once for each version, not on every frame.
    if (gpu.vertexBuffer != 0 && gpu.version == mesh.version()) {
        if (gpu.drawable && gpu.instanced != instanced) setInstanced(gpu, instanced);
        return gpu.drawable ? &gpu : nullptr;
    }
    if (gpu.vertexBuffer == 0) {
        gl::GenBuffers(1, &gpu.vertexBuffer);
        gl::GenBuffers(1, &gpu.indexBuffer);
        // A weak reference, so the renderer does not keep the mesh alive. render looks now and
        // then for owners that are gone and frees their buffers.
        gpu.owner = mesh.weak_from_this();
    }
    gpu.version = mesh.version();
    ++stats_.meshUploads;
    if (auto ok = mesh.validate(); !ok) {
        engine::logWarning("The mesh \"" + mesh.name + "\" is not drawn: it " + ok.error().message);
        gpu.drawable = false;
        return nullptr;
    }
    gpu.drawable = true;
    const std::size_t n = mesh.vertexCount();
    // An attribute array counts only if it has one entry for each vertex. Otherwise the normals
    // are computed from the triangles, the uvs are zero and the colours white, so each vertex is
    // filled whatever the mesh provides.
    const bool hasNormals = mesh.normals().size() == n;
    const std::vector<glm::vec3> normals = hasNormals ? std::vector<glm::vec3>{} : engine::computeNormals(mesh.positions(), mesh.indices());
    // A reference to one or the other, so a mesh that has its own normals is not copied.
    const auto& useNormals = hasNormals ? mesh.normals() : normals;
    const bool hasUvs = mesh.uvs().size() == n;
    const bool hasColors = mesh.colors().size() == n;
    std::vector<std::uint8_t> data(n * kVertexStride);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* v = data.data() + i * kVertexStride;
        std::memcpy(v, &mesh.positions()[i], 12);
        std::memcpy(v + 12, &useNormals[i], 12);
        const glm::vec2 uv = hasUvs ? mesh.uvs()[i] : glm::vec2(0.0f);
        std::memcpy(v + 24, &uv, 8);
        // The shader multiplies by this colour, so white leaves the material's colour as it is.
        const engine::Color c = hasColors ? mesh.colors()[i] : engine::Color::white();
        const std::uint8_t bytes[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
        std::memcpy(v + 32, bytes, 4);
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    setInstanced(gpu, instanced);
    // The element buffer binding belongs to the vertex array. setInstanced bound the index buffer
    // in this one and then unbound it, so it has to be bound again for the upload below to reach
    // that buffer.
    gl::BindVertexArray(gpu.vao);  // the index buffer is bound in it
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(std::uint32_t)),
                   mesh.indices().data(), GL_STATIC_DRAW);
    // Unbound again so that a later binding of an element buffer cannot change this mesh's vertex
    // array.
    gl::BindVertexArray(0);
    return &gpu;
}

// Builds the vertex array that tells GL how to read this mesh. For instanced meshes the four
// matrix columns are only enabled here; the draw loops point them at the right part of the
// instance buffer just before each draw. The vertex data itself is not touched, so switching modes
// needs no new upload.
void GlRenderer::setInstanced(GpuMesh& gpu, bool instanced) {
    // A fresh vertex array: matrix columns from the instance buffer, or none for world-space
    // chunks (a mesh is drawn one way or the other, so this happens once per upload).
    if (gpu.vao != 0) gl::DeleteVertexArrays(1, &gpu.vao);
    gl::GenVertexArrays(1, &gpu.vao);
    gl::BindVertexArray(gpu.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    gl::EnableVertexAttribArray(0);
    // The call records the buffer bound to GL_ARRAY_BUFFER at this moment, so the vertex buffer
    // has to be bound before it.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, offset(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, offset(12));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, offset(24));
    gl::EnableVertexAttribArray(3);
    // GL_TRUE scales the bytes to 0 to 1, so 255 arrives in the shader as 1.0.
    gl::VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride, offset(32));
    if (instanced) {
        for (GLuint a = 4; a < 8; ++a) {
            gl::EnableVertexAttribArray(a);
            // The attribute moves on once for each instance instead of once for each vertex, so
            // all vertices of one copy see the same matrix.
            gl::VertexAttribDivisor(a, 1);
        }
    }
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    gl::BindVertexArray(0);
    gpu.instanced = instanced;
}

// Draws one whole frame into a window of the given pixel size. The targets are chosen first, then
// the cameras are drawn in list order, later ones over earlier ones, and at the end the picture is
// brought into the window's framebuffer, which is left bound for whatever is drawn next.
void GlRenderer::render(const render::FrameDrawList& frame, glm::ivec2 framebuffer) {
    stats_ = {};
    // Images the texture worker has read go up a few a frame, before anything draws with them.
    textures_.uploadReady(1.0);
    occlusion_->beginFrame();
    // A scissor rectangle left on from earlier drawing would cut off the clears and the passes
    // that follow.
    gl::Disable(GL_SCISSOR_TEST);
    // The tests go from cheap to dear: without casters no map is created at all. Drawing the map
    // also sets shadowMatrix_ and shadowParams_, so it has to come before any camera that receives
    // shadows.
    shadowReady_ = frame.shadow.enabled && !frame.shadow.casters.empty() && ensureShadowMap(frame.shadow.mapSize);
    if (shadowReady_) drawShadowMap(frame.shadow);
    // With multisampling the cameras draw into a multisampled framebuffer, resolved into the
    // window's at the end; the UI is drawn over the resolved picture, sharp as it is.
    // FXAA instead: into a texture, smoothed into the window's framebuffer.
    const bool multisample = quality_.msaaSamples > 1 && ensureMultisample(framebuffer, quality_.msaaSamples);
    // With FXAA the 3D view may be drawn smaller (the quality's render scale) and the pass scales
    // it up to the window's size; the cameras' viewports shrink with it.
    const glm::ivec2 scene = multisample ? framebuffer : render::sceneSize(quality_, framebuffer);
    // The picture goes through a texture when it is smoothed, or only scaled up (no smoothing).
    const bool throughTexture = !multisample && (quality_.fxaa || scene != framebuffer) && ensureSceneTexture(scene);
    const bool fxaa = throughTexture && quality_.fxaa;
    // The size really drawn at. If the scene texture could not be made, this is the window's size
    // again, even where a smaller one was asked for.
    const glm::ivec2 drawn = throughTexture ? scene : framebuffer;
    // The factor from window pixels to drawn pixels. The lower limit of 1 avoids a division by
    // zero when the window has no area.
    const glm::vec2 toScene = glm::vec2(drawn) / glm::vec2(glm::max(framebuffer, glm::ivec2(1)));
    gl::BindFramebuffer(GL_FRAMEBUFFER, multisample ? msaaFramebuffer_ : throughTexture ? sceneFramebuffer_ : 0);
    gl::Viewport(0, 0, drawn.x, drawn.y);
    // With no camera there is nothing to clear the target, and the previous picture or undefined
    // pixels would show.
    if (frame.cameras.empty()) {
        gl::ClearColor(0.08f, 0.08f, 0.09f, 1.0f);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (std::size_t slot = 0; slot < frame.cameras.size(); ++slot) {
        const render::CameraDraw& camera = frame.cameras[slot];
        // Example: a window 1920 wide drawn at 1280 has a factor of 2/3. Two cameras covering 0 to
        // 960 and 960 to 1920 get 0 to 640 and 640 to 1280; both take the shared edge from the
        // same sum, so it rounds the same way for each.
        glm::ivec4 vp = camera.viewport;
        if (drawn != framebuffer) {
            // Edges rounded, so cameras side by side still meet without a gap.
            const glm::ivec2 from(glm::round(glm::vec2(vp.x, vp.y) * toScene));
            const glm::ivec2 to(glm::round(glm::vec2(vp.x + vp.z, vp.y + vp.w) * toScene));
            vp = glm::ivec4(from, glm::max(to - from, glm::ivec2(1)));
        }
        gl::Viewport(vp.x, vp.y, vp.z, vp.w);
        // A clear ignores the viewport but obeys the scissor rectangle, so this is what keeps one
        // camera from wiping the others' parts of the picture.
        gl::Scissor(vp.x, vp.y, vp.z, vp.w);
        gl::Enable(GL_SCISSOR_TEST);
        // Clears also obey the write masks. If an earlier pass had left depth writing off, the
        // depth clear below would do nothing.
        gl::DepthMask(GL_TRUE);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        switch (camera.clear) {
            // The sky fills what the opaque surfaces leave uncovered (drawItems), so the colour
            // needs no clearing.
            case engine::CameraClear::Sky: gl::Clear(GL_DEPTH_BUFFER_BIT); break;
            case engine::CameraClear::SolidColor:
                gl::ClearColor(camera.background.r, camera.background.g, camera.background.b, camera.background.a);
                gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            // The colours of earlier cameras stay, and the new depth lets this camera's items
            // appear in front of all of them.
            case engine::CameraClear::DepthOnly: gl::Clear(GL_DEPTH_BUFFER_BIT); break;
            case engine::CameraClear::Nothing: break;
        }
        // The slot is the camera's place in the list. It names the camera to the occlusion queries
        // from frame to frame, so a result is used for the view it was measured in.
        drawItems(frame, camera, slot);
    }
    occlusion_->endFrame();
    stats_.occlusionTests = occlusion_->tested();
    // Blits and full-screen draws are cut by the scissor too, and the last camera's rectangle is
    // still set.
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindVertexArray(0);
    if (multisample) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Averages the samples into the window's pixels. A blit from a multisampled buffer cannot
        // scale, so both rectangles are the same, which is why multisampling draws at the window's
        // full size.
        gl::BlitFramebuffer(0, 0, framebuffer.x, framebuffer.y, 0, 0, framebuffer.x, framebuffer.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (throughTexture) {
        // The finishing passes are flat pictures over the whole target: depth, blending and
        // culling could only drop or change pixels.
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_BLEND);
        gl::Disable(GL_CULL_FACE);
        gl::DepthMask(GL_FALSE);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(emptyVao_);
        // What the final pass will read, and below it whether that pass still has to smooth. The
        // extra smoothing pass changes both.
        GLuint picture = sceneTexture_;
        bool smoothNow = fxaa;
        // A reduced view is smoothed at its own size, then scaled up: FXAA's six lookups a view
        // pixel and one a window pixel, where smoothing while scaling costs six a window pixel.
        if (fxaa && drawn != framebuffer && ensureSmoothedTexture(scene)) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, smoothedFramebuffer_);
            gl::Viewport(0, 0, scene.x, scene.y);
            gl::UseProgram(fxaaProgram_);
            gl::Uniform1i(fxaaScene_, 0);
            // uTexel is the size of one pixel of the picture being read, not of the target, so it
            // comes from the scene's size here and in the final pass.
            gl::Uniform2f(fxaaTexel_, 1.0f / static_cast<float>(scene.x), 1.0f / static_cast<float>(scene.y));
            gl::BindTexture(GL_TEXTURE_2D, sceneTexture_);
            gl::DrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            picture = smoothedTexture_;
            // The picture is already smoothed, so the final pass only scales it. When the extra
            // target cannot be made, this stays true and one pass does both.
            smoothNow = false;
        }
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::Viewport(0, 0, framebuffer.x, framebuffer.y);
        if (smoothNow) {
            gl::UseProgram(fxaaProgram_);
            gl::Uniform1i(fxaaScene_, 0);
            gl::Uniform2f(fxaaTexel_, 1.0f / static_cast<float>(scene.x), 1.0f / static_cast<float>(scene.y));
        } else {
            gl::UseProgram(scaleProgram_);
            gl::Uniform1i(scaleScene_, 0);
        }
        gl::BindTexture(GL_TEXTURE_2D, picture);
        // Three vertices make one triangle that reaches past the corners, so it covers the screen
        // without the diagonal seam of two triangles.
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        gl::BindVertexArray(0);
        ++stats_.drawCalls;
        gl::DepthMask(GL_TRUE);
        gl::Enable(GL_CULL_FACE);
    }
    // These report what was used, not what was asked for: after a fallback the count is 0 and the
    // size the one really drawn.
    stats_.msaaSamples = multisample ? static_cast<std::uint32_t>(quality_.msaaSamples) : 0;
    stats_.fxaa = fxaa;
    stats_.sceneSize = drawn;

    // Now and then: meshes nobody holds any more give their buffers back, and a GL error (a bug
    // of ours) is reported, once. Not every frame: reading the error state may wait for the driver.
    if (++frames_ % 300 == 0) {
        // erase returns the next entry, so the iterator moves on by hand only where nothing was
        // removed. Each 300th frame is every five seconds at 60 frames a second.
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.owner.expired()) {
                release(it->second);
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
    }
    stats_.meshesResident = static_cast<std::uint32_t>(meshes_.size());
    // True on the first frame and then every 60th, so errors from the first uploads show up early.
    if ((frames_ % 60 == 1) && !reportedGlError_) {
        if (const GLenum error = gl::GetError(); error != GL_NO_ERROR) {
            reportedGlError_ = true;
            // The lambda is called on the spot and gives the code in the form used by the GL
            // headers, for example 0x0502 for GL_INVALID_OPERATION.
            engine::logError("OpenGL reported error 0x" + [error] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%04X", error);
                return std::string(hex);
            }() + " while drawing a frame");
        }
    }
}

// Draws the casters' depth as the sun sees it, joining neighbouring items into as few draws as it
// can, and then works out the matrix and the bias values that useProgram hands to shaders with
// shadows. ensureShadowMap has to have succeeded for this map size.
void GlRenderer::drawShadowMap(const render::ShadowDraw& shadow) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    gl::Viewport(0, 0, shadow.mapSize, shadow.mapSize);
    gl::DepthMask(GL_TRUE);
    // Only depth is wanted, and the framebuffer has no colour to write. The mask applies to all
    // targets, so it is opened again at the end.
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_BLEND);
    // Back faces (seen from the sun) go into the map: closed shapes then shadow their own lit
    // side only past their thickness, and open ground, which only receives, is left out. No
    // polygon offset: its slope term pushes the steep sides of a car so far back that its shadow
    // falls apart into stripes; the receivers' bias is enough.
    gl::Enable(GL_CULL_FACE);
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_FRONT);

    // The matrices go in caster order, without the world-space chunks, which have none. Each run
    // of instances then lies in one piece in the buffer, and `instance` below only has to count
    // along.
    instances_.clear();
    for (const render::DrawItem& item : shadow.casters) {
        if (!item.worldSpace) instances_.push_back(item.model);
    }
    uploadInstances();
    const engine::Mesh* boundMesh = nullptr;
    GpuMesh* gpu = nullptr;
    int boundProgram = -1;
    std::size_t instance = 0;
    const std::size_t count = shadow.casters.size();
    for (std::size_t start = 0; start < count;) {
        const render::DrawItem& first = shadow.casters[start];
        std::size_t end = start + 1;
        // Instanced runs of one mesh and submesh; for a chunk, the following submeshes whose
        // indices continue where the previous ones end, drawn as one range (depth needs no
        // materials).
        std::uint32_t indexCount = first.mesh->submeshes()[first.submesh].indexCount;
        // Extends the run over the items that can share one draw call with the first. Only
        // neighbours are joined, so the result depends on the order of the casters.
        while (end < count) {
            const render::DrawItem& next = shadow.casters[end];
            if (next.mesh != first.mesh || next.worldSpace != first.worldSpace) break;
            if (!first.worldSpace) {
                if (next.submesh != first.submesh) break;
            } else {
                const auto& subs = first.mesh->submeshes();
                // Example: the first submesh starts at index 0 with 300 indices. One starting at
                // 300 with 90 joins and makes 390; another starting at 600 leaves a gap and begins
                // a new draw.
                if (subs[next.submesh].indexStart != subs[first.submesh].indexStart + indexCount) break;
                indexCount += subs[next.submesh].indexCount;
            }
            ++end;
        }
        const std::size_t firstInstance = instance;
        // Counted on even if the mesh turns out not to be drawable; otherwise all later runs would
        // read the wrong matrices.
        if (!first.worldSpace) instance += end - start;
        if (first.mesh != boundMesh) {
            gpu = prepare(*first.mesh, !first.worldSpace);
            boundMesh = first.mesh;
            // The vertex array has to be bound before the column pointers are set below, because
            // it is what stores them.
            if (gpu) gl::BindVertexArray(gpu->vao);
        }
        if (gpu) {
            const int programIndex = first.worldSpace ? 1 : 0;
            if (programIndex != boundProgram) {
                gl::UseProgram(shadowPrograms_[programIndex]);
                // Uniforms stay with their program, so the sun's matrix has to be set for each of
                // the two.
                gl::UniformMatrix4fv(shadowViewProjection_[programIndex], 1, GL_FALSE, glm::value_ptr(shadow.viewProjection));
                boundProgram = programIndex;
            }
            const engine::SubMesh& sub = first.mesh->submeshes()[first.submesh];
            const auto indexOffset = offset(sub.indexStart * sizeof(std::uint32_t));
            const std::uint64_t instances = first.worldSpace ? 1 : end - start;
            if (first.worldSpace) {
                gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, indexOffset);
            } else {
                gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
                for (GLuint column = 0; column < 4; ++column) {
                    // ES 3.0 cannot start a draw at a later instance, so the four columns are
                    // pointed at the run's first matrix instead. With 64 bytes for a matrix, run
                    // start 5 and column 2 give 5 × 64 + 2 × 16 = 352.
                    gl::VertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                            offset(firstInstance * sizeof(glm::mat4) + column * sizeof(glm::vec4)));
                }
                gl::DrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, indexOffset,
                                          static_cast<GLsizei>(instances));
            }
            ++stats_.drawCalls;
            ++stats_.shadowDrawCalls;
            const auto triangles = static_cast<std::uint64_t>(indexCount / 3) * instances;
            stats_.triangles += triangles;
            stats_.shadowTriangles += triangles;
        }
        start = end;
    }
    // Culling and the colour mask go back to what the cameras' passes expect.
    gl::CullFace(GL_BACK);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // From [-1, 1] clip space to the map's [0, 1] texture and depth range.
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    // Kept for useProgram: the vertex shader multiplies a world position by it and gets the place
    // in the map and the depth to compare.
    shadowMatrix_ = bias * shadow.viewProjection;
    // The bias: three quarters of a texel, in the map's depth units; the fade: the last fifth.
    shadowParams_ = glm::vec3(0.75f * shadow.texelMetres / std::max(shadow.depthMetres, 1.0f), shadow.distance * 0.8f,
                              1.0f / std::max(shadow.distance * 0.2f, 1e-3f));
}

// Sends instances_ to the shared buffer. The shadow pass and each camera call it in turn, and each
// call replaces the previous matrices, so a pass has to issue its draws before the next one
// uploads. With no matrices the buffer is left alone, as nothing will read it.
void GlRenderer::uploadInstances() {
    if (instances_.empty()) return;
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const auto bytes = static_cast<GLsizeiptr>(instances_.size() * sizeof(glm::mat4));
    // Grows by half more than needed, and to at least 256, so a slowly growing scene does not
    // change the size on each frame: 100 matrices give room for 256, and 300 then give 450. It
    // does not shrink.
    if (instances_.size() > instanceCapacity_) instanceCapacity_ = std::max<std::size_t>(instances_.size() * 3 / 2, 256);
    // A fresh store each time (orphaning), so the driver need not wait for the previous draws.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(glm::mat4)), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances_.data());
}

// Darkens the ground under each blob after the opaque surfaces are drawn, since it works on the
// colours and the depth already there. It changes the program, the vertex array and the blending,
// so drawItems forgets what it had bound afterwards.
void GlRenderer::drawBlobs(const render::FrameDrawList& frame, const render::CameraDraw& camera) {
    if (frame.blobs.empty()) return;
    gl::UseProgram(blobProgram_);
    gl::UniformMatrix4fv(blob_.viewProjection, 1, GL_FALSE, glm::value_ptr(camera.viewProjection));
    gl::Uniform3fv(blob_.cameraPosition, 1, glm::value_ptr(camera.position));
    const auto& env = frame.environment;
    const float fogSpan = env.fogEnd - env.fogStart;
    // A factor of 0 makes the shader's fog 0 at any distance. It stands in both for fog switched
    // off and for an end that is not beyond the start, which would otherwise divide by zero or
    // turn the fog round.
    gl::Uniform2f(blob_.fog, env.fogStart, env.fog && fogSpan > 0.0f ? 1.0f / fogSpan : 0.0f);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // The discs are tested against the scene but leave no depth, so overlapping ones do not hide
    // each other.
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // The source colour counts for nothing and the ground is multiplied by 1 - alpha: at a disc's
    // centre 0.4 of the light stays, and 0.16 where two centres overlap. The target's alpha is
    // kept.
    gl::BlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // The disc lies almost in the ground's plane; pulling its depth towards the camera keeps the
    // two from flickering through each other.
    gl::PolygonOffset(-1.0f, -4.0f);
    gl::BindVertexArray(emptyVao_);
    for (const render::BlobShadow& b : frame.blobs) {
        gl::Uniform3fv(blob_.center, 1, glm::value_ptr(b.center));
        gl::Uniform2fv(blob_.halfSize, 1, glm::value_ptr(b.halfSize));
        gl::DrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
        ++stats_.blobShadows;
        stats_.triangles += 2;
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_CULL_FACE);
}

// Fills the pixels of a camera that no opaque surface has covered. It has to run after those
// surfaces and before the transparent ones, which blend with what lies behind them.
void GlRenderer::drawSky(const render::FrameDrawList& frame, const render::CameraDraw& camera) {
    const auto& env = frame.environment;
    gl::Enable(GL_DEPTH_TEST);
    // The shader puts the sky at depth 1, the same value the depth buffer was cleared to. A plain
    // less-than test would reject it everywhere.
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_FALSE);
    gl::UseProgram(skyProgram_);
    // Takes the screen's corners back into the world, where the shader gets the viewing direction
    // of each pixel from a near and a far point.
    const glm::mat4 inverse = glm::inverse(camera.viewProjection);
    gl::UniformMatrix4fv(sky_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    // The same colour as the fog in useProgram, so far-off ground fades into the sky without a
    // visible line.
    const glm::vec3 horizon = rgb(env.horizonColor);
    gl::Uniform3fv(sky_.sky, 1, glm::value_ptr(rgb(env.skyColor)));
    gl::Uniform3fv(sky_.horizon, 1, glm::value_ptr(horizon));
    const glm::vec3 ground = glm::mix(horizon, rgb(env.ambientGround), 0.5f);
    gl::Uniform3fv(sky_.ground, 1, glm::value_ptr(ground));
    // frame.sunDirection is the way the light travels; the shaders want the direction towards the
    // sun, hence the sign.
    const glm::vec3 toSun = -frame.sunDirection;
    gl::Uniform3fv(sky_.sunDirection, 1, glm::value_ptr(toSun));
    gl::Uniform3fv(sky_.sunColor, 1, glm::value_ptr(frame.sunColor));
    gl::Uniform1f(sky_.hasSun, frame.hasSun ? 1.0f : 0.0f);
    gl::BindVertexArray(emptyVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_CULL_FACE);
}

// Picks the program for an item as a set of bits. Lights and shadows are added only to lit
// materials, and the four lookups only together with shadows, which are exactly the combinations
// create compiles. A new rule here needs the same rule there, or an item would get a program that
// does not exist.
unsigned GlRenderer::variantFor(const render::DrawItem& item, const render::CameraDraw& camera, bool shadowed, bool taps4) {
    const engine::Material& m = *item.material;
    unsigned variant = item.worldSpace ? kWorldSpace : 0u;
    if (!item.mesh->colors().empty()) variant |= kVertexColors;
    if (!m.texture.empty()) variant |= kTextured;
    if (!m.unlit) {
        variant |= kLit;
        if (camera.pointLightCount > 0) variant |= kPointLights;
        if (shadowed) variant |= kShadows | (taps4 ? kShadowTaps4 : 0u);
    }
    return variant;
}

// Makes a variant current and gives it the camera's values the first time that camera uses it.
// Uniforms keep their values within a program, so later calls for the same camera only switch
// programs. Values that change from item to item belong in setMaterial, not here.
GlRenderer::MeshProgram& GlRenderer::useProgram(unsigned variant, const render::FrameDrawList& frame, const render::CameraDraw& camera) {
    MeshProgram& p = meshPrograms_[variant];
    gl::UseProgram(p.program);
    // drawItems raises cameraSerial_ at its start, so a program last filled for another camera or
    // an earlier frame never matches.
    if (p.cameraSerial == cameraSerial_) return p;
    // The camera's uniforms, once per camera and program.
    p.cameraSerial = cameraSerial_;
    const auto& env = frame.environment;
    gl::UniformMatrix4fv(p.u.viewProjection, 1, GL_FALSE, glm::value_ptr(camera.viewProjection));
    gl::Uniform1i(p.u.texture, 0);
    gl::Uniform3fv(p.u.cameraPosition, 1, glm::value_ptr(camera.position));
    const glm::vec3 toSun = -frame.sunDirection;
    gl::Uniform3fv(p.u.sunDirection, 1, glm::value_ptr(toSun));
    // Without a sun the colour is zero, which removes the direct light, the highlight and the glow
    // in the fog at once, with no extra shader variant.
    const glm::vec3 sunColor = frame.hasSun ? frame.sunColor : glm::vec3(0.0f);
    gl::Uniform3fv(p.u.sunColor, 1, glm::value_ptr(sunColor));
    const glm::vec3 ambientSky = rgb(env.ambientSky) * env.ambientIntensity;
    const glm::vec3 ambientGround = rgb(env.ambientGround) * env.ambientIntensity;
    gl::Uniform3fv(p.u.ambientSky, 1, glm::value_ptr(ambientSky));
    gl::Uniform3fv(p.u.ambientGround, 1, glm::value_ptr(ambientGround));
    gl::Uniform3fv(p.u.fogColor, 1, glm::value_ptr(rgb(env.horizonColor)));
    const float fogSpan = env.fogEnd - env.fogStart;
    gl::Uniform2f(p.u.fog, env.fogStart, env.fog && fogSpan > 0.0f ? 1.0f / fogSpan : 0.0f);
    gl::Uniform3fv(p.u.glowDirection, 1, glm::value_ptr(toSun));
    const glm::vec3 glow = sunColor * kSunGlow;
    gl::Uniform3fv(p.u.glowColor, 1, glm::value_ptr(glow));
    if (variant & kShadows) {
        gl::UniformMatrix4fv(p.u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
        // The map sits in texture unit 1 and the material's picture in unit 0. Unit 0 is made
        // active again afterwards, so that other code binding a texture does not replace the map.
        gl::Uniform1i(p.u.shadowMap, 1);
        gl::Uniform3fv(p.u.shadowParams, 1, glm::value_ptr(shadowParams_));
        gl::ActiveTexture(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl::ActiveTexture(GL_TEXTURE0);
    }
    if (variant & kPointLights) {
        // Zeroed, so the entries past the count are defined although the whole array is sent. The
        // loop trusts camera.pointLightCount to be at most render::kMaxPointLights.
        glm::vec4 pointPositions[render::kMaxPointLights]{};
        glm::vec3 pointColors[render::kMaxPointLights]{};
        for (std::size_t i = 0; i < static_cast<std::size_t>(camera.pointLightCount); ++i) {
            pointPositions[i] = glm::vec4(camera.pointLights[i].position, camera.pointLights[i].range);
            pointColors[i] = camera.pointLights[i].color;
        }
        gl::Uniform1i(p.u.pointCount, camera.pointLightCount);
        gl::Uniform4fv(p.u.pointPosition, render::kMaxPointLights, glm::value_ptr(pointPositions[0]));
        gl::Uniform3fv(p.u.pointColor, render::kMaxPointLights, glm::value_ptr(pointColors[0]));
    }
    return p;
}

// Sets the values of one material in the program that is current; `p` has to be that program,
// since glUniform calls act on whatever is in use.
void GlRenderer::setMaterial(const MeshProgram& p, const engine::Material& m) {
    const engine::Color c = m.color();
    gl::Uniform4f(p.u.color, c.r, c.g, c.b, c.a);
    const engine::Color e = m.emission();
    gl::Uniform3f(p.u.emission, e.r, e.g, e.b);
    const float smoothness = std::clamp(m.smoothness, 0.0f, 1.0f);
    // The exponent is 2 to the power of 2 + 9 × smoothness: 4 for a rough surface, about 91 at one
    // half and 2048 at 1. The highlight thus gets smaller and sharper in even steps as the surface
    // gets smoother.
    gl::Uniform2f(p.u.specular, smoothness, std::exp2(2.0f + 9.0f * smoothness));
    // Without a texture the variant has no sampler and no uv transform, so unit 0 may keep an
    // older picture.
    if (!m.texture.empty()) {
        gl::Uniform4f(p.u.uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, textures_.get(m.texture));
    }
}

// Draws one camera's items in the given order: the first opaqueCount entries are opaque, the rest
// transparent. Opaque runs come first, then the work that needs their finished depth, then the
// transparent runs. Chunks that were hidden are left out of the drawing but not out of the tests.
void GlRenderer::drawItems(const render::FrameDrawList& frame, const render::CameraDraw& camera, std::size_t slot) {
    // Makes each program take this camera's values on its next use.
    ++cameraSerial_;
    const std::size_t count = camera.order.size();
    // The static chunks in view, and those of them that were hidden last frame.
    occlusion_->beginCamera(slot, camera.position, glm::normalize(glm::vec3(camera.view[0][2], camera.view[1][2], camera.view[2][2])));
    chunks_.clear();
    hiddenChunks_.clear();
    for (std::size_t i = 0; i < camera.opaqueCount; ++i) {
        const render::DrawItem& item = camera.items[camera.order[i]];
        // A chunk has an item for each of its submeshes, but is hidden or shown as a whole, so its
        // mesh is listed once.
        if (!item.worldSpace || std::find(chunks_.begin(), chunks_.end(), item.mesh) != chunks_.end()) continue;
        chunks_.push_back(item.mesh);
        if (occlusion_->hidden(*item.mesh, slot, camera.position, camera.nearClip)) hiddenChunks_.push_back(item.mesh);
    }
    stats_.chunksHidden += static_cast<std::uint32_t>(hiddenChunks_.size());
    // Matrices of the instanced items in drawing order, so each run is a consecutive range of the
    // instance buffer; static chunks need none.
    instances_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const render::DrawItem& item = camera.items[camera.order[i]];
        if (!item.worldSpace) instances_.push_back(item.model);
    }
    // After this the buffer must not be filled again until this camera's last draw, as the runs
    // are read from it one by one.
    uploadInstances();

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // the engine's fronts run clockwise
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);

    // What is bound at the moment, so that repeated meshes and materials cost no GL calls. Null
    // means unknown and forces a new binding.
    const engine::Material* boundMaterial = nullptr;
    const engine::Mesh* boundMesh = nullptr;
    const MeshProgram* boundProgram = nullptr;
    GpuMesh* gpu = nullptr;
    std::size_t instance = 0;  // the next run's first matrix in the instance buffer
    const bool sky = camera.clear == engine::CameraClear::Sky;
    // The map is made for one camera's view. The others draw their lit surfaces without shadows.
    const bool shadowed = shadowReady_ && slot == frame.shadow.camera;
    // Runs up to and including count, so that the step between opaque and transparent also happens
    // when there are no transparent items, or no items at all. With three opaque items and nothing
    // else, start reaches 3, the tests and the sky are done, and the loop ends.
    for (std::size_t start = 0; start <= count;) {
        // start hits this value exactly, because runs stop at the boundary and skipped chunks move
        // on by one.
        if (start == camera.opaqueCount) {
            // Every chunk in view is tested against the finished opaque depth, for the next frame.
            occlusion_->test(chunks_, slot, camera.viewProjection, camera.position, camera.nearClip);
            gl::Enable(GL_CULL_FACE);
            if (slot == frame.shadow.camera) drawBlobs(frame, camera);
            // The tests and the blobs used programs and vertex arrays of their own. Forgetting the
            // program also makes the next item set its material again, so boundMaterial can stay.
            boundProgram = nullptr;
            boundMesh = nullptr;
            // The sky goes behind the opaque surfaces and under the transparent ones.
            if (sky) {
                drawSky(frame, camera);
                boundProgram = nullptr;
                boundMesh = nullptr;
            }
            if (start < count) {
                // Has to follow the sky, which switches blending off and depth writing on.
                // Transparent surfaces are tested against the depth but do not write it, so one
                // does not cut away another behind it.
                gl::Enable(GL_BLEND);
                gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                gl::DepthMask(GL_FALSE);
            }
        }
        if (start == count) break;
        const render::DrawItem& first = camera.items[camera.order[start]];
        const bool transparent = start >= camera.opaqueCount;
        // The search goes by mesh, so a hidden chunk's transparent parts are left out as well. A
        // chunk has no matrix, so `instance` needs no step here.
        if (first.worldSpace && std::find(hiddenChunks_.begin(), hiddenChunks_.end(), first.mesh) != hiddenChunks_.end()) {
            ++start;
            continue;
        }
        std::size_t end = start + 1;
        // Transparent items keep their far-to-near order; runs only join equal neighbours, and
        // never across the opaque/transparent boundary.
        while (!first.worldSpace && end < count && (end < camera.opaqueCount) == !transparent) {
            const render::DrawItem& next = camera.items[camera.order[end]];
            // One draw has one range of indices and one set of material values, so all three have
            // to match.
            if (next.mesh != first.mesh || next.submesh != first.submesh || next.material != first.material || next.worldSpace) break;
            ++end;
        }
        const auto instances = static_cast<GLsizei>(end - start);
        const std::size_t firstInstance = instance;
        // Moved on before the check for a drawable mesh, for the same reason as in the shadow
        // pass.
        if (!first.worldSpace) instance += end - start;
        if (first.mesh != boundMesh) {
            gpu = prepare(*first.mesh, !first.worldSpace);
            boundMesh = first.mesh;
            if (gpu) gl::BindVertexArray(gpu->vao);
        }
        if (gpu) {
            const MeshProgram& program = useProgram(variantFor(first, camera, shadowed, quality_.shadowTaps >= 4), frame, camera);
            // Material values are stored in the program, so a change of program needs them set
            // again even for the same material.
            if (&program != boundProgram || first.material != boundMaterial) {
                setMaterial(program, *first.material);
                boundMaterial = first.material;
                boundProgram = &program;
            }
            const engine::SubMesh& sub = first.mesh->submeshes()[first.submesh];
            const auto indexOffset = offset(sub.indexStart * sizeof(std::uint32_t));
            if (first.worldSpace) {
                gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT, indexOffset);
            } else {
                gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
                for (GLuint column = 0; column < 4; ++column) {
                    // These pointers are part of the mesh's vertex array and may still aim at an
                    // earlier run, so they are set for each instanced draw.
                    gl::VertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                            offset(firstInstance * sizeof(glm::mat4) + column * sizeof(glm::vec4)));
                }
                gl::DrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT, indexOffset, instances);
            }
            ++stats_.drawCalls;
            stats_.instances += static_cast<std::uint32_t>(instances);
            stats_.triangles += static_cast<std::uint64_t>(sub.indexCount / 3) * static_cast<std::uint64_t>(instances);
        }
        start = end;
    }
    // Depth writing has to be on again before the next camera's clear, and blending off for
    // whatever is drawn next.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
}

}  // namespace window
