#pragma once
// A bare workshop button component with two handlers of its own: the drive handler loads the
// game scene (build index 2) alone, the video handler only notes the press in the log.

#include "platform/engine/Component.h"

class UI_Workshop : public engine::Component {
public:
    void BtDrive();
    void BtVideoReward();
};
