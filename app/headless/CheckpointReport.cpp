/*
 * Times the laps of the started circuit, reports its progress, and drives the player car through
 * the live waypoint on command. One LapTracker is shared by an end-of-frame hook, which updates
 * it, the report section, and the engine's services, where checkpointSummary finds it. The drive
 * step is separate: it sends a RouteDriver beyond the gate and then compares the circuit's index
 * on each run until that changes, the car arrives or time runs out.
 */
#include "headless/CheckpointReport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "headless/Script.h"
#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "modes/Waypoint.h"
#include "platform/traffic/RouteDriver.h"
#include "platform/vehicle/VehicleController.h"

namespace {

constexpr double kDefaultTimeout = 180.0;  ///< simulated seconds
constexpr float kBeyond = 15.0f;           ///< metres past the waypoint the car is sent to
constexpr float kKeepRight = 1.75f;        ///< metres right of the centre line: in a lane of the gate's direction
constexpr const char* kUsage = "expected drive-to-checkpoint [timeout Ss]";

/// Follows the loaded circuit from frame to frame and times its laps.
struct LapTracker {
    // Set only by afterFrame. The reports compare the circuit they find with this one before
    // giving a lap time.
    engine::Ref<Checkpoints> circuit;
    // The index seen at the last followed frame; a lap's end shows only in the step from this one
    // to the current one.
    int lastIndex = 0;
    int laps = 0;
    double lapStart = 0.0;
    // Oldest first. Following another circuit clears neither this list nor `laps`.
    std::vector<double> lapTimes;
    /// Checkpoints::startedCount when the components were last searched: until another circuit
    /// starts, the one followed (or none) stays the one to follow.
    std::uint64_t searchedAt = 0;
    bool searched = false;

    /// The started circuit of the loaded scenes, searched for only when a circuit has started
    /// since the last search (a walk over every component costs more than the rest of an idle
    /// frame).
    Checkpoints* current(engine::Engine& engine) {
        if (!searched || searchedAt != Checkpoints::startedCount) {
            // Both are noted before the search, so a search that finds nothing is not repeated
            // every frame.
            searched = true;
            searchedAt = Checkpoints::startedCount;
            Checkpoints* found = engine.findComponent<Checkpoints>();
            return found && found->hasStarted() ? found : nullptr;
        }
        // An inactive circuit is skipped but stays remembered. If the same one becomes active
        // again, its lap goes on from the old start, with the time in between included.
        Checkpoints* c = circuit.get();
        return c && c->entity().activeInHierarchy() ? c : nullptr;
    }

