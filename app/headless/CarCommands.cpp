/*
 * Parses `place-car` into a step that moves the player car and stops it. Numbers are checked at
 * parse time; the car is looked up only when the step runs, so it need not exist earlier.
 */
#include "headless/CarCommands.h"

#include <cmath>

#include "platform/engine/Entity.h"
#include "platform/physics/RigidBody.h"
#include "vehicle/Manager_CarLoader.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// Far enough for any place in the world; anything past it is a typing slip.
constexpr double kMaxCoordinate = 100000.0;

class PlaceCar final : public ScriptStep {
public:
    PlaceCar(glm::vec3 position, float yawDegrees) : position_(position), yaw_(yawDegrees) {}
    Outcome run(ScriptContext&) override {
        Manager_CarLoader* loader = Manager_CarLoader::instance();
        engine::Entity* car = loader ? loader->playerCar() : nullptr;
        if (!car) return {Status::Failed, "place-car: there is no player car"};
        car->transform().setPosition(position_);
        car->transform().setEulerAngles({0.0f, yaw_, 0.0f});
        // A car without a rigid body is still moved. With one, both velocities are cleared, as
        // speed or spin left from before would carry the car off its new place.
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

}  // namespace

void registerCarCommands(ScriptCommands& commands) {
    commands.add("place-car", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        constexpr const char* kUsage = "expected place-car X Y Z YAW (metres, degrees)";
        // The command word and four numbers.
        if (line.words.size() != 5) return makeError(kUsage);
        double values[4];
        for (int i = 0; i < 4; ++i) {
            auto value = parseScriptNumber(line.words[static_cast<std::size_t>(i) + 1]);
            if (!value) return makeError(std::string(kUsage) + ": " + value.error().message);
            // Limits X, Y and Z only, with exactly 100000 still accepted; the yaw at index 3 is
            // wrapped below instead.
            if (i < 3 && std::abs(*value) > kMaxCoordinate) {
                return makeError("place-car: coordinates are at most 100000 m from the origin");
            }
            values[i] = *value;
        }
        const glm::vec3 at(static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]));
        // Wrapped as a double before narrowing, so large angles keep their precision: 725 becomes
        // 5, and -90 stays -90 because fmod keeps the sign.
        const float yaw = static_cast<float>(std::fmod(values[3], 360.0));
        return std::unique_ptr<ScriptStep>(new PlaceCar(at, yaw));
    });
}
