#pragma once

#include "platform/engine/FrameTask.h"

class CoroutineUtil {
public:
    /// Ends in the first frame at or after `time` real seconds (unaffected by the time scale) from
    /// its first step; a time of zero or less ends in the first step, without waiting a frame.
    static engine::FrameTask WaitForUnscaledSeconds(float time);
};
