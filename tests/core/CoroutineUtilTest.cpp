// The real-time wait.

#include <gtest/gtest.h>

#include "core/CoroutineUtil.h"
#include "support/EngineFixture.h"

namespace {
// Gives the tasks a component to run on; the tests then read the frame in which each wait ended.
struct Host : engine::Component {};

// Writes through a reference, so the caller's variable must outlive the task.
engine::FrameTask waitThenMark(float seconds, std::int64_t& frameDone) {
    co_await CoroutineUtil::WaitForUnscaledSeconds(seconds);
    frameDone = engine::Engine::current()->frameCount();
}
}  // namespace

using CoroutineUtilTest = EngineFixture;

TEST_F(CoroutineUtilTest, EndsAfterRealSecondsEvenAtTimeScaleZero) {
    auto* host = engine().createEntity("Host")->addComponent<Host>();
    engine().time().timeScale = 0.0;
    std::int64_t done = -1;
    host->startTask(waitThenMark(2.0f, done));
    // Seven frames make 1.75 s, short of 2; the eighth reaches exactly 2.0.
    frames(7, 0.25);
    EXPECT_EQ(done, -1);
    frames(1, 0.25);
    EXPECT_EQ(done, 8);  // the first frame at or after the deadline
}

TEST_F(CoroutineUtilTest, ZeroOrLessEndsWithoutAFramePassing) {
    auto* host = engine().createEntity("Host")->addComponent<Host>();
    for (float seconds : {0.0f, -1.0f}) {
        // -1 means not finished, since 0 is a real frame number here.
        std::int64_t done = -1;
        host->startTask(waitThenMark(seconds, done));
        EXPECT_EQ(done, 0) << seconds;
    }
}