    void afterFrame(engine::Engine& engine) {
        Checkpoints* c = current(engine);
        if (!c) return;
        const double now = engine.time().time;
        if (c != circuit.get()) {
            // A new circuit (a game started, or back from the workshop): its lap starts now.
            circuit = c;
            lastIndex = c->currentCheckpointIndex;
            lapStart = now;
            return;
        }
        const int index = c->currentCheckpointIndex;
        // Most frames end here, as the index changes only when the circuit moves on.
        if (index == lastIndex) return;
        // Only the step from the last waypoint to the first closes a lap: with 8 waypoints 7 to 0
        // counts, while a jump from 3 to 0 does not. A lap begun at 10 s and closed at 72.5 s is
        // stored as 62.5, and the next begins at 72.5, so no time falls between laps.
        if (index == 0 && lastIndex == static_cast<int>(c->checkpoints.size()) - 1) {
            ++laps;
            lapTimes.push_back(now - lapStart);
            lapStart = now;
        }
        // Outside the lap branch, so that other index changes move the baseline too.
        lastIndex = index;
    }
};

// One decimal, used for seconds as well as metres: 180 gives "180.0". snprintf cuts anything
// longer than the buffer.
std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Drops the height and restores unit length, so distances along the result are measured on the
// level: (0.6, 0.8, 0) becomes (1, 0, 0). A vertical vector gives zero, since normalizing a zero
// length would yield NaN.
glm::vec3 flat(glm::vec3 v) {
    v.y = 0.0f;
    return glm::length(v) > 0.0f ? glm::normalize(v) : glm::vec3(0.0f);
}

// Null for an index outside the list, as in an empty circuit, and for an empty slot, so callers
// need only one check.
engine::Transform* liveWaypoint(const Checkpoints& c) {
    const int i = c.currentCheckpointIndex;
    if (i < 0 || i >= static_cast<int>(c.checkpoints.size())) return nullptr;
    Waypoint* w = c.checkpoints[static_cast<std::size_t>(i)].get();
    return w ? &w->transform() : nullptr;
}

nlohmann::json arrowJson(const Arrow* arrow) {
    if (!arrow) return nullptr;
    // `target` and `turnLeft` start as null, so the keys are present whichever links are missing.
    nlohmann::json out{{"active", arrow->entity().activeInHierarchy()}, {"target", nullptr}, {"turnLeft", nullptr}};
    const engine::Transform* to = arrow->to.get();
    if (to) out["target"] = to->entity().name();
    const engine::Transform* helper = arrow->arrowHelper.get();
    if (to && helper) {
        const glm::vec3 d = to->position() - helper->position();
        // Within a millimetre there is no usable direction to normalize, and `turnLeft` stays
        // null.
        if (glm::length(d) > 0.001f) {
            const float c = glm::dot(glm::normalize(d), helper->forward());
            // Rounding can push the dot product of two unit vectors just past 1, where acos
            // returns NaN, hence the clamp. A dot of 0 gives 90 degrees; the angle has no sign, so
            // it does not tell left from right.
            out["turnLeft"] = glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
        }
    }
    return out;
}

class DriveToCheckpointStep : public ScriptStep {
public:
    explicit DriveToCheckpointStep(double timeout) : timeout_(timeout) {}

    Outcome run(ScriptContext& ctx) override {
        engine::Engine& engine = ctx.engine;
        // Setup happens on the first run, when the engine is at hand. The checks come before the
        // driver is added, so a failure here leaves the car as it was.
        if (!started_) {
            Checkpoints* c = engine.findComponent<Checkpoints>();
            engine::Transform* live = c ? liveWaypoint(*c) : nullptr;
            if (!live) return {Status::Failed, "there is no live checkpoint to drive through"};
            engine::Entity* car = engine.find("PlayerCar");
            if (!car) return {Status::Failed, "there is no PlayerCar to drive"};
            if (!car->getComponent<vehicle::VehicleController>()) return {Status::Failed, "the PlayerCar has no VehicleController"};
            traffic::RouteDriver* driver = car->getComponent<traffic::RouteDriver>();
            if (!driver) driver = car->addComponent<traffic::RouteDriver>();
            driver->setEnabled(true);
            // The route ends in a lane that runs the gate's way, so that it leads through the gate
            // rather than round the block to the other side of the road.
            const glm::vec3 ahead = flat(live->forward());
            const glm::vec3 right = flat(live->right());
            // For a gate at (100, 0, 50) facing +z with its right along +x, the destination is
            // (101.75, 0, 65).
            driver->setDestination(live->position() + ahead * kBeyond + right * kKeepRight);
            circuit_ = c;
            // Passing the gate is recognised by the circuit's index leaving this value, not by the
            // car's position.
            index_ = c->currentCheckpointIndex;
            name_ = live->entity().name();
            driver_ = driver;
            startedAt_ = engine.time().time;
            started_ = true;
        }
        traffic::RouteDriver* driver = driver_.get();
        Checkpoints* c = circuit_.get();
        // Nothing is left to remove here, so this return does not go through stop.
        if (!driver) return {Status::Failed, "the PlayerCar went away before it reached " + name_};
        if (!c) return stop(engine, {Status::Failed, "the circuit went away before the car reached " + name_});
        // Tested before arrival and time-out, so a gate passed in the same frame as either still
        // counts as done.
        if (c->currentCheckpointIndex != index_) return stop(engine, {Status::Done, {}});
        if (driver->hasArrived()) return stop(engine, {Status::Failed, "the car went past " + name_ + " but the circuit did not move on"});
        // The small allowance absorbs rounding in the time difference, so a limit that is met
        // exactly does not take one more frame.
        if (engine.time().time - startedAt_ + 1e-9 >= timeout_) {
            std::string message = "did not pass " + name_ + " within " + metres(timeout_) + " s: " + metres(driver->distanceLeft()) + " m left";
            if (!driver->problem().empty()) message += " (" + driver->problem() + ")";
            return stop(engine, {Status::Failed, message});
        }
        return {Status::Wait, {}};
    }

private:
    // Ends each run that got past setup, so the driver does not go on steering after the step.
    // Messages that read the driver have to be built before this call, because it destroys the
    // driver at once.
    Outcome stop(engine::Engine& engine, Outcome outcome) {
        if (traffic::RouteDriver* driver = driver_.get()) engine.destroyNow(driver);
        return outcome;
    }

