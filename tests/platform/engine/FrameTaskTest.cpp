// Frame tasks: first step at once, each wait kind, nesting, and stopping with the owner.

#include <memory>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

using engine::FrameTask;
using engine::TaskHandle;
using engine::TaskState;

namespace {

struct Host : engine::Component {};

FrameTask countFrames(int& counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++counter;
        co_await engine::nextFrame();
    }
    ++counter;
}

FrameTask waitGame(double seconds, bool& done) {
    co_await engine::waitSeconds(seconds);
    done = true;
}

FrameTask waitReal(double seconds, bool& done) {
    co_await engine::waitRealSeconds(seconds);
    done = true;
}

/// Holds a guard in its frame, so the test can see when the frame is destroyed.
FrameTask holdForever(std::shared_ptr<int> guard) {
    (void)guard;
    for (;;) co_await engine::nextFrame();
}

FrameTask finishAtOnce(int& steps) {
    ++steps;
    co_return;
}

FrameTask parentOf(int& log, std::int64_t& resumedFrame) {
    int childSteps = 0;
    co_await finishAtOnce(childSteps);  // ends in its first step: no frame passes
    log = childSteps;
    int counted = 0;
    co_await countFrames(counted, 2);
    resumedFrame = engine::Engine::current()->frameCount();
    log += 10 * counted;
}

}  // namespace

class FrameTaskTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        host = engine().createEntity("Host")->addComponent<Host>();
    }
    Host* host = nullptr;
};

TEST_F(FrameTaskTest, FirstStepRunsAtOnceThenOneStepPerFrame) {
    int counter = 0;
    TaskHandle task = host->startTask(countFrames(counter, 3));
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(task.isRunning());
    frames(1);
    EXPECT_EQ(counter, 2);
    frames(2);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(task.state(), TaskState::Succeeded);
}

TEST_F(FrameTaskTest, GameSecondsFollowTheTimeScaleAndRealSecondsDoNot) {
    bool gameDone = false, realDone = false;
    engine().time().timeScale = 0.0;
    host->startTask(waitGame(1.0, gameDone));
    host->startTask(waitReal(1.0, realDone));
    frames(3, 0.25);
    EXPECT_FALSE(realDone);
    frames(1, 0.25);
    EXPECT_TRUE(realDone);
    EXPECT_FALSE(gameDone);
    engine().time().timeScale = 2.0;
    frames(1, 0.25);
    EXPECT_FALSE(gameDone);
    frames(1, 0.25);
    EXPECT_TRUE(gameDone);
}

TEST_F(FrameTaskTest, WaitUntilChecksFromTheNextFrame) {
    bool flag = true;
    int resumed = 0;
    auto task = [](bool& f, int& r) -> FrameTask {
        co_await engine::waitUntil([&f] { return f; });
        ++r;
    };
    host->startTask(task(flag, resumed));
    EXPECT_EQ(resumed, 0);  // already true, but a wait lasts at least until the next frame
    frames(1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(FrameTaskTest, NestedTasksRunInsideTheirParent) {
    int log = 0;
    std::int64_t resumedFrame = -1;
    TaskHandle parent = host->startTask(parentOf(log, resumedFrame));
    EXPECT_EQ(log, 1);  // the instant child ran and the parent went on in the same step
    frames(2);
    EXPECT_EQ(resumedFrame, 2);  // the child's last step and the parent's continuation share a frame
    EXPECT_EQ(log, 31);
    EXPECT_EQ(parent.state(), TaskState::Succeeded);
}

TEST_F(FrameTaskTest, AwaitingAHandleResumesWhenThatTaskEndsHoweverItEnds) {
    int counter = 0;
    TaskHandle worker = host->startTask(countFrames(counter, 100));
    bool after = false;
    auto waiter = [](TaskHandle w, bool& a) -> FrameTask {
        co_await w;
        a = true;
    };
    host->startTask(waiter(worker, after));
    frames(3);
    EXPECT_FALSE(after);
    host->stopTask(worker);
    frames(1);
    EXPECT_TRUE(after);
}

TEST_F(FrameTaskTest, DestroyingTheOwnerStopsItsTasksAndReleasesTheirFrames) {
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    TaskHandle task = host->startTask(holdForever(std::move(guard)));
    frames(2);
    EXPECT_FALSE(watch.expired());
    engine().destroy(&host->entity());
    EXPECT_TRUE(task.isRunning());  // until the end of the frame
    frames(1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(task.state(), TaskState::Stopped);
}

TEST_F(FrameTaskTest, ATaskMayDestroyItsOwnObject) {
    auto selfDestruct = [](Host* h, int& after) -> FrameTask {
        co_await engine::nextFrame();
        h->engine().destroyNow(&h->entity());
        ++after;  // the code of this step still runs to its next wait
        co_await engine::nextFrame();
        ++after;
    };
    int after = 0;
    host->startTask(selfDestruct(host, after));
    frames(3);
    EXPECT_EQ(after, 1);
}

TEST_F(FrameTaskTest, ScheduledCallsUseGameTimeAndStopWithCancel) {
    int once = 0, repeats = 0;
    host->invokeAfter(0.5f, [&] { ++once; });
    host->invokeRepeating(0.25f, 0.25f, [&] { ++repeats; });
    frames(8, 0.125);  // one second
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeats, 4);
    host->cancelInvokes();
    frames(8, 0.125);
    EXPECT_EQ(repeats, 4);
}

TEST_F(FrameTaskTest, AnExceptionFailsTheTaskWithALoggedError) {
    auto thrower = []() -> FrameTask {
        co_await engine::nextFrame();
        throw std::runtime_error("bad wheel");
    };
    TaskHandle task = host->startTask(thrower());
    frames(2);
    EXPECT_EQ(task.state(), TaskState::Failed);
    EXPECT_TRUE(log().contains("Frame task failed: bad wheel"));
}

TEST_F(FrameTaskTest, ManyTasksWaitingAFrameAllResumeOnce) {
    int counter = 0;
    for (int i = 0; i < 1000; ++i) host->startTask(countFrames(counter, 1));
    EXPECT_EQ(counter, 1000);
    frames(1);
    EXPECT_EQ(counter, 2000);
    EXPECT_EQ(engine().tasks().runningCount(), 0u);
}
