// The callback list's rule for changes made while it is being called, and the engine's hooks,
// which follow it.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/CallbackList.h"
#include "support/EngineFixture.h"

namespace {

using engine::CallbackId;
using engine::CallbackList;
using Calls = std::vector<std::string>;

/// Three callbacks a, b, c in that order; b does the case's change when it is called.
struct Three {
    CallbackList<> list;
    // Ids start at 0, which no added callback gets, so an id that is not yet set names nothing.
    CallbackId a = 0, b = 0, c = 0;
    Calls calls;
    // Counts b's calls over the whole life of the object, nested rounds included. round() does not
    // reset it, so a change tied to call 1 is made once and the second round shows its lasting
    // effect.
    int bCalls = 0;

    // The callbacks hold this, so the object must stay where it was built. An empty duringB is
    // allowed and makes b a plain callback.
    explicit Three(std::function<void(Three&, int bCall)> duringB) {
        a = list.add([this] { calls.push_back("a"); });
        b = list.add([this, duringB] {
            calls.push_back("b");
            // The count goes up before the change runs, so a round raised from inside it reaches b
            // as call 2.
            if (duringB) duringB(*this, ++bCalls);
        });
        c = list.add([this] { calls.push_back("c"); });
    }
    // Clearing comes first, so the result covers one outer round together with any rounds nested
    // in it, in the order the calls were made.
    Calls round() {
        calls.clear();
        list.invoke();
        return calls;
    }
};

struct Case {
    const char* name;
    std::function<void(Three&, int bCall)> duringB;  ///< what b does on its n-th call (from 1)
    // Calls made by a nested round stand at the point where b raised it, before the rest of the
    // outer round.
    Calls firstRound;
    std::size_t sizeAfter;  ///< callbacks in the list after the first round
    Calls secondRound;
};

}  // namespace

