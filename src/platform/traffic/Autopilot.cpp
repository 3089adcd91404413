/*
 * Turns a car's place on a lane path into steering, throttle and brake, or moves the car along the
 * path directly. Each step works from `position_`, a lane index and a distance on that lane:
 * track() advances it from the car's real place before drive() uses it, while glide() advances it
 * by itself. Both take their speed from plannedSpeed(), the lowest of the speeds that the road and
 * the DriveLimits allow. findObstacle() fills in the obstacle part of those limits, so it has to
 * run before the step that should react to it.
 */
#include "platform/traffic/Autopilot.h"

#include <algorithm>
#include <cmath>

namespace traffic {

namespace {

constexpr float kCurveSampleStep = 3.0f;   ///< m between the points a curve's radius is measured on
constexpr float kPreviewMargin = 25.0f;    ///< m looked ahead past the braking distance
constexpr float kPreviewMax = 80.0f;       ///< m, the furthest speed planning looks
constexpr float kStopMargin = 0.3f;        ///< m short of a stop point the car aims to stand
constexpr float kObstacleSampleStep = 2.5f;///< m between the path points obstacles are measured against
constexpr float kCorridorMargin = 0.6f;    ///< m beyond half a lane width that still counts as in the way

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

/// The point `offset` metres right of a lane point, seen along its direction.
glm::vec3 shifted(const LanePoint& p, float offset) {
    // Right of (x, z) is (z, -x): heading along +z with an offset of 2 moves the point by +2 in x.
    return p.position + glm::vec3(p.direction.z, 0.0f, -p.direction.x) * offset;
}

/// Curvature (1/m) of the circle through three points seen from above; 0 when they line up.
float curvature(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec2 p = flat(a), q = flat(b), r = flat(c);
    const float ab = glm::length(q - p), bc = glm::length(r - q), ca = glm::length(p - r);
    // Twice the triangle's area. A circle's curvature is four times the area over the product of
    // the sides: (0,0), (1,1), (2,0) give 2 · 2 / (√2 · √2 · 2) = 1, a radius of 1 m.
    const float cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    const float denominator = ab * bc * ca;
    return denominator > 1e-6f ? 2.0f * std::fabs(cross) / denominator : 0.0f;
}

}  // namespace

void Autopilot::setPath(LanePath path) {
    path_ = std::move(path);
    // The lateral offset is not reset here; it carries over to the new path until its owner
    // changes it.
    position_ = PathPosition{0, path_.startDistance};
    lateralError_ = 0.0f;
}

float Autopilot::track(const LaneGraph& graph, const glm::vec3& carPosition) {
    // Infinity makes a missing path look as far away as can be, so an owner's distance check trips
    // without a separate case.
    if (path_.empty()) return lateralError_ = std::numeric_limits<float>::infinity();
    // At most a few lanes per step: connectors can be shorter than a step's travel.
    for (int hop = 0; hop < 4; ++hop) {
        const Lane& lane = graph.lane(path_.lanes[position_.index]);
        const bool last = position_.index + 1 >= path_.lanes.size();
        const float end = last ? std::min(path_.endDistance, lane.length()) : lane.length();
        float here = 0.0f;
        // Searching from 5 m behind to 20 m ahead of the last place keeps the match off another
        // stretch of the same lane that happens to pass close by.
        const float s = lane.project(carPosition, std::max(0.0f, position_.distance - 5.0f),
                                     std::min(end, position_.distance + 20.0f), &here);
        // Progress does not run backwards: at 12 m, a projection of 10 m leaves the position at 12
        // m.
        position_.distance = std::max(s, std::min(position_.distance, end));
        lateralError_ = here;
        if (last) break;
        const Lane& next = graph.lane(path_.lanes[position_.index + 1]);
        float there = 0.0f;
        const float t = next.project(carPosition, 0.0f, std::min(next.length(), 20.0f), &there);
        // Moves on within 5 cm of the lane's end, or once the next lane is over 1 cm nearer. `t >
        // 0` demands that the car has passed the next lane's start, so a lane still wholly ahead
        // is not entered early.
        if (s >= lane.length() - 0.05f || (there + 0.01f < here && t > 0.0f)) {
            ++position_.index;
            position_.distance = t;
            lateralError_ = there;
            continue;
        }
        break;
    }
    return lateralError_;
}

void Autopilot::dropPassedLanes() {
    if (position_.index == 0) return;
    // The distance on the current lane stays valid, as it is measured from that lane's start;
    // indices into the path kept elsewhere shift down by the number of lanes dropped.
    path_.lanes.erase(path_.lanes.begin(), path_.lanes.begin() + static_cast<std::ptrdiff_t>(position_.index));
    path_.startDistance = 0.0f;
    position_.index = 0;
}

// Needs a path with at least one lane. Every rule below can lower the target but not raise it, so
// their order does not matter.
float Autopilot::plannedSpeed(const LaneGraph& graph, const CarState& car, const DriveLimits& limits) const {
    const float b = std::max(settings.braking, 0.5f);
    const float v = std::max(car.speed, 0.0f);
    const Lane& current = graph.lane(path_.lanes[position_.index]);
    float target = current.speedLimit * settings.speedFactor;

    // Curves and lower limits ahead, each reachable by braking at `b` from here.
    const float left = remaining(graph);
    // At 10 m/s and 3 m/s² this looks 16.7 + 25 = 41.7 m ahead, or to the path's end if that is
    // nearer.
    const float horizon = std::min({kPreviewMax, v * v / (2.0f * b) + kPreviewMargin, left});
    // Three points 3 m apart slide along the path; the limit found belongs to the middle one, at
    // `x`.
    LanePoint behind = graph.pointAhead(path_, position_, 0.0f);
    LanePoint at = graph.pointAhead(path_, position_, kCurveSampleStep);
    for (float x = kCurveSampleStep; x <= horizon + 1e-3f; x += kCurveSampleStep) {
        const LanePoint ahead = graph.pointAhead(path_, position_, x + kCurveSampleStep);
        const float k = curvature(behind.position, at.position, ahead.position);
        float limit = graph.lane(at.lane).speedLimit * settings.speedFactor;
        // Sideways acceleration is v² · k, so a 10 m radius at 2.5 m/s² allows √(2.5 / 0.1) = 5
        // m/s.
        if (k > 1e-4f) limit = std::min(limit, std::sqrt(settings.lateralAcceleration / k));
        // The speed from which braking at `b` still reaches the limit one sample early: 5 m/s at x
        // = 27 leaves 24 m, so √(25 + 2 · 3 · 24) = 13 m/s now.
        target = std::min(target, std::sqrt(limit * limit + 2.0f * b * std::max(0.0f, x - kCurveSampleStep)));
        behind = at;
        at = ahead;
    }
    // Stops: the path's end and the owner's stop point.
    auto stopWithin = [b](float metres) { return metres <= 0.0f ? 0.0f : std::sqrt(2.0f * b * metres); };
    if (left < DriveLimits::kNone) target = std::min(target, stopWithin(left - kStopMargin));
    if (limits.stopDistance < DriveLimits::kNone) target = std::min(target, stopWithin(limits.stopDistance - kStopMargin));
    // Something in the way: close up to a gap that grows with its speed, then keep to its speed.
    if (limits.obstacleDistance < DriveLimits::kNone) {
        const float vo = std::max(limits.obstacleSpeed, 0.0f);
        // An obstacle 20 m ahead at 5 m/s leaves 20 - 7 - 5 = 8 m to close, so the target is √(25
        // + 48) = 8.5 m/s. At 10 m the gap is -2 and the target 5 - 1 = 4 m/s, which lets the gap
        // open again.
        const float gap = limits.obstacleDistance - settings.stopGap - settings.timeGap * vo;
        const float follow = gap >= 0.0f ? std::sqrt(vo * vo + 2.0f * b * gap) : std::max(0.0f, vo + 0.5f * gap);
        // Inside the stop gap the car stands, even if the obstacle is moving away.
        target = std::min(target, limits.obstacleDistance <= settings.stopGap ? 0.0f : follow);
    }
    return target;
}

vehicle::VehicleControl Autopilot::drive(const LaneGraph& graph, const CarState& car, const DriveLimits& limits) {
    vehicle::VehicleControl out;
    if (path_.empty()) {
        out.brake = 1.0f;
        targetSpeed_ = 0.0f;
        return out;
    }
    const glm::vec3 forward = car.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 right = car.rotation * glm::vec3(1, 0, 0);
    const float v = car.speed;

    // Steering: pure pursuit from the rear axle towards a point ahead on the path.
    const float lookAhead = std::clamp(settings.lookAheadMin + settings.lookAheadPerSpeed * std::max(v, 0.0f),
                                       settings.lookAheadMin, settings.lookAheadMax);
    // Takes the car's origin to lie midway between the axles.
    const glm::vec3 rear = car.position - forward * (0.5f * settings.wheelbase);
    const glm::vec3 goal = shifted(graph.pointAhead(path_, position_, lookAhead), lateralOffset_);
    const glm::vec2 toGoal = flat(goal - rear);
    // The tiny addition keeps normalize() from dividing by zero when the car's axis points
    // straight up or down.
    const float along = glm::dot(toGoal, glm::normalize(flat(forward) + glm::vec2(1e-6f, 0.0f)));
    const float side = glm::dot(toGoal, glm::normalize(flat(right) + glm::vec2(1e-6f, 0.0f)));
    const float distance = std::max(glm::length(toGoal), 1.0f);
    const float alpha = std::atan2(side, along);  // > 0: the goal is to the right
    // The wheel angle of the circle that leaves the rear axle straight ahead and passes through
    // the goal. With a 2.5 m wheelbase, 30° and 5 m it is atan(0.5) = 26.6°, a steer of 0.76 at
    // 35° full lock.
    const float wheelAngle = std::atan(2.0f * settings.wheelbase * std::sin(alpha) / distance);
    const float maxSteer = std::max(car.maxSteerDegrees, 1.0f);
    out.steer = std::clamp(glm::degrees(wheelAngle) / maxSteer, -1.0f, 1.0f);
    // Past 90° the sine shrinks again and would ease the steering just when the car faces away, so
    // a goal behind gets full lock.
    if (along < 0.0f) out.steer = side >= 0.0f ? 1.0f : -1.0f;

    // Speed.
    targetSpeed_ = plannedSpeed(graph, car, limits);
    const float error = targetSpeed_ - v;
    if (targetSpeed_ < 0.2f) {
        // Braking softens as the car slows, 0.6 at 2 m/s, and turns into a full hold from 0.5 m/s
        // down.
        out.brake = v > 0.5f ? std::clamp(0.3f + 0.15f * v, 0.0f, 1.0f) : 1.0f;
    } else if (error >= -1.0f) {
        // With the default gains the throttle reaches zero at 0.4 m/s over the target, so from
        // there to 1 m/s over the car coasts instead of switching between pedals.
        out.throttle = std::clamp(settings.cruiseThrottle + settings.throttleGain * error, 0.0f, 1.0f);
    } else {
        out.brake = std::clamp(0.05f + settings.brakeGain * (-error - 1.0f), 0.0f, 1.0f);
    }
    return out;
}

LanePoint Autopilot::glide(const LaneGraph& graph, const CarState& car, const DriveLimits& limits, float dt, float& speed) {
    if (path_.empty()) {
        speed = 0.0f;
        targetSpeed_ = 0.0f;
        return LanePoint{};
    }
    targetSpeed_ = plannedSpeed(graph, car, limits);
    const float v = std::max(car.speed, 0.0f);
    // Changes the speed by at most one step's worth and stops at the target, so it does not swing
    // around it.
    const float next = targetSpeed_ >= v ? std::min(targetSpeed_, v + settings.glideAcceleration * dt)
                                         : std::max(targetSpeed_, v - settings.glideBraking * dt);
    // Snaps the last crawl to zero, so a car at its stop point really stands.
    speed = targetSpeed_ < 0.2f && next < 0.3f ? 0.0f : next;
    // Along the path by the step's travel, lane by lane, never past the path's end.
    float travel = 0.5f * (v + speed) * dt;
    while (travel > 0.0f) {
        const Lane& lane = graph.lane(path_.lanes[position_.index]);
        const bool last = position_.index + 1 >= path_.lanes.size();
        const float end = last ? std::min(path_.endDistance, lane.length()) : lane.length();
        if (last || position_.distance + travel < end) {
            // On the last lane the step is capped at the end, but a position already beyond the
            // end is not pulled back.
            position_.distance = std::min(position_.distance + travel, std::max(end, position_.distance));
            break;
        }
        // What the lane cannot take goes on to the next: 0.45 m with 0.2 m left puts the car 0.25
        // m into it.
        travel -= std::max(end - position_.distance, 0.0f);
        ++position_.index;
        position_.distance = 0.0f;
    }
    lateralError_ = 0.0f;
    LanePoint at = graph.pointAhead(path_, position_, 0.0f);
    at.position = shifted(at, lateralOffset_);
    return at;
}

// Lowers what `limits` already holds, so a caller starting a new step passes in fresh limits.
void Autopilot::findObstacle(const LaneGraph& graph, const CarState& car, const std::vector<Obstacle>& obstacles,
                             std::uint32_t self, DriveLimits& limits) const {
    if (path_.empty()) return;
    const glm::vec3 forward = car.rotation * glm::vec3(0, 0, 1);
    const float v = std::max(car.speed, 0.0f);
    const float horizon = std::clamp(v * v / (2.0f * std::max(settings.braking, 0.5f)) + settings.stopGap + 20.0f, 25.0f, 70.0f);
    const float left = remaining(graph);
    struct Sample {
        glm::vec2 point, direction;
        float along;
        float halfWidth;
    };
    // The furthest horizon, 70 m, needs 29 samples at 2.5 m, so the array is large enough.
    Sample samples[32];
    int count = 0;
    for (float x = 0.0f; x <= horizon && count < 32; x += kObstacleSampleStep) {
        const LanePoint p = graph.pointAhead(path_, position_, x);
        samples[count++] = Sample{flat(shifted(p, lateralOffset_)), flat(p.direction), x, 0.5f * graph.lane(p.lane).width + kCorridorMargin};
        // Points beyond the path's end would all repeat the end point.
        if (x >= left) break;
    }
    for (const Obstacle& o : obstacles) {
        if (o.id == self) continue;
        const glm::vec3 d = o.position - car.position;
        if (glm::length(flat(d)) > horizon + 4.0f || glm::dot(d, forward) < 1.0f) continue;  // far, or not ahead
        const glm::vec2 q = flat(o.position);
        const Sample* best = nullptr;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (int i = 0; i < count; ++i) {
            const float dist = glm::length(q - samples[i].point);
            if (dist < bestDistance) {
                bestDistance = dist;
                best = &samples[i];
            }
        }
        if (!best) continue;
        const glm::vec2 rel = q - best->point;
        // Splits the offset from the nearest sample into a part along the path and a part across
        // it. An obstacle 0.8 m past the sample at 10 m is 10.8 m away.
        const float along = glm::dot(rel, best->direction);
        const float lateral = glm::length(rel - best->direction * along);
        if (lateral > best->halfWidth || std::fabs(along) > kObstacleSampleStep) continue;
        const float distance = std::max(best->along + along, 0.0f);
        if (distance < limits.obstacleDistance) {
            limits.obstacleDistance = distance;
            // Speed along the path, not the full speed: an oncoming car gives a negative value,
            // which plannedSpeed() treats as standing.
            limits.obstacleSpeed = glm::dot(flat(o.velocity), best->direction);
            limits.obstacleId = o.id;
        }
    }
}

// `offset` is used in place of the stored lateral offset, so a shift can be tried before it is
// set.
bool Autopilot::corridorClear(const LaneGraph& graph, const std::vector<Obstacle>& obstacles, std::uint32_t self,
                              std::uint32_t skip, float offset, float from, float to) const {
    if (path_.empty()) return true;
    const float left = remaining(graph);
    std::vector<LanePoint> samples;
    for (float x = from; x <= to; x += kObstacleSampleStep) {
        samples.push_back(graph.pointAhead(path_, position_, std::max(x, 0.0f)));
        if (x >= left) break;
    }
    for (const Obstacle& o : obstacles) {
        if (o.id == self || o.id == skip) continue;
        const glm::vec2 q = flat(o.position);
        for (const LanePoint& p : samples) {
            const glm::vec2 rel = q - flat(shifted(p, offset));
            const glm::vec2 dir = flat(p.direction);
            const float along = glm::dot(rel, dir);
            // Each sample covers 2.5 m to either side along the path, so neighbouring samples
            // overlap and leave no gap between them.
            if (std::fabs(along) <= kObstacleSampleStep &&
                glm::length(rel - dir * along) <= 0.5f * graph.lane(p.lane).width + kCorridorMargin) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace traffic
