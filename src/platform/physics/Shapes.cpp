// Shape building for the collider types.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/ContentCache.h"
#include "platform/engine/RenderComponents.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/HeightFieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WorldImpl.h"

namespace physics {

namespace {

/// Margin of convex hulls (m). Bullet puts it outside the hull, so it is kept small.
constexpr float kHullMargin = 0.01f;
/// Bullet's default margin (m); boxes keep it inside their faces.
constexpr float kBoxMargin = 0.04f;

std::string text(const glm::vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// Opens the error texts below, so that a message names both the collider type and the object it
// sits on.
std::string where(const char* type, const Collider& c) { return std::string(type) + " on \"" + c.name() + "\""; }

/// A convex hull whose inertia is that of its bounding box. Bullet's own estimate adds the
/// margin twice to that box, which makes small props much too hard to spin.
class Hull final : public btConvexHullShape {
public:
    // Uses the solid box formula on the scaled points, leaving the margin out. For 12 kg and a box
    // of 2 × 1 × 1 m, the moments are 2, 5 and 5 kg·m².
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        for (int i = 0; i < getNumPoints(); ++i) {
            lo.setMin(getScaledPoint(i));
            hi.setMax(getScaledPoint(i));
        }
        const btVector3 e = hi - lo;
        inertia =
            mass / 12.0f *
            btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y());
    }
};

/// Whether points enclose a volume: not all on one line or in one plane (to a 0.1 mm tolerance).
bool spansVolume(const std::vector<btVector3>& points) {
    // Takes the point farthest from the first as an axis, then the point farthest from that axis
    // to fix a plane, then looks for a point off the plane. Choosing the farthest ones keeps the
    // normal accurate when many points lie close together. `points` must not be empty.
    constexpr float kTolerance = 1e-4f;
    const btVector3& a = points.front();
    const btVector3* b = &a;
    for (const btVector3& p : points) {
        if ((p - a).length2() > (*b - a).length2()) b = &p;
    }
    const btVector3 axis = *b - a;
    // All points coincide within the tolerance, so there is no axis to work with.
    if (axis.length() < kTolerance) return false;
    btVector3 normal(0, 0, 0);
    for (const btVector3& p : points) {
        const btVector3 n = axis.cross(p - a);
        if (n.length2() > normal.length2()) normal = n;
    }
    // The cross product's length is the axis length times the distance from the axis, hence the
    // factor. With a 2 m axis, a length of 0.0001 means 0.05 mm, which counts as on the line.
    if (normal.length() < kTolerance * axis.length()) return false;
    // At unit length the dot product below is a distance in metres, comparable with the tolerance.
    normal.normalize();
    for (const btVector3& p : points) {
        if (std::abs(normal.dot(p - a)) > kTolerance) return true;
    }
    return false;
}

}  // namespace

// ----- box -----

void BoxCollider::setSize(const glm::vec3& value) {
    size = value;
    shapeChanged();
}

void BoxCollider::setCenter(const glm::vec3& value) {
    center = value;
    shapeChanged();
}

std::unique_ptr<detail::BuiltShape> BoxCollider::buildShape(const glm::vec3& scale, std::string& error) const {
    // Zero passes, so a flat box is allowed.
    if (glm::any(glm::lessThan(size, glm::vec3(0.0f)))) {
        error = where("BoxCollider", *this) + ": size must not be negative, got " + text(size);
        return nullptr;
    }
    // A mirrored scale leaves a box's size alone but moves its centre, so only the offset below
    // keeps the sign. Size (2, 1, 4) and center (0.5, 0, 0) at scale (-1, 2, 1) give half extents
    // (1, 1, 2) and offset (-0.5, 0, 0).
    const glm::vec3 half = 0.5f * size * glm::abs(scale);
    auto built = std::make_unique<detail::BuiltShape>();
    auto box = std::make_unique<btBoxShape>(detail::toBt(half));
    // Bullet takes the margin out of the inside of the box, so thin boxes get a smaller one to
    // keep a core: a half extent of 0.01 m gives a margin of 0.005 m.
    box->setMargin(std::min({kBoxMargin, 0.5f * half.x, 0.5f * half.y, 0.5f * half.z}));
    built->offset = detail::toBt(center * scale);
    // Half extents are half of each side, so the product of the three sides is 2 · 2 · 2 = 8 times
    // theirs. The body shares its mass by this volume.
    built->volume = 8.0f * half.x * half.y * half.z;
    built->shape = std::move(box);
    return built;
}

