#pragma once
// How the game paints traffic cars: a component on the traffic spawner's own object that
// implements CarPainter is asked once for every car the spawner adds, right after the car is
// created (its components exist and are enabled, it has not driven yet). The platform declares
// the interface; the game implements it.

namespace engine {
class Entity;
}

namespace traffic {

class CarPainter {
public:
    virtual ~CarPainter() = default;
    virtual void paint(engine::Entity& car) = 0;
};

}  // namespace traffic
