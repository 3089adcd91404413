#pragma once
// The traffic cars' colour table, on the traffic spawner: a new traffic car of paint group 0 gets
// a colour of the first group at random; other groups come out magenta.

#include <random>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/traffic/CarPainter.h"

class PaintCar;

class CarsColors : public engine::Component, public traffic::CarPainter {
public:
    static void describe(engine::ComponentType<CarsColors>& type);  ///< the fields scene files may set
    enum class ColorGroups { colorGroup0 = 0, colorGroup1 = 1, colorGroup2 = 2 };

    std::vector<engine::Color> colorGroup0;
    std::vector<engine::Color> colorGroup1;
    std::vector<engine::Color> colorGroup2;
    ColorGroups colorGroups = ColorGroups::colorGroup0;

    /// The colour for `car` (remembering its PaintCar): a random entry of colorGroup0 for paint
    /// group 0, magenta otherwise. An empty colorGroup0 gives white.
    engine::Color GetColorGroup(engine::Entity& car);

    /// Asked by the traffic spawner for each new car: the colour, then the car's PaintCar.
    void paint(engine::Entity& car) override;

private:
    engine::Ref<PaintCar> paintCar_;
    // Seeded the same way every time, like the traffic spawner itself: a game with traffic plays
    // out the same on every run (headless reports, recorded scripts).
    std::mt19937 random_;
};

DRIVESIM_ENUM_NAMES(CarsColors::ColorGroups, colorGroup0, colorGroup1, colorGroup2);