// ----- sphere -----

void SphereCollider::setRadius(float value) {
    radius = value;
    shapeChanged();
}

void SphereCollider::setCenter(const glm::vec3& value) {
    center = value;
    shapeChanged();
}

std::unique_ptr<detail::BuiltShape> SphereCollider::buildShape(const glm::vec3& scale, std::string& error) const {
    // Negated so that NaN is refused as well.
    if (!(radius > 0.0f)) {
        error = where("SphereCollider", *this) + ": radius must be above 0, got " + std::to_string(radius);
        return nullptr;
    }
    const glm::vec3 s = glm::abs(scale);
    // A Bullet sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    const float r = radius * std::max({s.x, s.y, s.z});
    auto built = std::make_unique<detail::BuiltShape>();
    built->shape = std::make_unique<btSphereShape>(r);
    built->offset = detail::toBt(center * scale);
    built->volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
    return built;
}

// ----- mesh -----

namespace {

/// The collision tree of a mesh, shared by every triangle-mesh collider on it. Members the tree
/// points into come first.
struct TriangleTree {
    // Members are destroyed in reverse order, so the shape goes before the edge map and arrays it
    // reads.
    std::vector<float> vertexData;
    std::vector<int> indexData;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

/// Null when the mesh has no triangles.
std::shared_ptr<const TriangleTree> treeOf(const engine::Mesh& mesh) {
    // The tree holds unscaled vertices, which is what lets colliders of different scales share it;
    // buildShape puts the scale on top.
    return mesh.derived<TriangleTree>([](const engine::Mesh& m) -> std::shared_ptr<const TriangleTree> {
        if (m.triangleCount() == 0 || m.vertexCount() == 0) return nullptr;
        auto tree = std::make_shared<TriangleTree>();
        tree->vertexData.reserve(m.vertexCount() * 3);
        for (const glm::vec3& v : m.positions()) tree->vertexData.insert(tree->vertexData.end(), {v.x, v.y, v.z});
        tree->indexData.assign(m.indices().begin(), m.indices().end());
        // Keeps pointers into the two vectors, not copies, so they must be full by now and must
        // not be resized later. The strides step over three ints per triangle and three floats per
        // vertex.
        tree->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(tree->indexData.size() / 3), tree->indexData.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(m.vertexCount()), tree->vertexData.data(), static_cast<int>(3 * sizeof(float)));
        // The flags ask for compressed bounds and for building the tree right here, so the cost
        // falls on whichever thread calls first.
        tree->shape = std::make_unique<btBvhTriangleMeshShape>(tree->meshInterface.get(), true, true);
        // Records how neighbouring triangles meet, so that contacts on inner edges can be
        // corrected and a body sliding over a seam does not catch on it. The shape keeps a pointer
        // to this map.
        tree->edgeInfo = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(tree->shape.get(), tree->edgeInfo.get());
        return tree;
    });
}

/// The corners of a mesh's convex hull, at scale 1: what is left of its vertices once those inside
/// the hull are dropped. Made once per mesh (and version of its geometry) and shared by every
/// convex collider on it, so that arming a prop does not compute its hull again: a scaled hull's
/// corners are the scaled corners (scaling maps a hull onto the hull of the scaled points).
struct HullCorners {
    std::vector<glm::vec3> points;
};

std::shared_ptr<const HullCorners> hullCornersOf(const engine::Mesh& mesh) {
    return mesh.derived<HullCorners>([](const engine::Mesh& m) {
        Hull hull;
        // `false` skips updating the bounds at each point; this temporary hull is only read for
        // its corners. The mesh must have vertices enclosing a volume, which buildShape checks
        // before it calls here.
        for (const glm::vec3& v : m.positions()) hull.addPoint(detail::toBt(v), false);
        hull.optimizeConvexHull();
        auto corners = std::make_shared<HullCorners>();
        corners->points.reserve(static_cast<std::size_t>(hull.getNumPoints()));
        for (int i = 0; i < hull.getNumPoints(); ++i) {
            const btVector3& p = hull.getUnscaledPoints()[i];
            corners->points.emplace_back(p.x(), p.y(), p.z());
        }
        return std::shared_ptr<const HullCorners>(std::move(corners));
    });
}

}  // namespace

