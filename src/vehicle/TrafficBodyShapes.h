#pragma once
// The body shape of a traffic car: the template carries the meshes of a few body shapes (paint
// and trim, pairwise), all on the same wheels, and each car made from it takes one of them when
// it is created, from where it is made. So the traffic is not one car many times over, and a
// run that spawns the same cars at the same places gets the same shapes. The paint is the
// car's PaintCar's, on the body renderer, whatever the shape.

#include <cstddef>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Mesh.h"

namespace engine {
class MeshRenderer;
}

class TrafficBodyShapes : public engine::Component {
public:
    static void describe(engine::ComponentType<TrafficBodyShapes>& type);  ///< the fields scene files may set

    engine::Ref<engine::MeshRenderer> bodyRenderer;  ///< the painted body
    engine::Ref<engine::MeshRenderer> trimRenderer;  ///< glass, lamps, bumpers
    std::vector<engine::MeshPtr> bodyMeshes;         ///< one per shape
    std::vector<engine::MeshPtr> trimMeshes;         ///< one per shape, same order

    /// The shape in use (−1 before one is chosen or without shapes).
    int shape = -1;

    /// Puts shape `index` on the renderers (ignored past the last shape).
    void UseShape(std::size_t index);
    /// The shape a car made at `position` takes, for `count` shapes.
    static std::size_t ShapeFor(const glm::vec3& position, std::size_t count);

    void onCreate() override;
};
