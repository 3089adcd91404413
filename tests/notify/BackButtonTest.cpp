// The back-key stack: one release of the back key (Escape) runs the handler registered last, once;
// a held key runs nothing; the stack lives on a kept object made at the first registration and is
// emptied by every single-mode scene load.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notify/AndroidBackButton.h"
#include "support/EngineFixture.h"

namespace {

class BackButtonTest : public EngineFixture {
protected:
    /// One press and release of the back key, a frame each.
    void backKey() {
        engine().input().queueKey(engine::kBackKey, true);
        frames(1);
        engine().input().queueKey(engine::kBackKey, false);
        frames(1);
    }
    AndroidBackButton::BackAction note(const std::string& what) {
        return [this, what] { ran.push_back(what); };
    }
    std::vector<std::string> ran;
};

TEST_F(BackButtonTest, TheFirstRegistrationMakesOneKeptObjectWithAnEmptyStack) {
    EXPECT_FALSE(AndroidBackButton::instanciated());
    EXPECT_EQ(engine().find("AndroidBackButton"), nullptr);
    AndroidBackButton::RegisterAndroidBackButtonAction(note("a"));
    AndroidBackButton::RegisterAndroidBackButtonAction(note("b"));
    EXPECT_TRUE(AndroidBackButton::instanciated());
    EXPECT_EQ(AndroidBackButton::pendingActions(), 2u);
    EXPECT_EQ(engine().findAllWithTag("Untagged").size(), 1u) << "one object for every registration";
    engine::Entity* object = engine().find("AndroidBackButton");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->getComponent<AndroidBackButton>(), nullptr);

    // Kept across a single-mode load, with the same stack object (emptied by the load).
    engine().scenes().loadScene("Alpha");
    frames(1);
    EXPECT_EQ(engine().find("AndroidBackButton"), object);
    EXPECT_EQ(AndroidBackButton::pendingActions(), 0u);
}

TEST_F(BackButtonTest, EachReleaseRunsTheTopHandlerOnceAndAnEmptyStackDoesNothing) {
    AndroidBackButton::RegisterAndroidBackButtonAction(note("a"));
    AndroidBackButton::RegisterAndroidBackButtonAction(note("b"));
    AndroidBackButton::RegisterAndroidBackButtonAction(nullptr);  // popped and ignored
    backKey();
    EXPECT_EQ(ran, std::vector<std::string>{});
    backKey();
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    backKey();
    backKey();  // nothing left
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(AndroidBackButton::pendingActions(), 0u);
}

TEST_F(BackButtonTest, AHeldKeyRunsNothingUntilItIsReleased) {
    AndroidBackButton::RegisterAndroidBackButtonAction(note("a"));
    AndroidBackButton::RegisterAndroidBackButtonAction(note("b"));
    engine().input().queueKey(engine::kBackKey, true);
    frames(30);
    EXPECT_TRUE(ran.empty());
    engine().input().queueKey(engine::kBackKey, false);
    frames(30);
    EXPECT_EQ(ran, std::vector<std::string>{"b"}) << "one release, one handler";
}

TEST_F(BackButtonTest, AHandlerThatRegistersAgainRunsOnEveryPress) {
    int pauses = 0;
    std::function<void()> pause = [&] {
        ++pauses;
        AndroidBackButton::RegisterAndroidBackButtonAction(pause);
    };
    AndroidBackButton::RegisterAndroidBackButtonAction(note("exit"));
    AndroidBackButton::RegisterAndroidBackButtonAction(pause);
    for (int i = 0; i < 3; ++i) backKey();
    EXPECT_EQ(pauses, 3);
    EXPECT_TRUE(ran.empty()) << "the handler below stays covered";
    EXPECT_EQ(AndroidBackButton::pendingActions(), 2u);
}

TEST_F(BackButtonTest, ASceneLoadEmptiesTheStackUntilTheNewScreensRegister) {
    AndroidBackButton::RegisterAndroidBackButtonAction(note("old screen"));
    engine().scenes().loadScene("Alpha");
    frames(1);
    backKey();
    EXPECT_TRUE(ran.empty());
    AndroidBackButton::RegisterAndroidBackButtonAction(note("new screen"));
    backKey();
    EXPECT_EQ(ran, std::vector<std::string>{"new screen"});
}