    double timeout_;
    bool started_ = false;
    double startedAt_ = 0.0;
    int index_ = 0;
    std::string name_;
    // References instead of raw pointers, as the step lasts many frames and the circuit or car can
    // disappear in between; run checks both for null each time.
    engine::Ref<Checkpoints> circuit_;
    engine::Ref<traffic::RouteDriver> driver_;
};

}  // namespace

void addCheckpointReport(Report& report, engine::Engine& engine) {
    auto laps = std::make_shared<LapTracker>();
    // Makes the tracker available by type, which is how checkpointSummary gets at it.
    engine.provide(laps);
    engine.addEndOfFrameHook([&engine, laps] { laps->afterFrame(engine); });
    report.addSection("checkpoints", [&engine, laps]() -> nlohmann::json {
        Checkpoints* c = engine.findComponent<Checkpoints>();
        if (!c) return nullptr;
        const engine::Transform* live = liveWaypoint(*c);
        // The circuit found here may not have started and so may not be the one followed;
        // `lapSeconds` is then null, while the index and count are still given.
        const bool same = c == laps->circuit.get();
        nlohmann::json times = nlohmann::json::array();
        for (double t : laps->lapTimes) times.push_back(t);
        return {{"index", c->currentCheckpointIndex},
                {"count", c->checkpoints.size()},
                {"live", live ? nlohmann::json(live->entity().name()) : nlohmann::json(nullptr)},
                {"laps", laps->laps},
                {"lapSeconds", same && !laps->lapTimes.empty() ? nlohmann::json(laps->lapTimes.back()) : nlohmann::json(nullptr)},
                {"lapTimes", times},
                {"arrow", arrowJson(c->arrow.get())}};
    });
}

nlohmann::json checkpointSummary(engine::Engine& engine) {
    Checkpoints* c = engine.findComponent<Checkpoints>();
    if (!c) return nullptr;
    // Null unless addCheckpointReport has provided the tracker; the summary then still has the
    // index and count.
    const LapTracker* laps = engine.service<LapTracker>();
    const bool timed = laps && c == laps->circuit.get() && !laps->lapTimes.empty();
    return {{"index", c->currentCheckpointIndex},
            {"count", c->checkpoints.size()},
            {"lapSeconds", timed ? nlohmann::json(laps->lapTimes.back()) : nlohmann::json(nullptr)}};
}

void registerDriveToCheckpointCommand(ScriptCommands& commands) {
    commands.add("drive-to-checkpoint", [](const ScriptLine& line) -> engine::Result<std::unique_ptr<ScriptStep>> {
        const auto& w = line.words;
        double timeout = kDefaultTimeout;
        if (w.size() != 1 && w.size() != 3) return engine::makeError(kUsage);
        // The size check above guarantees that w[1] and w[2] exist. `timeout 60s` replaces the
        // default through the reference, and zero or a negative time is refused.
        if (w.size() == 3 && (w[1] != "timeout" || !parseScriptSeconds(w[2], timeout) || timeout <= 0.0)) return engine::makeError(kUsage);
        return std::unique_ptr<ScriptStep>(std::make_unique<DriveToCheckpointStep>(timeout));
    });
}