engine::Result<void> MeshCollider::prepareTree(const engine::Mesh& m) {
    // The tree is not handed back: it stays with the mesh, where buildShape finds it.
    if (!treeOf(m)) return engine::makeError("the mesh \"" + m.name + "\" has no triangles to collide with");
    return {};
}

void MeshCollider::setSharedMesh(engine::MeshPtr newMesh) {
    mesh = std::move(newMesh);
    shapeChanged();
}

void MeshCollider::setMesh(std::vector<glm::vec3> newVertices, std::vector<int> newIndices) {
    vertices = std::move(newVertices);
    indices = std::move(newIndices);
    shapeChanged();
}

void MeshCollider::setConvex(bool value) {
    if (convex == value) return;
    convex = value;
    shapeChanged();
}

// There are three routes. A mesh used as triangles wraps its shared tree in a scaled shape; a
// convex collider gets a hull of its own; and the collider's own vertices and indices get a
// private tree with the scale baked in. On bad input it fills `error` and returns null.
std::unique_ptr<detail::BuiltShape> MeshCollider::buildShape(const glm::vec3& scale, std::string& error) const {
    if (mesh && !convex) {
        auto tree = treeOf(*mesh);
        if (!tree) {
            error = where("MeshCollider", *this) + ": the mesh \"" + mesh->name + "\" has no triangles to collide with";
            return nullptr;
        }
        auto built = std::make_unique<detail::BuiltShape>();
        built->shape = std::make_unique<btScaledBvhTriangleMeshShape>(tree->shape.get(), detail::toBt(scale));
        // The scaled shape holds only a raw pointer to the tree's shape, so the result must own a
        // share of the tree. The move comes after the line above has read `tree`.
        built->shared = std::move(tree);
        built->concave = true;
        return built;
    }
    // A mesh takes precedence over the collider's own vertices.
    const std::vector<glm::vec3>& source = mesh ? mesh->positions() : vertices;
    if (source.empty()) {
        error = where("MeshCollider", *this) + " has no vertices: give it a mesh";
        return nullptr;
    }
    auto built = std::make_unique<detail::BuiltShape>();
    if (convex) {
        if (source.size() < 4) {
            error = where("MeshCollider", *this) + ": a convex mesh needs at least 4 vertices, got " +
                    std::to_string(source.size());
            return nullptr;
        }
        std::vector<btVector3> points;
        points.reserve(source.size());
        // Scaling comes before the volume test, so a scale that flattens the mesh is caught: a
        // cube at scale (1, 0, 1) lies in one plane and is refused.
        for (const glm::vec3& v : source) points.push_back(detail::toBt(v * scale));
        if (!spansVolume(points)) {
            error = where("MeshCollider", *this) + ": the vertices of a convex mesh must not all lie in one plane";
            return nullptr;
        }
        auto hull = std::make_unique<Hull>();
        hull->setMargin(kHullMargin);
        if (mesh) {
            // A mesh's corners are computed once and shared (its bounds below stay the vertices').
            for (const glm::vec3& v : hullCornersOf(*mesh)->points) hull->addPoint(detail::toBt(v * scale), false);
        } else {
            for (const btVector3& p : points) hull->addPoint(p, false);
            hull->optimizeConvexHull();  // keeps only the hull's corners
        }
        // Points went in without updating the bounds, so they are computed once here, after
        // setMargin, because they include the margin.
        hull->recalcLocalAabb();
        // Works out faces and edges from the corners, so it must follow the last addPoint. Bullet
        // uses them to find contacts between whole faces.
        hull->initializePolyhedralFeatures();
        btVector3 lo = points.front(), hi = points.front();
        for (const btVector3& p : points) {
            lo.setMin(p);
            hi.setMax(p);
        }
        const btVector3 extent = hi - lo;
        // This is the volume of the bounding box, not of the hull, in line with the box that Hull
        // uses for inertia. A corner tetrahedron with 1 m legs counts as 1 m³, though it encloses
        // a sixth of that.
        built->volume = extent.x() * extent.y() * extent.z();
        built->shape = std::move(hull);
        return built;
    }
    if (indices.empty() || indices.size() % 3 != 0) {
        error = where("MeshCollider", *this) + ": indices must list three vertices per triangle, got " +
                std::to_string(indices.size());
        return nullptr;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Bullet reads vertices through these indices without a range check, so one bad value
        // would read outside the array. With 4 vertices, 0 to 3 pass.
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= source.size()) {
            error = where("MeshCollider", *this) + ": index " + std::to_string(i) + " is " +
                    std::to_string(indices[i]) + ", outside the " + std::to_string(source.size()) + " vertices";
            return nullptr;
        }
    }
    built->vertexData.reserve(source.size() * 3);
    for (const glm::vec3& v : source) {
        // This tree belongs to one collider, so the scale goes straight into its vertices and no
        // scaled wrapper is needed.
        const glm::vec3 scaled = v * scale;
        built->vertexData.insert(built->vertexData.end(), {scaled.x, scaled.y, scaled.z});
    }
    // Copied because Bullet keeps a pointer to the data, while setMesh may replace the component's
    // own vector as the shape is still in use.
    built->indexData = indices;
    built->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), built->indexData.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(source.size()), built->vertexData.data(), static_cast<int>(3 * sizeof(float)));
    auto triangles = std::make_unique<btBvhTriangleMeshShape>(built->meshInterface.get(), true, true);
    // Owned by the result along with the arrays, since the shape points to it.
    built->edgeInfo = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(triangles.get(), built->edgeInfo.get());
    built->shape = std::move(triangles);
    built->concave = true;
    return built;
}

