#include "vehicle/PaintCar.h"

#include "platform/engine/MeshRenderer.h"

void PaintCar::IniPaintMaterials(const engine::Color& color) {
    for (std::size_t i = 0; i < carRenderer.size(); ++i) {
        engine::MeshRenderer* renderer = carRenderer[i].get();
        if (!renderer) continue;
        if (i < carMaterial.size()) renderer->setSharedMaterial(carMaterial[i]);
        if (engine::MaterialPtr own = renderer->material()) own->setColor("_Color", color);
    }
}
