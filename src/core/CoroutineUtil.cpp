/*
 * Waits on the engine's real clock, checked once per frame; without a current engine the task ends
 * at once.
 */
#include "core/CoroutineUtil.h"

#include "platform/engine/Engine.h"

engine::FrameTask CoroutineUtil::WaitForUnscaledSeconds(float time) {
    engine::Engine* e = engine::Engine::current();
    if (!e) co_return;
    const double start = e->time().realTime;
    while (e->time().realTime < start + static_cast<double>(time)) co_await engine::nextFrame();
}