// ----- height field -----

void HeightFieldCollider::setHeights(int newColumns, int newRows, std::vector<float> newHeights) {
    columns = newColumns;
    rows = newRows;
    heights = std::move(newHeights);
    shapeChanged();
}

void HeightFieldCollider::setSpacing(const glm::vec2& value) {
    spacing = value;
    shapeChanged();
}

std::unique_ptr<detail::BuiltShape> HeightFieldCollider::buildShape(const glm::vec3& scale, std::string& error) const {
    // Two samples each way make the smallest field, a single cell.
    if (columns < 2 || rows < 2) {
        error = where("HeightFieldCollider", *this) + ": needs at least 2 columns and 2 rows, got " +
                std::to_string(columns) + " × " + std::to_string(rows);
        return nullptr;
    }
    // Cast before multiplying, so that large fields do not overflow int. A field of 65 × 65 needs
    // 4225 heights.
    const auto expected = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (heights.size() != expected) {
        error = where("HeightFieldCollider", *this) + ": " + std::to_string(columns) + " × " + std::to_string(rows) +
                " samples need " + std::to_string(expected) + " heights, got " + std::to_string(heights.size());
        return nullptr;
    }
    if (!(spacing.x > 0.0f) || !(spacing.y > 0.0f)) {
        error = where("HeightFieldCollider", *this) + ": spacing must be above 0 on both axes";
        return nullptr;
    }
    auto built = std::make_unique<detail::BuiltShape>();
    // Bullet reads the samples through a pointer for as long as the shape lives, so it gets a copy
    // that later edits of `heights` cannot touch.
    built->heightData = heights;
    // The checks above guarantee at least 4 heights, so both iterators can be dereferenced. Bullet
    // centres the field on the middle of this range, so the offset below uses it too: heights from
    // 2 to 10 give 6 m at scale 1.
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    const float minHeight = *lo;
    const float maxHeight = *hi;
    // Samples run row by row: column c of row r is heights[r * columns + c], with columns along x
    // and rows along z. The 1 makes y the up axis.
    auto field = std::make_unique<btHeightfieldTerrainShape>(columns, rows, built->heightData.data(), minHeight,
                                                             maxHeight, 1, false);
    const glm::vec3 s = glm::abs(scale);
    // Bullet places samples 1 m apart, so the spacing goes into the scale on x and z, while
    // heights take the entity's scale alone. With 65 columns 2 m apart, the field is 128 m wide
    // and its offset in x is 64 m.
    field->setLocalScaling(btVector3(spacing.x * s.x, s.y, spacing.y * s.z));
    // Stores the height range of blocks of cells, so that rays can skip blocks they pass above or
    // below.
    field->buildAccelerator();
    built->edgeInfo = std::make_unique<btTriangleInfoMap>();
    // The angles between neighbouring triangles change with the scale, so this has to follow
    // setLocalScaling.
    btGenerateInternalEdgeInfo(field.get(), built->edgeInfo.get());
    // Bullet centres the field on its bounds; the first sample belongs at the entity's origin.
    built->offset =
        btVector3(0.5f * static_cast<float>(columns - 1) * spacing.x * s.x, 0.5f * (minHeight + maxHeight) * s.y,
                  0.5f * static_cast<float>(rows - 1) * spacing.y * s.z);
    built->shape = std::move(field);
    built->concave = true;
    return built;
}

