#pragma once
// The checkpoint run's guiding arrow. A helper object below the camera (`from`) turns a fraction
// of the remaining way towards the live waypoint (`to`) each frame; the arrow copies the helper's
// rotation relative to the camera as its own local rotation, so an arrow that sits still in front
// of a view shows where the waypoint lies as seen from the camera.

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

class Arrow : public engine::Component {
public:
    static void describe(engine::ComponentType<Arrow>& type);  ///< `rotationSpeed`, `to`, `from`
    engine::Ref<engine::Transform> to;           ///< the live waypoint; set by the circuit
    engine::Ref<engine::Transform> from;         ///< the main camera; set by the circuit
    engine::Ref<engine::Transform> arrowHelper;  ///< "Arrow Helper", a child of `from`
    engine::Ref<engine::Transform> myTransform;  ///< this arrow's own transform
    float rotationSpeed = 8.0f;  ///< 1/s: the fraction of the remaining turn made per second (× frame time, at most all of it)

    /// (Re)creates the helper under `from`, at its origin and facing its forward direction; the
    /// previous helper goes at the end of the frame. Without `from` there is no helper.
    void Init();

    void onEnable() override;
    void onLateFrame() override;
    void onDestroy() override;
};

/// The world rotation whose forward (+z) axis points along `direction` with `up` as near its up
/// (+y) as it can be; the identity for a zero direction or one along `up`.
glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up = glm::vec3(0, 1, 0));
