/*
 * Works out each group's signal from game time alone, with no stored timer, so a car's query and
 * the lamps agree at the same moment. signalAt serves both; onStart collects the lamp entities
 * once, and onFrame rescales them only when the pair of signals changes.
 */
#include "platform/traffic/TrafficLight.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"

namespace traffic {

int TrafficLight::groupOf(const glm::vec3& heading) { return std::fabs(heading.x) >= std::fabs(heading.z) ? 0 : 1; }

float TrafficLight::cycleSeconds() const {
    // Green counts as at least 1 s, which keeps the cycle above zero for the fmod in signalAt.
    return 2.0f * (std::max(greenSeconds, 1.0f) + std::max(amberSeconds, 0.0f) + std::max(allRedSeconds, 0.0f));
}

// Shifts group 1 by half a cycle so both groups read one green, amber, red sequence. With the
// default fields the cycle is 38 s: at 20 s group 0 is past the half of 19 and red, while group 1
// is at 1 and green.
TrafficLight::Signal TrafficLight::signalAt(int group, double seconds) const {
    const double cycle = cycleSeconds();
    const double half = 0.5 * cycle;
    double t = std::fmod(seconds + offsetSeconds, cycle);
    // fmod keeps the sign of its first operand, so a negative offset can leave a negative
    // remainder.
    if (t < 0.0) t += cycle;
    // Group 1's half of the cycle starts where group 0's ends.
    if (group != 0) t = t >= half ? t - half : t + half;
    if (t >= half) return Signal::Red;
    if (t < std::max(greenSeconds, 1.0f)) return Signal::Green;
    if (t < std::max(greenSeconds, 1.0f) + std::max(amberSeconds, 0.0f)) return Signal::Amber;
    return Signal::Red;
}

TrafficLight::Signal TrafficLight::signalFor(const glm::vec3& heading) const {
    return signalAt(groupOf(heading), engine().time().time);
}

void TrafficLight::findLamps(engine::Entity& entity) {
    for (engine::Transform* child : entity.transform().children()) {
        engine::Entity& e = child->entity();
        const std::string& name = e.name();
        if (name.size() > 6 && name.rfind("Lamp", 0) == 0 && (name[4] == '0' || name[4] == '1') && name[5] == ' ') {
            const std::string colour = name.substr(6);
            Lamp lamp;
            lamp.entity = &e;
            lamp.group = name[4] - '0';
            if (colour == "Red") lamp.signal = Signal::Red;
            else if (colour == "Amber") lamp.signal = Signal::Amber;
            else if (colour == "Green") lamp.signal = Signal::Green;
            else continue;
            lamps_.push_back(lamp);
        }
        findLamps(e);
    }
}

void TrafficLight::show(double seconds) {
    const Signal g0 = signalAt(0, seconds), g1 = signalAt(1, seconds);
    // Signals count 0 to 2, so each pair gets its own number from 0 to 8; the -1 set by onStart
    // matches none and forces the first drawing.
    const int phase = static_cast<int>(g0) * 3 + static_cast<int>(g1);
    if (phase == shownPhase_) return;
    shownPhase_ = phase;
    for (const Lamp& lamp : lamps_) {
        engine::Entity* e = lamp.entity.get();
        if (!e) continue;
        const bool lit = (lamp.group == 0 ? g0 : g1) == lamp.signal;
        e->transform().setLocalScale(glm::vec3(lit ? 1.0f : 0.0f));
    }
}

void TrafficLight::onStart() {
    lamps_.clear();
    findLamps(entity());
    shownPhase_ = -1;
    show(engine().time().time);
}

void TrafficLight::onFrame() {
    if (!lamps_.empty()) show(engine().time().time);
}

void TrafficLight::describe(engine::ComponentType<TrafficLight>& type) {
    type.field("node", &TrafficLight::node)
        .field("greenSeconds", &TrafficLight::greenSeconds)
        .field("amberSeconds", &TrafficLight::amberSeconds)
        .field("allRedSeconds", &TrafficLight::allRedSeconds)
        .field("offsetSeconds", &TrafficLight::offsetSeconds);
}

}  // namespace traffic
