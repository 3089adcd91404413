/*
 * Holds triangle meshes as parallel vertex arrays plus one index list cut into submeshes, and
 * reads and writes them as JSON. Setters store what they are given without checking it; validate
 * is the separate step that tests whether the arrays, indices and submeshes fit together. Reading
 * fills a mesh through the setters, computes normals if none were given, and validates last, so a
 * mesh returned from JSON has passed every check. Positions drive the bounds, and positions with
 * indices drive computed normals.
 */
#include "Mesh.h"

#include "JsonFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

namespace {
// Starts at 1, so no mesh gets id 0; atomic so that meshes built on several threads get distinct
// ids.
std::atomic<std::uint64_t> nextMeshId{1};
}  // namespace

// ----- Bounds -----

bool Bounds::contains(const glm::vec3& point) const {
    // Folds the point into one octant around the centre, so one comparison per axis covers both
    // sides. Points exactly on a face count as inside.
    const glm::vec3 d = glm::abs(point - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// Goes through the corners because growing on one side moves the centre as well as the extents.
void Bounds::encapsulate(const glm::vec3& point) { *this = fromMinMax(glm::min(min(), point), glm::max(max(), point)); }

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

// Gives an axis-aligned box around the moved one, which can be larger than the mesh needs after a
// rotation. Meant for affine transforms: the w of the transformed centre is dropped without
// dividing.
Bounds Bounds::transformed(const glm::mat4& m) const {
    // The extents of the moved box along each world axis are the absolute values of the
    // transform's rows applied to the local extents.
    const glm::vec3 c(m * glm::vec4(center, 1.0f));
    glm::vec3 e(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        // GLM indexes columns first, so m[0][axis] to m[2][axis] is one row. A quarter turn about
        // z takes extents (2, 1, 0) to (1, 2, 0); without abs the negative sine would give a
        // negative extent.
        e[axis] = std::abs(m[0][axis]) * extents.x + std::abs(m[1][axis]) * extents.y + std::abs(m[2][axis]) * extents.z;
    }
    return {c, e};
}

// ----- Mesh -----

Mesh::Mesh() : id_(nextMeshId.fetch_add(1)) {}

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(nextMeshId.fetch_add(1)) {}

// Bounds follow the new positions at once, but normals do not: call recalculateNormals, or set new
// ones, when the shape has changed.
void Mesh::setPositions(std::vector<glm::vec3> positions) {
    positions_ = std::move(positions);
    recalculateBounds();
    touch();
}

void Mesh::setNormals(std::vector<glm::vec3> normals) {
    normals_ = std::move(normals);
    touch();
}

void Mesh::setUvs(std::vector<glm::vec2> uvs) {
    uvs_ = std::move(uvs);
    touch();
}

void Mesh::setColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    touch();
}

void Mesh::setIndices(std::vector<std::uint32_t> indices) {
    // The count is taken before the move, which may leave `indices` empty. The whole list becomes
    // one submesh.
    const auto count = static_cast<std::uint32_t>(indices.size());
    setIndices(std::move(indices), {SubMesh{0, count}});
}

// The ranges are not checked here; validate requires them to cover the list from start to end
// without gaps or overlaps.
void Mesh::setIndices(std::vector<std::uint32_t> indices, std::vector<SubMesh> submeshes) {
    indices_ = std::move(indices);
    submeshes_ = std::move(submeshes);
    touch();
}

// Joins the lists end to end: lists of 6 and 3 indices become submeshes {0, 6} and {6, 3}. Index
// values are not shifted, because all submeshes share one vertex array.
void Mesh::setSubmeshIndices(const std::vector<std::vector<std::uint32_t>>& lists) {
    std::vector<std::uint32_t> all;
    std::vector<SubMesh> subs;
    for (const auto& list : lists) {
        // The start is the size before this list is appended, so this line must precede the
        // insert.
        subs.push_back({static_cast<std::uint32_t>(all.size()), static_cast<std::uint32_t>(list.size())});
        all.insert(all.end(), list.begin(), list.end());
    }
    setIndices(std::move(all), std::move(subs));
}

void Mesh::clear() {
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    indices_.clear();
    submeshes_.clear();
    bounds_ = {};
    touch();
}

// Replaces any normals set before. Needs positions and indices in place first, since both are
// read.
void Mesh::recalculateNormals() {
    normals_ = computeNormals(positions_, indices_);
    touch();
}

void Mesh::recalculateBounds() {
    if (positions_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from the first vertex and not from zero, which would pull the origin into the box of
    // a mesh lying far from it.
    glm::vec3 lo = positions_.front(), hi = positions_.front();
    for (const auto& p : positions_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds_ = Bounds::fromMinMax(lo, hi);
}

// Checks run from array sizes to index values to submesh layout and stop at the first failure. An
// entirely empty mesh passes.
Result<void> Mesh::validate() const {
    const std::size_t n = positions_.size();
    const auto sizeError = [n](std::string_view what, std::size_t count) {
        return makeError("has " + std::to_string(count) + " " + std::string(what) + " for " + std::to_string(n) +
                         " positions; give none or one per position");
    };
    if (!normals_.empty() && normals_.size() != n) return sizeError("normals", normals_.size());
    if (!uvs_.empty() && uvs_.size() != n) return sizeError("uvs", uvs_.size());
    if (!colors_.empty() && colors_.size() != n) return sizeError("colours", colors_.size());
    if (indices_.size() % 3 != 0) {
        return makeError("has " + std::to_string(indices_.size()) + " indices, which is not a whole number of triangles");
    }
    for (std::size_t i = 0; i < indices_.size(); ++i) {
        if (indices_[i] >= n) {
            return makeError("index " + std::to_string(i) + " is " + std::to_string(indices_[i]) + ", past the last of " +
                             std::to_string(n) + " vertices");
        }
    }
    // Each submesh must begin where the one before it ended: with 9 indices {0, 6}, {6, 3} passes,
    // while {0, 6}, {9, 3} fails at submesh 1. The sum is 64 bits wide so that large 32-bit counts
    // cannot wrap round to a matching value.
    std::uint64_t expectedStart = 0;
    for (std::size_t s = 0; s < submeshes_.size(); ++s) {
        const SubMesh& sub = submeshes_[s];
        if (sub.indexStart != expectedStart || sub.indexCount % 3 != 0) {
            return makeError("submesh " + std::to_string(s) + " does not continue the index list in whole triangles");
        }
        expectedStart += sub.indexCount;
    }
    // Catches indices left over after the last submesh, including a list that has no submeshes at
    // all.
    if (expectedStart != indices_.size()) {
        return makeError("its submeshes cover " + std::to_string(expectedStart) + " of " + std::to_string(indices_.size()) +
                         " indices");
    }
    return {};
}

// The constructor gives the copy its own id; the arrays are copied, so changing one mesh leaves
// the other alone. A new data field must be added here too.
std::shared_ptr<Mesh> Mesh::clone(std::string cloneName) const {
    auto copy = std::make_shared<Mesh>(cloneName.empty() ? name + " (Instance)" : std::move(cloneName));
    copy->positions_ = positions_;
    copy->normals_ = normals_;
    copy->uvs_ = uvs_;
    copy->colors_ = colors_;
    copy->indices_ = indices_;
    copy->submeshes_ = submeshes_;
    copy->bounds_ = bounds_;
    return copy;
}

// Adds each triangle's face vector to its three corners, then scales every sum to length 1, so
// vertices shared by triangles get smooth normals. Corner order sets the side: (0,0,0), (1,0,0),
// (0,1,0) gives (0,0,1), and the reverse order gives (0,0,-1).
std::vector<glm::vec3> computeNormals(const std::vector<glm::vec3>& positions, const std::vector<std::uint32_t>& indices) {
    std::vector<glm::vec3> sums(positions.size(), glm::vec3(0.0f));
    const std::size_t n = positions.size();
    // The bound i + 2 leaves out one or two trailing indices that form no triangle.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Tolerates bad indices because this can run before validate, which reports them.
        if (a >= n || b >= n || c >= n) continue;
        // The cross product's length is twice the triangle's area: larger faces weigh more.
        const glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        sums[a] += face;
        sums[b] += face;
        sums[c] += face;
    }
    for (auto& s : sums) {
        const float len = glm::length(s);
        // Unused vertices, zero-area triangles and faces that cancel out have a sum near zero;
        // they get an upward normal, since dividing would give NaN or noise.
        s = len > 1e-12f ? s / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return sums;
}

// ----- mesh files -----

namespace {

// Written by meshToJson and required exactly by meshFromJson, so changing it makes existing mesh
// files unreadable.
constexpr std::string_view kMeshFormat = "drivesim-mesh-1";
/// Largest magnitude of any vertex value (positions in metres, normals, uvs, colours): a
/// kilometre-sized world needs far less, and products of two such values stay finite in floats.
constexpr double kMaxMeshCoordinate = 1e6;

// Reads a flat list into vertices of N numbers: with N = 3, six numbers make two vertices and item
// 4 is the y of vertex 1. The list length must be a multiple of N.
template <int N, class V>
Result<std::vector<V>> readTuples(const nlohmann::json& doc, std::string_view key, std::string_view where) {
    std::vector<V> out;
    auto it = doc.find(key);
    // A missing key is not an error but gives an empty list, which is how the optional arrays are
    // left out.
    if (it == doc.end()) return out;
    const auto fail = [&](const std::string& what) {
        return makeError(std::string(where) + ": /" + std::string(key) + " " + what);
    };
    if (!it->is_array()) return fail("must be a flat list of numbers");
    if (it->size() % N != 0) return fail("must hold " + std::to_string(N) + " numbers per vertex");
    out.resize(it->size() / N);
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& v = (*it)[i];
        if (!v.is_number()) return fail("item " + std::to_string(i) + " is not a number");
        // Checked as a double: a larger value does not fit a float, and one near the float's
        // limit would overflow the normals and bounds computed from it.
        const double d = v.get<double>();
        // Written as a negated <= so that NaN, for which every comparison is false, is refused as
        // well.
        if (!(std::fabs(d) <= kMaxMeshCoordinate)) {
            return fail("item " + std::to_string(i) + " is " + v.dump() + "; vertex values lie within ±1e6");
        }
        const auto f = static_cast<float>(d);
        if constexpr (std::is_same_v<V, Color>) {
            // Color is filled through its named channels, in the order r, g, b, a that meshToJson
            // writes.
            float* channels[4] = {&out[i / N].r, &out[i / N].g, &out[i / N].b, &out[i / N].a};
            *channels[i % N] = f;
        } else {
            out[i / N][static_cast<int>(i % N)] = f;
        }
    }
    return out;
}

}  // namespace

Result<MeshPtr> meshFromJson(const nlohmann::json& doc, std::string_view where) {
    const auto fail = [&](const std::string& what) { return makeError(std::string(where) + ": " + what); };
    if (!doc.is_object()) return fail("a mesh file is a JSON object");
    static const std::vector<std::string> known{"format", "name", "positions", "normals", "uvs", "colors", "submeshes"};
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
            return fail("unknown key \"" + it.key() + "\" (known: format, name, positions, normals, uvs, colors, submeshes)");
        }
    }
    // The contains test must come first: operator[] on a const JSON object requires the key to
    // exist.
    if (!doc.contains("format") || doc["format"] != kMeshFormat) {
        return fail("/format must be \"" + std::string(kMeshFormat) + "\"");
    }
    auto positions = readTuples<3, glm::vec3>(doc, "positions", where);
    if (!positions) return makeError(positions.error());
    auto normals = readTuples<3, glm::vec3>(doc, "normals", where);
    if (!normals) return makeError(normals.error());
    auto uvs = readTuples<2, glm::vec2>(doc, "uvs", where);
    if (!uvs) return makeError(uvs.error());
    auto colors = readTuples<4, Color>(doc, "colors", where);
    if (!colors) return makeError(colors.error());

    std::vector<std::vector<std::uint32_t>> lists;
    if (auto it = doc.find("submeshes"); it != doc.end()) {
        if (!it->is_array()) return fail("/submeshes must be a list of index lists");
        for (std::size_t s = 0; s < it->size(); ++s) {
            const auto& list = (*it)[s];
            if (!list.is_array()) return fail("/submeshes/" + std::to_string(s) + " must be a list of vertex indices");
            auto& out = lists.emplace_back();
            out.reserve(list.size());
            for (const auto& v : list) {
                // Negative numbers and fractions fail the unsigned test. The size test must
                // precede the narrowing below, where 4294967296 would wrap to 0 and pass as a real
                // vertex.
                if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
                    return fail("/submeshes/" + std::to_string(s) + " holds something other than a vertex index");
                }
                out.push_back(v.get<std::uint32_t>());
            }
        }
    }

    std::string name;
    if (auto it = doc.find("name"); it != doc.end()) {
        if (!it->is_string()) return fail("/name must be a text");
        name = it->get<std::string>();
    }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->setPositions(std::move(*positions));
    mesh->setUvs(std::move(*uvs));
    mesh->setColors(std::move(*colors));
    // Must come before recalculateNormals, which would otherwise see no triangles and point every
    // normal up.
    mesh->setSubmeshIndices(lists);
    // An empty "normals" list counts the same as a missing one.
    if (normals->empty()) {
        mesh->recalculateNormals();
    } else {
        for (auto& n : *normals) {
            const float len = glm::length(n);
            // Normals from the file are brought to length 1, so they need not be exact there; one
            // near zero length becomes an upward normal.
            n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
        }
        mesh->setNormals(std::move(*normals));
    }
    // Runs last because it compares the arrays with each other, including the size of normals
    // given in the file.
    if (auto ok = mesh->validate(); !ok) return fail("the mesh " + ok.error().message);
    return mesh;
}

