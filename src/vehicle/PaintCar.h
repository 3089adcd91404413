#pragma once
// The paint of a traffic car: each of its renderers gets its material, as its own instance, in the
// colour the traffic colour table chose.

#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Material.h"

namespace engine {
class MeshRenderer;
}

class PaintCar : public engine::Component {
public:
    static void describe(engine::ComponentType<PaintCar>& type);  ///< the fields scene files may set
    enum class PaintGroup { paintGroup0 = 0, paintGroup1 = 1, paintGroup2 = 2 };

    std::vector<engine::MaterialPtr> carMaterial;             ///< one per renderer, same order
    std::vector<engine::Ref<engine::MeshRenderer>> carRenderer;
    PaintGroup paintGroup = PaintGroup::paintGroup0;

    /// Gives renderer i material i, then colours that renderer's own instance with `color`.
    void IniPaintMaterials(const engine::Color& color);
};

DRIVESIM_ENUM_NAMES(PaintCar::PaintGroup, paintGroup0, paintGroup1, paintGroup2);
