#pragma once
// A traffic light: the signals of one junction's approaches, in a fixed cycle, which AI cars obey
// (the player's car may run them).
//
// The approaches fall into two groups by their heading: group 0 those running more east–west
// than north–south, group 1 the others. The cycle, in game seconds from `offsetSeconds`: group 0
// green for `greenSeconds`, amber for `amberSeconds`, everyone red for `allRedSeconds`; then the
// same for group 1. A car stops at red, and at amber when it can still stop comfortably.
//
// Drawing: child entities (at any depth) named "Lamp0 Red", "Lamp0 Amber", "Lamp0 Green",
// "Lamp1 Red", … are the lit lamps of each group; the light scales the lit ones to 1 and the
// others to 0, as the cars' brake lamps are lit. A junction may carry several heads per group
// (the same names repeated).

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace traffic {

class TrafficLight : public engine::Component {
public:
    static void describe(engine::ComponentType<TrafficLight>& type);  ///< the fields scene files may set
    enum class Signal { Green, Amber, Red };

    std::string node;             ///< the junction node id of the road data
    float greenSeconds = 14.0f;
    float amberSeconds = 3.0f;
    float allRedSeconds = 2.0f;
    float offsetSeconds = 0.0f;   ///< where in its cycle the light is at game time 0

    /// The group (0 or 1) a car heading this way belongs to.
    static int groupOf(const glm::vec3& heading);
    /// The signal shown to `group` at `seconds` of game time.
    Signal signalAt(int group, double seconds) const;
    /// The signal shown now to a car heading this way.
    Signal signalFor(const glm::vec3& heading) const;
    float cycleSeconds() const;

    void onStart() override;
    void onFrame() override;

private:
    void findLamps(engine::Entity& entity);
    void show(double seconds);

    struct Lamp {
        engine::Ref<engine::Entity> entity;
        int group = 0;
        Signal signal = Signal::Red;
    };
    std::vector<Lamp> lamps_;
    int shownPhase_ = -1;
};

}  // namespace traffic
