/*
 * Builds the primitive meshes vertex by vertex through a MeshBuilder and keeps one shared copy of
 * each. sharedPrimitive fills a locked cache by calling createPrimitive, which picks the shape and
 * its default sizes, while the name table translates between names and types in both directions.
 * Triangles listed here are wound so that the cross product of their first two edges points out of
 * the visible side; a new shape has to keep that order. Round shapes repeat their first column of
 * vertices at the end, because u must be 0 on one side of the seam and 1 on the other.
 */
#include "Primitives.h"

#include <array>
#include <cmath>
#include <mutex>

#include <glm/gtc/constants.hpp>

#include "MeshBuilder.h"

namespace engine {

namespace {

constexpr std::array<std::pair<std::string_view, PrimitiveType>, 5> kNames{{
    {"Cube", PrimitiveType::Cube},
    {"Plane", PrimitiveType::Plane},
    {"Quad", PrimitiveType::Quad},
    {"Sphere", PrimitiveType::Sphere},
    {"Cylinder", PrimitiveType::Cylinder},
}};

MeshPtr createPlane() {
    constexpr int cells = 10;
    constexpr float size = 10.0f;
    MeshBuilder b;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            const float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            b.addVertex({(u - 0.5f) * size, 0.0f, (v - 0.5f) * size}, {0, 1, 0}, {u, v});
        }
    }
    // Vertices lie row by row along x with cells + 1 = 11 to a row, so at(2, 3) is 3 * 11 + 2 =
    // 35.
    const auto at = [](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) b.addQuadIndices(at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z));
    }
    return b.build("Plane");
}

MeshPtr createQuad() {
    MeshBuilder b;
    // The corners run up the -x side and down the +x side; that order is what turns the face to
    // -z.
    b.addQuad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
    return b.build("Quad");
}

}  // namespace

std::string_view toString(PrimitiveType type) {
    for (const auto& [name, t] : kNames) {
        if (t == type) return name;
    }
    // Reached only for a value outside the table; createPrimitive falls back to the cube in the
    // same way.
    return "Cube";
}

std::optional<PrimitiveType> primitiveFromName(std::string_view name) {
    for (const auto& [n, t] : kNames) {
        if (n == name) return t;
    }
    return std::nullopt;
}

MeshPtr createSphere(float radius, int segments, int rings) {
    // Fewer segments or rings would enclose no volume, so smaller requests are raised instead of
    // failing. This also keeps the divisions below away from zero.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MeshBuilder b;
    for (int r = 0; r <= rings; ++r) {
        const float theta = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            // A unit vector, so it serves as the normal as it is and as the position once scaled
            // by the radius. At theta 0 it is (0, 1, 0), the north pole.
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            b.addVertex(n * radius, n, {static_cast<float>(s) / static_cast<float>(segments), 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const auto at = [segments](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Rows run from the north pole down; seen from outside, s grows to the right.
            if (r > 0) b.addTriangle(at(r, s), at(r, s + 1), at(r + 1, s));
            // The first and last rows each repeat a single point, so a cell at a pole gets one
            // triangle instead of two: 24 segments and 16 rings give 24 * 2 * 15 = 720 triangles.
            if (r + 1 < rings) b.addTriangle(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        }
    }
    return b.build("Sphere");
}

MeshPtr createCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float half = height * 0.5f;
    MeshBuilder b;
    const auto first = static_cast<std::uint32_t>(b.vertexCount());
    // Each step adds a bottom and then a top vertex, so column s starts at first + 2 * s and its
    // right neighbour's pair follows at + 2 and + 3.
    for (int s = 0; s <= segments; ++s) {
        const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 n(std::cos(phi), 0.0f, std::sin(phi));
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        b.addVertex(n * radius + glm::vec3(0, -half, 0), n, {u, 0.0f});
        b.addVertex(n * radius + glm::vec3(0, half, 0), n, {u, 1.0f});
    }
    for (int s = 0; s < segments; ++s) {
        const std::uint32_t bottom = first + static_cast<std::uint32_t>(2 * s);
        // Seen from outside, growing phi runs to the right.
        b.addQuadIndices(bottom, bottom + 1, bottom + 3, bottom + 2);
    }
    // The caps get their own rim vertices because their normals point along y while those of the
    // side point outward; sharing them would shade the edge as if it were round.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? half : -half;
        const glm::vec3 n(0, cap == 0 ? 1.0f : -1.0f, 0);
        const auto centre = b.addVertex({0, y, 0}, n, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec2 c(std::cos(phi), std::sin(phi));
            b.addVertex({c.x * radius, y, c.y * radius}, n, c * 0.5f + 0.5f);
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(s);
            // Growing phi runs from +x towards +z, so the top cap swaps its two rim vertices to
            // face +y and the bottom cap keeps them in order to face -y.
            if (cap == 0) {
                b.addTriangle(centre, a + 1, a);
            } else {
                b.addTriangle(centre, a, a + 1);
            }
        }
    }
    return b.build("Cylinder");
}

MeshPtr createPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Cube: {
            MeshBuilder b;
            b.addBox(glm::mat4(1.0f));
            return b.build("Cube");
        }
        case PrimitiveType::Plane: return createPlane();
        case PrimitiveType::Quad: return createQuad();
        case PrimitiveType::Sphere: return createSphere(0.5f, 24, 16);
        case PrimitiveType::Cylinder: return createCylinder(0.5f, 2.0f, 24);
    }
    return createPrimitive(PrimitiveType::Cube);
}

// The lock covers the lookup and the first build, so two threads cannot make the same shape twice.
// The reference stays valid after unlocking because a filled slot is not assigned again. The enum
// value is the index and kNames sets the array size, so a new enumerator needs a row there.
const MeshPtr& sharedPrimitive(PrimitiveType type) {
    static std::mutex mutex;
    static std::array<MeshPtr, kNames.size()> meshes;
    std::lock_guard lock(mutex);
    MeshPtr& slot = meshes[static_cast<std::size_t>(type)];
    if (!slot) slot = createPrimitive(type);
    return slot;
}

}  // namespace engine