void BoxCollider::describe(engine::ComponentType<BoxCollider>& type) {
    type.inherit<Collider>().field("size", &BoxCollider::size).field("center", &BoxCollider::center);
}

void SphereCollider::describe(engine::ComponentType<SphereCollider>& type) {
    type.inherit<Collider>().field("radius", &SphereCollider::radius).field("center", &SphereCollider::center);
}

void MeshCollider::describe(engine::ComponentType<MeshCollider>& type) {
    type.inherit<Collider>()
        .field("convex", &MeshCollider::convex)
        .field("vertices", &MeshCollider::vertices)
        .field("indices", &MeshCollider::indices)
        .property<engine::MeshPtr>("mesh", [](MeshCollider& c, const engine::MeshPtr& m) { c.setSharedMesh(m); })
        .check([](const engine::Json& fields, engine::ValidateContext& ctx) -> engine::Result<void> {
            // A triangle mesh named by path: build its collision tree now, on the loading thread.
            const auto path = fields.find("mesh");
            // Without a content cache, or with a mesh not given as a path, there is nothing to
            // prepare.
            if (!ctx.content || path == fields.end() || !path->is_string()) return {};
            const auto convexField = fields.find("convex");
            // A convex collider uses the hull's corners and never the triangle tree. A missing
            // `convex` counts as false, the field's default.
            if (convexField != fields.end() && convexField->is_boolean() && convexField->get<bool>()) return {};
            auto loaded = ctx.content->mesh(path->get<std::string>());
            if (!loaded) return {};  // primitives and bad paths: the field's own check speaks
            // A mesh without triangles thus fails while the file is being read, not when the
            // collider is first built.
            if (auto r = MeshCollider::prepareTree(**loaded); !r) return engine::makeError("field \"mesh\": " + r.error().message);
            return {};
        });
}

void HeightFieldCollider::describe(engine::ComponentType<HeightFieldCollider>& type) {
    // The fields are stored one by one; whether the number of heights fits columns times rows is
    // checked in buildShape.
    type.inherit<Collider>()
        .field("columns", &HeightFieldCollider::columns)
        .field("rows", &HeightFieldCollider::rows)
        .field("spacing", &HeightFieldCollider::spacing)
        .field("heights", &HeightFieldCollider::heights);
}

}  // namespace physics
