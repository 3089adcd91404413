#pragma once
// Small behaviours of objects in the world: the tunnel's reverb volume, objects that face the
// camera, objects that spin, and an object that points straight down whatever its parent's tilt.

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

/// A trigger volume covering a tunnel: the game's reverb (the pause-menu manager's references
/// hold the filter) is on from the moment a collider enters until one leaves. There is no
/// counting: the first collider to leave switches it off.
class TunnelReverb : public engine::Component {
public:
    void onTriggerEnter(engine::Component& otherCollider) override;
    void onTriggerExit(engine::Component& otherCollider) override;

private:
    void SetReverb(bool on);
};

/// Each frame the object's forward axis turns towards the main camera (world up as up).
class Billboard : public engine::Component {
public:
    void onFrame() override;
};

/// Spins the object about the world vertical at 100° a second, from its world Euler angles when
/// it started.
class Rotate : public engine::Component {
public:
    static constexpr float kDegreesPerSecond = 100.0f;
    glm::vec3 angle{0.0f};  ///< the object's current world Euler angles, degrees

    void onStart() override;
    void onFrame() override;
};

/// Each frame the object points straight down (forward along −y) with its up axis along its
/// parent's forward axis: level whatever the parent's pitch and roll, turning with its heading.
class LimitRotation : public engine::Component {
public:
    void onFrame() override;
};
