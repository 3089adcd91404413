/*
 * Geometry collects in parallel per-vertex lists and one index list that is cut into submeshes.
 * The shape methods work out corners, normals and uvs, push them through addVertex and pass the
 * returned indices on to addTriangle, which extends the last submesh, so the order of calls
 * decides where a piece lands. build copies the lists into a new Mesh and leaves them in place, so
 * more pieces can follow until clear empties the builder.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Dividing by a zero length would put NaN into the vertex data, so very short vectors give
// `fallback`, returned as it is without normalizing.
glm::vec3 safeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
    const float len = glm::length(v);
    return len > 1e-12f ? v / len : fallback;
}

}  // namespace

void MeshBuilder::beginSubmesh() {
    // The range opens at the current end of the index list and grows only through addTriangle,
    // which keeps submeshes consecutive: after one box (36 indices) the next starts at 36.
    submeshes_.push_back({static_cast<std::uint32_t>(indices_.size()), 0});
}

std::uint32_t MeshBuilder::addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv,
                                     std::optional<Color> color) {
    positions_.push_back(position);
    normals_.push_back(normal);
    uvs_.push_back(uv);
    // White keeps this list as long as the positions and leaves the material colour unchanged when
    // multiplied; anyColor_ records whether build has to write the list at all.
    colors_.push_back(color.value_or(Color::white()));
    anyColor_ = anyColor_ || color.has_value();
    return static_cast<std::uint32_t>(positions_.size() - 1);
}

void MeshBuilder::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Opened this late so that a beginSubmesh call before the first triangle does not leave an
    // empty submesh ahead of it.
    if (submeshes_.empty()) submeshes_.push_back({0, 0});
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
    submeshes_.back().indexCount += 3;
}

void MeshBuilder::addQuadIndices(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

void MeshBuilder::addQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          const glm::vec2& uvScale, std::optional<Color> color) {
    // The normal comes from a, b and c alone, so d must lie in their plane. Corners on one line
    // have no normal and get straight up.
    const glm::vec3 n = safeNormalize(glm::cross(b - a, c - a), glm::vec3(0, 1, 0));
    const auto ia = addVertex(a, n, glm::vec2(0, 0) * uvScale, color);
    const auto ib = addVertex(b, n, glm::vec2(0, 1) * uvScale, color);
    const auto ic = addVertex(c, n, glm::vec2(1, 1) * uvScale, color);
    const auto id = addVertex(d, n, glm::vec2(1, 0) * uvScale, color);
    addQuadIndices(ia, ib, ic, id);
}

void MeshBuilder::addBox(const glm::mat4& transform, std::optional<Color> color) {
    // Each face from its outward normal n and its texture-up axis v; u = n × v runs to the
    // viewer's right, which makes the corners run clockwise seen from outside.
    struct Face {
        glm::vec3 n, v;
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}},
    };
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling,
    // where the plain matrix could tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (const Face& f : faces) {
        const glm::vec3 u = glm::cross(f.n, f.v);
        const glm::vec3 corners[4] = {0.5f * (f.n - u - f.v), 0.5f * (f.n - u + f.v), 0.5f * (f.n + u + f.v),
                                      0.5f * (f.n + u - f.v)};
        static const glm::vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const glm::vec3 n = safeNormalize(normalMatrix * f.n, f.n);
        // Faces share no vertices, because a cube corner needs a different normal on each of its
        // three faces.
        std::uint32_t idx[4];
        for (int i = 0; i < 4; ++i) idx[i] = addVertex(glm::vec3(transform * glm::vec4(corners[i], 1.0f)), n, uv[i], color);
        // A mirroring transform, such as scale (-1, 1, 1) with determinant -1, turns clockwise
        // corners anticlockwise; walking them 0, 3, 2, 1 turns the front outwards again.
        if (mirrored) {
            addQuadIndices(idx[0], idx[3], idx[2], idx[1]);
        } else {
            addQuadIndices(idx[0], idx[1], idx[2], idx[3]);
        }
    }
}

void MeshBuilder::addRibbon(const std::vector<glm::vec3>& line, float width, const glm::vec3& up, std::optional<Color> color) {
    if (line.size() < 2) return;
    const glm::vec3 n = safeNormalize(up, glm::vec3(0, 1, 0));
    const float half = width * 0.5f;
    float along = 0.0f;
    std::uint32_t prevLeft = 0, prevRight = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const glm::vec3 back = i > 0 ? safeNormalize(line[i] - line[i - 1], glm::vec3(0, 0, 1)) : glm::vec3(0.0f);
        const glm::vec3 ahead = i + 1 < line.size() ? safeNormalize(line[i + 1] - line[i], back) : back;
        // Between two segments the sum of their unit directions points along the bisector. A full
        // reversal sums to zero and falls back to `ahead`.
        const glm::vec3 tangent = safeNormalize(i == 0 ? ahead : back + ahead, ahead);
        // Right of the direction of travel; at a bend the corner moves out so that the strip
        // keeps its width along both segments (capped for hairpins).
        glm::vec3 right = safeNormalize(glm::cross(n, tangent), glm::vec3(1, 0, 0));
        const glm::vec3 segmentRight = safeNormalize(glm::cross(n, ahead), right);
        // The dot product is the cosine of half the bend angle. With width 7, a right-angle bend
        // gives 3.5 / 0.707, about 4.95 to each side; the floor of 0.5 caps the offset at 7,
        // reached at a 120° bend.
        const float cosHalf = std::max(glm::dot(right, segmentRight), 0.5f);
        right *= half / cosHalf;
        if (i > 0) along += glm::length(line[i] - line[i - 1]);
        const auto l = addVertex(line[i] - right, n, {0.0f, along}, color);
        const auto r = addVertex(line[i] + right, n, {1.0f, along}, color);
        if (i > 0) addQuadIndices(prevLeft, l, r, prevRight);
        prevLeft = l;
        prevRight = r;
    }
}

void MeshBuilder::addExtrudedPolygon(const std::vector<glm::vec2>& footprintIn, float base, float height,
                                     std::optional<Color> wallColor, std::optional<Color> roofColor) {
    if (footprintIn.size() < 3) return;
    std::vector<glm::vec2> footprint = footprintIn;
    // Shoelace area over (x, z): negative for corners running clockwise seen from above.
    float twiceArea = 0.0f;
    for (std::size_t i = 0; i < footprint.size(); ++i) {
        const glm::vec2& a = footprint[i];
        const glm::vec2& b = footprint[(i + 1) % footprint.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    // The square (0,0), (0,1), (1,1), (1,0) sums to -2 and is kept; listed the other way it sums
    // to 2 and is reversed, so walls and roof face outwards for either order.
    if (twiceArea > 0.0f) std::reverse(footprint.begin(), footprint.end());
    const float top = base + height;
    for (std::size_t i = 0; i < footprint.size(); ++i) {
        const glm::vec2& p = footprint[i];
        const glm::vec2& q = footprint[(i + 1) % footprint.size()];
        const float length = glm::length(q - p);
        // A repeated corner, such as a closing point equal to the first, spans no wall.
        if (length <= 1e-6f) continue;
        // Seen from outside, the edge's far corner q is on the left.
        addQuad({q.x, base, q.y}, {q.x, top, q.y}, {p.x, top, p.y}, {p.x, base, p.y}, {length, height}, wallColor);
    }
    const glm::vec3 up(0, 1, 0);
    // The roof has its own vertices since its normal differs from the walls'. Four corners give
    // the triangles (0, 1, 2) and (0, 2, 3), counted from `first`.
    const auto first = static_cast<std::uint32_t>(positions_.size());
    for (const glm::vec2& p : footprint) addVertex({p.x, top, p.y}, up, p, roofColor);
    for (std::uint32_t i = 1; i + 1 < footprint.size(); ++i) addTriangle(first, first + i, first + i + 1);
}

void MeshBuilder::append(const Mesh& mesh, const glm::mat4& transform) {
    // Must be read before vertices are added: with 24 already present, the mesh's index 2 becomes
    // 26.
    const auto offset = static_cast<std::uint32_t>(positions_.size());
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    const std::vector<glm::vec3> computed =
        mesh.normals().size() == mesh.vertexCount() ? std::vector<glm::vec3>{} : computeNormals(mesh.positions(), mesh.indices());
    const auto& normals = computed.empty() ? mesh.normals() : computed;
    const bool hasUvs = mesh.uvs().size() == mesh.vertexCount();
    const bool hasColors = mesh.colors().size() == mesh.vertexCount();
    for (std::size_t i = 0; i < mesh.vertexCount(); ++i) {
        // A mesh without colours passes nullopt instead of white, so it does not set anyColor_.
        addVertex(glm::vec3(transform * glm::vec4(mesh.positions()[i], 1.0f)), safeNormalize(normalMatrix * normals[i], normals[i]),
                  hasUvs ? mesh.uvs()[i] : glm::vec2(0.0f), hasColors ? std::optional<Color>(mesh.colors()[i]) : std::nullopt);
    }
    const auto& idx = mesh.indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (mirrored) {
            addTriangle(offset + idx[i], offset + idx[i + 2], offset + idx[i + 1]);
        } else {
            addTriangle(offset + idx[i], offset + idx[i + 1], offset + idx[i + 2]);
        }
    }
}

MeshPtr MeshBuilder::build(std::string name) const {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->setPositions(positions_);
    mesh->setNormals(normals_);
    mesh->setUvs(uvs_);
    if (anyColor_) mesh->setColors(colors_);
    std::vector<SubMesh> subs = submeshes_;
    // With no triangle and no beginSubmesh call, the mesh still gets one submesh, of zero length.
    if (subs.empty()) subs.push_back({0, 0});
    mesh->setIndices(indices_, std::move(subs));
    return mesh;
}

// Also resets anyColor_, so colours used before do not make the next mesh carry a colour list.
void MeshBuilder::clear() { *this = MeshBuilder(); }

}  // namespace engine