TEST(CallbackList, ChangesDuringARoundFollowOneRule) {
    const std::vector<Case> cases = {
        {"nothing changes", nullptr, {"a", "b", "c"}, 3, {"a", "b", "c"}},
        {"remove self", [](Three& t, int n) { if (n == 1) t.list.remove(t.b); },
         {"a", "b", "c"}, 2, {"a", "c"}},
        {"remove a later one: not called in this round", [](Three& t, int n) { if (n == 1) t.list.remove(t.c); },
         {"a", "b"}, 2, {"a", "b"}},
        {"remove an earlier one: its call stands", [](Three& t, int n) { if (n == 1) t.list.remove(t.a); },
         {"a", "b", "c"}, 2, {"b", "c"}},
        {"add during the call: first called in the next round",
         [](Three& t, int n) { if (n == 1) t.list.add([&t] { t.calls.push_back("d"); }); },
         {"a", "b", "c"}, 4, {"a", "b", "c", "d"}},
        {"add then remove during the call: never called",
         [](Three& t, int n) { if (n == 1) t.list.remove(t.list.add([&t] { t.calls.push_back("d"); })); },
         {"a", "b", "c"}, 3, {"a", "b", "c"}},
        {"clear during the call", [](Three& t, int n) { if (n == 1) t.list.clear(); }, {"a", "b"}, 0, {}},
        {"replace the list during the call",
         [](Three& t, int n) { if (n == 1) t.list.set([&t] { t.calls.push_back("d"); }); },
         {"a", "b"}, 1, {"d"}},
        {"re-entrant raise: a round of its own inside the first",
         [](Three& t, int n) { if (n == 1) t.list.invoke(); },
         {"a", "b", "a", "b", "c", "c"}, 3, {"a", "b", "c"}},
        {"re-entrant raise sees what the outer round added",
         [](Three& t, int n) {
             // The invoke below calls b again as call 2. Without this return each call would raise
             // another round without end.
             if (n != 1) return;
             // The nested round begins after this addition and calls a, b, c, d. The outer round
             // began before it and goes on to c alone, which gives a, b, then a, b, c, d, then c.
             t.list.add([&t] { t.calls.push_back("d"); });
             t.list.invoke();
         },
         {"a", "b", "a", "b", "c", "d", "c"}, 4, {"a", "b", "c", "d"}},
        {"removal inside a re-entrant raise holds for the outer round",
         [](Three& t, int n) {
             if (n == 1) t.list.invoke();
             // Call 2 happens inside the round raised by call 1. Removing c there ends the nested
             // round after b, and the outer round then skips c as well: a, b, a, b.
             if (n == 2) t.list.remove(t.c);
         },
         {"a", "b", "a", "b"}, 2, {"a", "b"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new object for each row starts with b's call count at 0 and a list no earlier row has
        // changed.
        Three three(tc.duringB);
        EXPECT_EQ(three.round(), tc.firstRound);
        // The size is read between the rounds, once the changes asked for in the first have taken
        // effect.
        EXPECT_EQ(three.list.size(), tc.sizeAfter);
        EXPECT_EQ(three.list.empty(), tc.sizeAfter == 0);
        EXPECT_EQ(three.round(), tc.secondRound);
    }
}

// The function must outlive its own removal: were it destroyed at once, the rest of its body would
// use captures that are gone.
TEST(CallbackList, ACallbackThatRemovesItselfLivesUntilItsRoundEnds) {
    // The lambda's captures go with it: a sentinel among them tells when it is destroyed.
    struct Sentinel {
        explicit Sentinel(bool* flag) : destroyed(flag) {}
        // With copying ruled out, one object alone can set the flag.
        Sentinel(const Sentinel&) = delete;
        Sentinel& operator=(const Sentinel&) = delete;
        ~Sentinel() { *destroyed = true; }
        bool* destroyed;
    };
    bool destroyed = false;
    bool aliveAfterRemoving = false;
    int later = 0;
    CallbackList<int> list;
    CallbackId self = 0;
    auto sentinel = std::make_shared<Sentinel>(&destroyed);
    // self is captured by reference because add returns the id after the lambda is made. The
    // sentinel is captured by value, which gives the callback a share in it.
    self = list.add([&, sentinel](int value) {
        EXPECT_TRUE(list.remove(self));
        EXPECT_FALSE(list.remove(self)) << "removing twice finds nothing";
        aliveAfterRemoving = !destroyed && value == 7;
    });
    list.add([&](int value) { later += value; });
    // This gives up the test's own share, so the callback in the list is the last owner and the
    // flag follows its lifetime.
    sentinel.reset();
    list.invoke(7);
    EXPECT_TRUE(aliveAfterRemoving);
    EXPECT_TRUE(destroyed) << "dropped once the round is over";
    EXPECT_EQ(later, 7);
    EXPECT_EQ(list.size(), 1u);
}

TEST(CallbackList, IdsNameOneCallbackOfTheirList) {
    CallbackList<> list;
    int calls = 0;
    EXPECT_EQ(list.add(nullptr), 0u) << "an empty function is not added";
    const CallbackId first = list.add([&] { ++calls; });
    // The two callbacks add different amounts, so a total of 10 shows that the second ran once and
    // the first did not run.
    const CallbackId second = list.add([&] { calls += 10; });
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.remove(second + 100));
    EXPECT_TRUE(list.remove(first));
    list.invoke();
    EXPECT_EQ(calls, 10);
}

TEST(CallbackList, AThrowingCallbackLeavesTheListUsable) {
    CallbackList<> list;
    CallbackId thrower = 0;
    int calls = 0;
    // The removal is still pending when the throw cuts the round short, so the list has to finish
    // it while the exception passes through.
    thrower = list.add([&] {
        list.remove(thrower);
        throw std::runtime_error("boom");
    });
    // The throw keeps the first round from reaching this callback. The final count of 1 comes from
    // the second round alone.
    list.add([&] { ++calls; });
    EXPECT_THROW(list.invoke(), std::runtime_error);
    // The round ended with the throw: the removal took effect, later changes are immediate again.
    EXPECT_EQ(list.size(), 1u);
    list.invoke();
    EXPECT_EQ(calls, 1);
}

// ----- the engine's hooks -----

TEST_F(EngineFixture, EngineHooksFollowTheCallbackListRule) {
    Calls calls;
    engine::CallbackId stepSelf = 0;
    stepSelf = engine().addStepHook([&] {
        calls.push_back("step-once");
        engine().removeHook(stepSelf);
    });
    engine().addStepHook([&] { calls.push_back("step"); });
    // Without this flag the hook would add another one in every frame.
    bool added = false;
    const engine::CallbackId endHook = engine().addEndOfFrameHook([&] {
        calls.push_back("end");
        if (!added) {
            added = true;
            engine().addEndOfFrameHook([&] { calls.push_back("end-added"); });
        }
    });
    const engine::CallbackId pauseHook = engine().addPauseHook([&](bool) { calls.push_back("pause"); });
    // One id names one hook of one list: the three lists' ids never collide.
    EXPECT_NE(stepSelf, endHook);
    EXPECT_NE(endHook, pauseHook);
    EXPECT_NE(stepSelf, pauseHook);

    frames(1, 0.021);  // one fixed step per frame
    EXPECT_EQ(calls, (Calls{"step-once", "step", "end"})) << "a hook added during the end-of-frame hooks waits a frame";
    calls.clear();
    frames(1, 0.021);
    EXPECT_EQ(calls, (Calls{"step", "end", "end-added"}));
    calls.clear();

    // An id is enough to remove a hook; the caller does not say which list it belongs to.
    engine().removeHook(endHook);
    engine().removeHook(pauseHook);
    engine().removeHook(pauseHook + 4);  // an id that names nothing
    engine().removeHook(0);
    // The pause hook is already removed, so this call leaves no entry, and the frame after it
    // still runs the step and end-of-frame hooks.
    engine().setApplicationPaused(true);
    frames(1, 0.021);
    EXPECT_EQ(calls, (Calls{"step", "end-added"}));
    calls.clear();
    // Shutting down runs the end-of-frame hooks a last time and drops them all.
    engine().shutdown();
    frames(1, 0.021);
    EXPECT_EQ(calls, (Calls{"end-added"}));
}
