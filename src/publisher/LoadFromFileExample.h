#pragma once
// The start-up progress bar: fills over 20 steps of 0.01 s of game time (0.05 a step, values
// above 1 show full), then after 20 more hides `BaseGo` and logs "AB包加载完成".

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"
#include "platform/ui/Sprite.h"

class LoadFromFileExample : public engine::Component {
public:
    static void describe(engine::ComponentType<LoadFromFileExample>& type) {
        type.field("BaseGo", &LoadFromFileExample::BaseGo).field("LodingImage", &LoadFromFileExample::LodingImage);
    }
    engine::Ref<engine::Entity> BaseGo;   ///< hidden when the bar completes
    engine::Ref<ui::Sprite> LodingImage;  ///< the bar (a filled sprite)

    void onStart() override { startTask(Progress(0.0f, 2.0f)); }
    /// The progress value so far.
    float progress() const { return progress_; }

private:
    engine::FrameTask Progress(float start, float end);
    float progress_ = 0.0f;
};
