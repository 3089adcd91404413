#pragma once
// The status hub on the root of every car.

#include "platform/engine/Component.h"

namespace engine {
class Transform;
}

class CarStatus : public engine::Component {
public:
    engine::Ref<engine::Transform> CoM;  ///< the centre-of-mass transform; the camera follows it
};
