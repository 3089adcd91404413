/*
 * Walks the renderers by index, pairing each with the material at the same index, and skips empty
 * references without shifting the pairs.
 */
#include "vehicle/PaintCar.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderComponents.h"

void PaintCar::IniPaintMaterials(const engine::Color& color) {
    for (std::size_t i = 0; i < carRenderer.size(); ++i) {
        engine::MeshRenderer* renderer = carRenderer[i].get();
        if (!renderer) continue;
        // With three renderers and two materials, the third keeps its material but is still
        // coloured. The material goes on first, so the colour lands on the instance then in use.
        if (i < carMaterial.size()) renderer->setSharedMaterial(carMaterial[i]);
        if (engine::MaterialPtr own = renderer->material()) own->setColor("_Color", color);
    }
}

void PaintCar::describe(engine::ComponentType<PaintCar>& type) {
    type.field("carMaterial", &PaintCar::carMaterial)
        .field("carRenderer", &PaintCar::carRenderer)
        .field("paintGroup", &PaintCar::paintGroup);
}
