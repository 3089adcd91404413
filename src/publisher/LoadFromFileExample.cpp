/*
 * Runs the bar as one coroutine that waits on game time and loads nothing itself.
 */
#include "publisher/LoadFromFileExample.h"

#include <sstream>

#include "platform/engine/Log.h"
#include "platform/ui/Sprite.h"

engine::FrameTask LoadFromFileExample::Progress(float start, float end) {
    std::ostringstream line;
    line << start << ' ' << end << ' ' << start / end;
    engine::logInfo(line.str());
    progress_ = start;
    // Tested before each wait, so the last step carries progress_ past `end` and it finishes above
    // 2.
    while (progress_ <= end) {
        co_await engine::waitSeconds(0.01f);
        progress_ += 0.05f;
        if (ui::Sprite* bar = LodingImage.get()) bar->setFillAmount(progress_);  // the sprite shows above 1 as full
    }
    engine::logInfo("AB包加载完成");
    if (engine::Entity* base = BaseGo.get()) base->setActive(false);
}
