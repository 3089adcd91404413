/*
 * Drives the player car to a point on the map by script and reports the state of the traffic. The
 * drive step puts a RouteDriver on the car in its first run, then checks it on every run until it
 * arrives or the time is up, and removes it at the end. The traffic section is independent of that
 * step and adds up what the spawners and the lane graph tell when it is built.
 */
#include "headless/DriveTo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "headless/Report.h"
#include "headless/Script.h"
#include "platform/traffic/LaneGraph.h"
#include "platform/traffic/RouteDriver.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleController.h"

namespace {

constexpr double kDefaultTimeout = 180.0;  ///< simulated seconds
constexpr const char* kUsage = "expected drive-to X Z [timeout Ss], X and Z in metres";

std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

class DriveToStep : public ScriptStep {
public:
    // Only X and Z are given by the script; the height of the target is set to 0.
    DriveToStep(float x, float z, double timeout) : target_(x, 0.0f, z), timeout_(timeout) {}

    Outcome run(ScriptContext& ctx) override {
        engine::Engine& engine = ctx.engine;
        const std::string point = "(" + metres(target_.x) + ", " + metres(target_.z) + ")";
        // Done once, on the first run. Control then falls through to the checks below, so that run
        // already tests for arrival.
        if (!started_) {
            engine::Entity* car = engine.find("PlayerCar");
            if (!car) return {Status::Failed, "there is no PlayerCar to drive"};
            if (!car->getComponent<vehicle::VehicleController>()) return {Status::Failed, "the PlayerCar has no VehicleController"};
            traffic::RouteDriver* driver = car->getComponent<traffic::RouteDriver>();
            if (!driver) driver = car->addComponent<traffic::RouteDriver>();
            driver->setEnabled(true);
            driver->setDestination(target_);
            driver_ = driver;
            startedAt_ = engine.time().time;
            started_ = true;
        }
        traffic::RouteDriver* driver = driver_.get();
        if (!driver) return {Status::Failed, "the PlayerCar went away before it reached " + point};
        // Tested before the time-out, so arriving in the last allowed frame is a success.
        if (driver->hasArrived()) {
            engine.destroyNow(driver);
            return {Status::Done, {}};
        }
        const double elapsed = engine.time().time - startedAt_;
        // The allowance covers rounding in the time difference, so a 180 s limit ends in the frame
        // that reaches 180, not the one after.
        if (elapsed + 1e-9 >= timeout_) {
            // Built before the driver is destroyed, as the distance left and the problem are read
            // from it.
            std::string message = "did not reach " + point + " within " + metres(timeout_) + " s: " +
                                  metres(driver->distanceLeft()) + " m left";
            if (!driver->problem().empty()) message += " (" + driver->problem() + ")";
            engine.destroyNow(driver);
            return {Status::Failed, message};
        }
        return {Status::Wait, {}};
    }

private:
    glm::vec3 target_;
    double timeout_;
    bool started_ = false;
    double startedAt_ = 0.0;
    // Null once the driver is gone, for instance along with its car; run turns that into a
    // failure.
    engine::Ref<traffic::RouteDriver> driver_;
};

// Finiteness is tested after narrowing: 1e300 is a finite double but not a finite float, and is
// refused. `out` may have been written even when the result is false.
bool parseMetres(const std::string& word, float& out) {
    auto value = parseScriptNumber(word);
    if (!value) return false;
    out = static_cast<float>(*value);
    return std::isfinite(out);
}

}  // namespace

void registerDriveToCommand(ScriptCommands& commands) {
    commands.add("drive-to", [](const ScriptLine& line) -> engine::Result<std::unique_ptr<ScriptStep>> {
        const auto& w = line.words;
        float x = 0.0f, z = 0.0f;
        double timeout = kDefaultTimeout;
        // The size is tested first, so w[1] and w[2] are read only when they exist. Three words
        // are the plain form, five the one with `timeout`.
        if ((w.size() != 3 && w.size() != 5) || !parseMetres(w[1], x) || !parseMetres(w[2], z)) return engine::makeError(kUsage);
        if (w.size() == 5 && (w[3] != "timeout" || !parseScriptSeconds(w[4], timeout) || timeout <= 0.0)) {
            return engine::makeError(kUsage);
        }
        return std::unique_ptr<ScriptStep>(std::make_unique<DriveToStep>(x, z, timeout));
    });
}

void addTrafficReport(Report& report, engine::Engine& engine) {
    report.addSection("traffic", [&engine]() -> nlohmann::json {
        const traffic::LaneGraph* graph = traffic::LaneGraph::find(engine);
        std::size_t moving = 0, stuckRemoved = 0, atRed = 0;
        float longestStop = 0.0f;
        nlohmann::json minutes = nlohmann::json::array();
        // Counts are summed over the spawners but the longest stop is their maximum: 3 and 4
        // moving cars give 7, stops of 12 s and 30 s give 30. The minutes are appended spawner by
        // spawner without merging, so the same minute can appear more than once.
        for (const traffic::TrafficSpawner* spawner : engine.findComponents<traffic::TrafficSpawner>()) {
            moving += spawner->movingCount();
            stuckRemoved += spawner->stuckRemoved();
            atRed += spawner->waitingAtRedCount();
            longestStop = std::max(longestStop, spawner->longestStopSeconds());
            for (const auto& m : spawner->minutes()) {
                minutes.push_back({{"minute", m.minute}, {"cars", m.cars}, {"moving", m.moving}, {"atRed", m.atRed},
                                   {"longestStopSeconds", m.longestStopSeconds}});
            }
        }
        // `cars` is asked of the engine as a whole, not added up in the loop above. Without a lane
        // graph, zones and lanes are 0.
        return {{"cars", traffic::trafficCarCount(engine)},
                {"zones", graph ? graph->zoneCount() : 0},
                {"lanes", graph ? graph->lanes().size() : 0},
                {"moving", moving},
                {"atRed", atRed},
                {"stuckRemoved", stuckRemoved},
                {"longestStopSeconds", longestStop},
                {"minutes", minutes}};
    });
}
