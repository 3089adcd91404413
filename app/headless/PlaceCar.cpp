/*
 * Parses four numbers into a step that, when run, moves the current player car there and stops it.
 * The car is looked up at run time, so a line can be parsed before any car is loaded.
 */
#include "headless/PlaceCar.h"

#include <array>
#include <cmath>
#include <string>

#include "headless/Script.h"
#include "platform/engine/Transform.h"
#include "platform/physics/RigidBody.h"
#include "vehicle/Manager_CarLoader.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// Far enough for any place in the world, near enough that the physics stays sound.
constexpr double kMaxCoordinate = 100000.0;

class PlaceCar final : public ScriptStep {
public:
    PlaceCar(glm::vec3 position, float yaw) : position_(position), yaw_(yaw) {}
    Outcome run(ScriptContext&) override {
        // The instance is not asked for once the application is quitting; that case ends in the
        // same failure as having no car.
        Manager_CarLoader* loader = Manager_CarLoader::applicationIsQuitting() ? nullptr : Manager_CarLoader::instance();
        engine::Entity* car = loader ? loader->playerCar() : nullptr;
        if (!car) return {Status::Failed, "place-car: there is no player car"};
        car->transform().setPositionAndRotation(position_, engine::quatFromEuler({0.0f, yaw_, 0.0f}));
        // Moving the transform does not clear the body's motion: without this the car would go on
        // at its old speed and spin from the new place.
        if (auto* body = car->getComponent<physics::RigidBody>()) {
            body->setVelocity(glm::vec3(0.0f));
            body->setAngularVelocity(glm::vec3(0.0f));
        }
        return {};
    }

private:
    glm::vec3 position_;
    float yaw_;
};

Result<std::unique_ptr<ScriptStep>> parsePlaceCar(const ScriptLine& line) {
    if (line.words.size() != 5) return makeError("expected place-car X Y Z YAW");
    std::array<float, 4> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto value = parseScriptNumber(line.words[i + 1]);
        if (!value) return makeError("place-car: " + value.error().message);
        // The limit applies to YAW as well, since all four words pass through this loop. -100000
        // is accepted and 100001 is not.
        if (std::abs(*value) > kMaxCoordinate) return makeError("place-car: " + line.words[i + 1] + " is out of the world");
        v[i] = static_cast<float>(*value);
    }
    return std::unique_ptr<ScriptStep>(new PlaceCar({v[0], v[1], v[2]}, v[3]));
}

}  // namespace

void registerPlaceCarCommand(ScriptCommands& commands) { commands.add("place-car", parsePlaceCar); }