// Writes each submesh as its own index list, so indices outside every submesh are not saved. The
// mesh should pass validate first, as the ranges are used here without a check.
nlohmann::json meshToJson(const Mesh& mesh) {
    nlohmann::json doc;
    doc["format"] = kMeshFormat;
    if (!mesh.name.empty()) doc["name"] = mesh.name;
    // Needs values that can be indexed with [i], as GLM vectors can; colours are written channel
    // by channel below.
    auto flat = [](const auto& values, int n) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& v : values) {
            for (int i = 0; i < n; ++i) list.push_back(v[i]);
        }
        return list;
    };
    doc["positions"] = flat(mesh.positions(), 3);
    if (!mesh.normals().empty()) doc["normals"] = flat(mesh.normals(), 3);
    if (!mesh.uvs().empty()) doc["uvs"] = flat(mesh.uvs(), 2);
    if (!mesh.colors().empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const Color& c : mesh.colors()) {
            list.push_back(c.r);
            list.push_back(c.g);
            list.push_back(c.b);
            list.push_back(c.a);
        }
        doc["colors"] = std::move(list);
    }
    nlohmann::json subs = nlohmann::json::array();
    for (const SubMesh& s : mesh.submeshes()) {
        subs.push_back(std::vector<std::uint32_t>(mesh.indices().begin() + s.indexStart,
                                                  mesh.indices().begin() + s.indexStart + s.indexCount));
    }
    doc["submeshes"] = std::move(subs);
    return doc;
}

// The path goes into error messages as the place, and a name inside the file wins over the file's
// own.
Result<MeshPtr> loadMeshFile(const std::filesystem::path& file) {
    auto doc = readJsonFile(file, "mesh file");
    if (!doc) return makeError(doc.error());
    auto mesh = meshFromJson(*doc, file.string());
    // "Road.mesh.json" is the mesh "Road".
    if (mesh && (*mesh)->name.empty()) (*mesh)->name = fileStem(file);
    return mesh;
}

}  // namespace engine
