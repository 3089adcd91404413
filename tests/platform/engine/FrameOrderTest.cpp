// The frame order: when loads complete, when onStart runs, what a one-frame wait means, and how
// fixed steps follow game time.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

using engine::FrameTask;

namespace {

/// Writes its phases and its task's resumptions into the journal.
class Phases : public engine::Component {
public:
    // startTask runs the coroutine at once up to its first wait, so the task's first entry comes
    // straight after "start" and before the frame's step.
    void onStart() override {
        journal().push_back(stamp("start"));
        startTask(waitOneFrame());
    }
    void onStep() override { journal().push_back(stamp("step")); }
    void onFrame() override { journal().push_back(stamp("frame")); }
    void onLateFrame() override { journal().push_back(stamp("late")); }

private:
    // The frame number is read when the entry is written, so an entry made after a wait shows the
    // frame in which the task resumed.
    std::string stamp(const std::string& what) const { return std::to_string(engine().frameCount()) + ":" + what; }
    // The coroutine uses this again after the wait, so the component must still exist when it
    // resumes.
    FrameTask waitOneFrame() {
        journal().push_back(stamp("task-first-step"));
        co_await engine::nextFrame();
        journal().push_back(stamp("task-resumed"));
    }
};

}  // namespace

TEST_F(EngineFixture, PlainLoadCompletesAtTheStartOfTheNextFrame) {
    ASSERT_TRUE(engine().scenes().loadScene("Alpha", engine::LoadMode::Single));
    // The request is accepted, but the scene is not loaded and no component has been called until
    // a frame begins.
    EXPECT_FALSE(engine().scenes().sceneByName("Alpha").isLoaded());
    EXPECT_TRUE(journal().empty());
    frames(1);
    EXPECT_TRUE(engine().scenes().sceneByName("Alpha").isLoaded());
    // create, enable, the scene-loaded notice, then start: all in frame 1.
    EXPECT_EQ(journalWith(":a1:"), (std::vector<std::string>{"1:a1:create", "1:a1:enable", "1:a1:scene-loaded 1", "1:a1:start"}));
}

TEST_F(EngineFixture, LoadRequestedDuringAFrameCompletesInTheNextOne) {
    // Three frames pass first, so the request below, tied to frame 5, falls in the second of the
    // two frames that follow.
    frames(3);
    struct Requester : engine::Component {
        void onFrame() override {
            // The test for equality makes the request once and not in every later frame.
            if (engine().frameCount() == 5) engine().scenes().loadScene("Beta", engine::LoadMode::Additive);
        }
    };
    engine().createEntity("Requester")->addComponent<Requester>();
    frames(2);  // frames 4 and 5
    // Frame 5, which made the request, has ended without the load; frame 6 completes it.
    EXPECT_FALSE(engine().scenes().sceneByName("Beta").isLoaded());
    frames(1);
    EXPECT_EQ(journalWith(":b1:create"), std::vector<std::string>{"6:b1:create"});
}

TEST_F(EngineFixture, PhasesRunInOrderAndAOneFrameWaitEndsAfterTheNextFrameCalls) {
    engine().createEntity("Phases")->addComponent<Phases>();
    // A frame of 0.02 s is exactly one fixed step long, so each frame shows one step entry.
    frames(2, 0.02);
    // The wait begun in frame 1 ends in frame 2, after the onFrame calls and before the
    // onLateFrame calls.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "1:start", "1:task-first-step", "1:step", "1:frame", "1:late",  //
                             "2:step", "2:frame", "2:task-resumed", "2:late"}));
}

TEST_F(EngineFixture, FixedStepsFollowScaledGameTime) {
    struct Counter : engine::Component {
        int steps = 0;
        void onStep() override { ++steps; }
    };
    auto* counter = engine().createEntity("Counter")->addComponent<Counter>();
    frames(60, 1.0 / 60.0);
    EXPECT_EQ(counter->steps, 50);  // one second of 0.02 s steps

    counter->steps = 0;
    // A scale of 0 stops game time, and the steps with it, while real time goes on: 60 frames add
    // the second that brings it to 2.0.
    engine().time().timeScale = 0.0;
    frames(60);
    EXPECT_EQ(counter->steps, 0);
    EXPECT_NEAR(engine().time().realTime, 2.0, 1e-9);

    counter->steps = 0;
    engine().time().timeScale = 0.5;
    frames(60);
    // One real second at half speed is 0.5 s of game time, or 25 steps of 0.02 s.
    EXPECT_EQ(counter->steps, 25);
}

