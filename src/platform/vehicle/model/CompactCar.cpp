#include "platform/vehicle/model/CompactCar.h"

namespace vehicle {

VehicleSettings compactCar() {
    VehicleSettings car;  // mass, body, engine, gearbox, brakes, tyres and aids: the defaults
    // 2.5 m wheelbase, 1.5 m track; the centre of mass sits 0.25 m ahead of the box centre, which
    // puts 60 % of the weight on the front wheels.
    WheelSettings front;
    front.spring = 40000.0f;
    front.damperCompression = 2700.0f;
    front.damperRebound = 3800.0f;
    front.steered = true;
    front.driven = true;
    WheelSettings rear;
    rear.spring = 30000.0f;
    rear.damperCompression = 1900.0f;
    rear.damperRebound = 2700.0f;
    rear.handbrake = true;
    for (const float x : {-0.75f, 0.75f}) {
        front.position = {x, -0.08f, 1.25f};
        car.wheels.push_back(front);
    }
    for (const float x : {-0.75f, 0.75f}) {
        rear.position = {x, -0.08f, -1.25f};
        car.wheels.push_back(rear);
    }
    return car;
}

}  // namespace vehicle