TEST_F(BackButtonTest, AnAdditiveLoadKeepsTheHandlersOfTheScreensThatStay) {
    engine().scenes().loadScene("Alpha");
    frames(1);
    AndroidBackButton::RegisterAndroidBackButtonAction(note("pause"));
    engine().scenes().loadScene("Beta", engine::LoadMode::Additive);  // a zone streaming in
    frames(1);
    EXPECT_EQ(AndroidBackButton::pendingActions(), 1u);
    backKey();
    EXPECT_EQ(ran, std::vector<std::string>{"pause"});
}

TEST_F(BackButtonTest, DestroyForgetsTheStackAndTheNextRegistrationStartsAgain) {
    AndroidBackButton::RegisterAndroidBackButtonAction(note("a"));
    engine::Entity* first = engine().find("AndroidBackButton");
    ASSERT_NE(first, nullptr);
    first->getComponent<AndroidBackButton>()->Destroy();
    EXPECT_FALSE(AndroidBackButton::instanciated());
    EXPECT_EQ(AndroidBackButton::pendingActions(), 0u);
    backKey();  // the old object stays but polls nothing
    EXPECT_TRUE(ran.empty());
    AndroidBackButton::RegisterAndroidBackButtonAction(note("b"));
    EXPECT_EQ(engine().findAllWithTag("Untagged").size(), 2u) << "a new object beside the old one";
    backKey();
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
}

// A screen in front of everything (the consent screen, the document viewer, an ad card) takes the
// key while it is up; the stack's handler stays for the press after it goes.
TEST_F(BackButtonTest, AFrontScreenTakesThePressWhileUpAndTheStackWaits) {
    bool consentUp = true;
    int viewerCloses = 0;
    bool viewerUp = false;
    const int consent = AndroidBackButton::AddFrontHandler([&] { return consentUp; });
    EXPECT_TRUE(AndroidBackButton::instanciated()) << "a front handler alone makes the key polled";
    const int viewer = AndroidBackButton::AddFrontHandler([&] {
        if (!viewerUp) return false;
        viewerUp = false;
        ++viewerCloses;
        return true;
    });
    AndroidBackButton::RegisterAndroidBackButtonAction(note("exit question"));
    backKey();
    backKey();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(AndroidBackButton::pendingActions(), 1u);
    consentUp = false;
    viewerUp = true;
    backKey();
    EXPECT_EQ(viewerCloses, 1);
    EXPECT_TRUE(ran.empty());
    backKey();  // nothing in front any more
    EXPECT_EQ(ran, std::vector<std::string>{"exit question"});

    // A removed handler is not asked; one that removes itself while it runs takes that press only.
    AndroidBackButton::RemoveFrontHandler(consent);
    AndroidBackButton::RemoveFrontHandler(viewer);
    consentUp = true;
    int oneShot = 0;
    auto oneShotId = std::make_shared<int>(0);
    *oneShotId = AndroidBackButton::AddFrontHandler([&oneShot, oneShotId] {
        ++oneShot;
        AndroidBackButton::RemoveFrontHandler(*oneShotId);
        return true;
    });
    AndroidBackButton::RegisterAndroidBackButtonAction(note("pause"));
    backKey();
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(ran, std::vector<std::string>{"exit question"});
    backKey();
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"exit question", "pause"}));

    // A single-mode load empties the stack but keeps the screens in front.
    bool adUp = true;
    AndroidBackButton::AddFrontHandler([&adUp] { return adUp; });
    engine().scenes().loadScene("Alpha");
    frames(1);
    AndroidBackButton::RegisterAndroidBackButtonAction(note("menu"));
    backKey();
    EXPECT_EQ(ran.size(), 2u);
    adUp = false;
    backKey();
    EXPECT_EQ(ran.back(), "menu");
}

TEST_F(BackButtonTest, ANewRunStartsWithoutAStack) {
    AndroidBackButton::RegisterAndroidBackButtonAction(note("a"));
    restartEngine();
    EXPECT_FALSE(AndroidBackButton::instanciated());
    EXPECT_EQ(AndroidBackButton::pendingActions(), 0u);
}

}  // namespace