TEST_F(EngineFixture, AFrameNeverAdvancesGameTimeBeyondTheMaximumDelta) {
    engine().time().maximumDelta = 0.1;
    // Of the 5 s, 0.1 s reaches game time; the limit does not touch real time.
    frames(1, 5.0);
    EXPECT_NEAR(engine().time().time, 0.1, 1e-9);
    EXPECT_NEAR(engine().time().realTime, 5.0, 1e-9);
}

TEST_F(EngineFixture, DeltaTimeInsideAStepIsTheFixedStep) {
    struct Reader : engine::Component {
        double inStep = 0, inFrame = 0;
        void onStep() override { inStep = engine().time().deltaTime; }
        void onFrame() override { inFrame = engine().time().deltaTime; }
    };
    auto* r = engine().createEntity("Reader")->addComponent<Reader>();
    // The frame length differs from the step length, so a delta left over from the wrong phase
    // would show up in either check.
    frames(2, 0.05);
    EXPECT_DOUBLE_EQ(r->inStep, 0.02);
    EXPECT_DOUBLE_EQ(r->inFrame, 0.05);
}

TEST(FixedStepTimer, CountsStepsAndCapsThem) {
    // Steps are 0.02 s long, and one call returns at most 4 of them.
    engine::FixedStepTimer timer(0.02, 4);
    EXPECT_EQ(timer.advance(0.01), 0);
    EXPECT_EQ(timer.advance(0.01), 1);
    EXPECT_EQ(timer.advance(0.05), 2);  // 0.05 → two steps, 0.01 left
    // The 0.01 s kept from the call before and this 0.01 s make one full step.
    EXPECT_EQ(timer.advance(0.01), 1);
    EXPECT_EQ(timer.advance(1.0), 4);   // capped; the backlog is dropped
    // One second held 50 steps and 4 were returned; a result of 0 here shows that the others are
    // not owed.
    EXPECT_EQ(timer.advance(0.0), 0);
}

namespace {

/// Adds another of itself in its onStart, `remaining` times down a chain.
class Spawner : public engine::Component {
public:
    int remaining = 0;
    // The count is shared by the whole chain of instances and outlives the engine, so each run
    // must reset it.
    static inline int started = 0;
    void onStart() override {
        ++started;
        // The new component's start falls in a later round, by which time remaining is set. Each
        // start queues at most one more.
        if (remaining > 0) entity().addComponent<Spawner>()->remaining = remaining - 1;
    }
};

/// Makes and marks for destruction another of itself in its onDestroy, `remaining` times down a chain.
class Chain : public engine::Component {
public:
    int remaining = 0;
    static inline int destroyed = 0;
    void onDestroy() override {
        ++destroyed;
        // The chain ends here: a first value of 100 gives 101 destructions, counting down from 100
        // to 0.
        if (remaining <= 0) return;
        engine::Entity* next = engine().createEntity("Chain");
        next->addComponent<Chain>()->remaining = remaining - 1;
        // Marking the new entity while the queue is being worked off refills it by one and so asks
        // for another round.
        engine().destroy(next);
    }
};

}  // namespace

TEST_F(EngineFixture, TheStartAndDestroyRoundCapsReportWhatTheyLeaveForTheNextFrame) {
    struct Queue {
        const char* name;
        // begin resets the counter and starts a chain of 101; done reads how many links have run.
        std::function<void(engine::Engine&)> begin;
        std::function<int()> done;
    };
    const std::vector<Queue> queues = {
        {"start",
         [](engine::Engine& e) {
             Spawner::started = 0;
             e.createEntity("Spawner")->addComponent<Spawner>()->remaining = 100;
         },
         [] { return Spawner::started; }},
        {"destroy",
         [](engine::Engine& e) {
             Chain::destroyed = 0;
             engine::Entity* first = e.createEntity("Chain");
             first->addComponent<Chain>()->remaining = 100;
             e.destroy(first);
         },
         [] { return Chain::destroyed; }},
    };
    for (const Queue& q : queues) {
        SCOPED_TRACE(q.name);
        // A new engine and a cleared log keep one queue's leftovers and messages out of the counts
        // for the other.
        restartEngine();
        log().clear();
        q.begin(engine());
        frames(1);
        // 64 rounds of one each, then one error naming the queue and what is left.
        EXPECT_EQ(q.done(), 64);
        const std::string message =
            std::string("The ") + q.name + " queue was still filling after 64 rounds: 1 left for the next frame";
        EXPECT_EQ(log().count(message, engine::LogLevel::Error), 1u);
        // The rest goes on in the next frame, within the cap: no error.
        frames(1);
        // The 37 links left over, 101 less 64, fit under the cap of 64 rounds, so the chain
        // finishes in this frame.
        EXPECT_EQ(q.done(), 101);
        EXPECT_EQ(log().count("queue was still filling"), 1u);
    }
}
