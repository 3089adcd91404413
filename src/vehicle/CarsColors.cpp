/*
 * Picks a colour for a newly spawned traffic car and passes it to the car's PaintCar, if it has
 * one.
 */
#include "vehicle/CarsColors.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "vehicle/PaintCar.h"

engine::Color CarsColors::GetColorGroup(engine::Entity& car) {
    paintCar_ = car.getComponent<PaintCar>();
    PaintCar* paint = paintCar_.get();
    // A car without a PaintCar is treated as group 0.
    if (paint && paint->paintGroup != PaintCar::PaintGroup::paintGroup0) return {1.0f, 0.0f, 1.0f, 1.0f};
    if (colorGroup0.empty()) return engine::Color::white();
    // Both bounds are inclusive, hence size - 1; the empty check above keeps that from wrapping
    // around.
    std::uniform_int_distribution<std::size_t> pick(0, colorGroup0.size() - 1);
    return colorGroup0[pick(random_)];
}

void CarsColors::paint(engine::Entity& car) {
    const engine::Color color = GetColorGroup(car);
    if (PaintCar* paintCar = car.getComponent<PaintCar>()) paintCar->IniPaintMaterials(color);
}

void CarsColors::describe(engine::ComponentType<CarsColors>& type) {
    type.field("colorGroup0", &CarsColors::colorGroup0)
        .field("colorGroup1", &CarsColors::colorGroup1)
        .field("colorGroup2", &CarsColors::colorGroup2)
        .field("colorGroups", &CarsColors::colorGroups);
}
