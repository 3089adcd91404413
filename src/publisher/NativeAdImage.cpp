/*
 * Fetches one picture and puts it on a sprite, as a coroutine that suspends until the fetch has
 * answered. The fetch callback and the task meet in a shared Outcome: the callback fills it, the
 * task polls its flag each time the wait is checked.
 */
#include "publisher/NativeAdImage.h"

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ImageFetch.h"
#include "platform/ui/Sprite.h"

engine::FrameTask DownloadNativeAdImage(engine::Component& canvas, std::string url, engine::Ref<ui::Sprite> target,
                                       bool logErrorsAsErrors, std::uint64_t generation, const std::uint64_t* current) {
    engine::logInfo("开始加载图片" + url);
    struct Outcome {
        bool done = false;
        services::ImageFetchResult result;
    };
    // Shared with the callback, so a late answer still has somewhere to write if the task has gone
    // first.
    auto outcome = std::make_shared<Outcome>();
    if (auto* fetch = canvas.engine().service<services::ImageFetch>()) {
        fetch->fetch(url, [outcome](const services::ImageFetchResult& result) {
            outcome->result = result;
            outcome->done = true;
        });
    } else {
        // Marked done at once, so a missing service ends the wait and takes the same error path as
        // a failed fetch.
        outcome->result.error = "no image fetch in this game";
        outcome->done = true;
    }
    engine::logInfo("请求中");
    const Outcome* pending = outcome.get();  // kept alive by this frame
    co_await engine::waitUntil([pending] { return pending->done; });
    engine::logInfo("True请求完毕");
    // Checked before the result, so a stale failure logs no error either. A task started at
    // generation 3 that now reads 4 stops here; `current` must stay valid across the wait.
    if (*current != generation) co_return;  // the card was reset: this picture is no longer wanted
    if (!outcome->result.ok()) {
        const std::string line = outcome->result.error + "-----------------";
        if (logErrorsAsErrors) {
            engine::logError(line);
        } else {
            engine::logInfo(line);
        }
        co_return;
    }
    const auto& image = *outcome->result.image;
    if (ui::Sprite* sprite = target.get()) {
        sprite->setImage(outcome->result.image);
        engine::logInfo("图片加载完成" + std::string("Sprite ") + std::to_string(image.width) + "x" + std::to_string(image.height));
    }
}
