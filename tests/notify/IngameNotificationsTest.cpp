// The pop-up queue with the shipped templates: requests shown one at a time in order, texts and
// callbacks put on the pop-ups, the queue surviving scene loads, and bad requests dropped without
// leaving anything on screen or stuck in the queue.

#include <stdexcept>
#include <string>
#include <vector>

#include "NotificationsFixture.h"
#include "notify/IngameNotificationRequest.h"
#include "platform/engine/SceneFile.h"

namespace {

// Feeds requests to the manager, lets the engine run frames, taps the pop-up's buttons and then
// reads what the queue shows next. A request travels from the manager into the queue, which makes
// the pop-up for its head; a tap on a button runs that request's callback, closes the pop-up and
// brings up the one behind it. The tests look at three things: the queue's pending count, the
// pop-up on screen, and the shared list of button notes. Most tests start with addManagers(),
// because the manager and the queue are used right after it.
class IngameNotificationsTest : public NotificationsFixture {
protected:
    /// A yes/no request whose callbacks note which button ran.
    void requestNoted(const std::string& title, bool fullScreen = false) {
        // The title is captured by value, since the callbacks run at a later tap, when the
        // reference passed to this method may no longer be valid. The note is the title plus the
        // button, so a tap on Yes for "first" adds "first:yes".
        auto no = [this, title] { ran.push_back(title + ":no"); };
        auto yes = [this, title] { ran.push_back(title + ":yes"); };
        if (fullScreen) {
            manager->RequestFullScreenYesNoIngameNotification(title, "message of " + title, "No!", "Yes!", no, yes);
        } else {
            manager->RequestYesNoIngameNotification(title, "message of " + title, "No!", "Yes!", no, yes);
        }
    }
    // Notes in the order the callbacks ran; comparing the whole list also catches a callback that
    // ran twice or for the wrong request.
    std::vector<std::string> ran;
};

TEST_F(IngameNotificationsTest, ThreeRequestsAreShownOneAtATimeInTheirOrder) {
    addManagers();
    requestNoted("first");
    manager->RequestOkIngameNotification("second message", "Fine");
    requestNoted("third", true);
    // The pending count includes the request that is on screen. Three requests give 3, closing the
    // first leaves 2 although the second is already showing, and closing the last gives 0.
    EXPECT_EQ(queue->pendingCount(), 3u);
    frames(1);
    ASSERT_NE(yesNo(), nullptr) << "the first is shown at once";
    EXPECT_EQ(text(yesNo()->lbTitle), "first");
    EXPECT_EQ(text(yesNo()->lbMessage), "message of first");
    EXPECT_EQ(popupsAlive(), 1u);

    // No frame is run by the test between this tap and the checks below, so closing a pop-up has
    // to bring up its successor itself.
    tap(yesNo()->btYes);
    EXPECT_EQ(ran, std::vector<std::string>{"first:yes"});
    ASSERT_NE(ok(), nullptr) << "the second follows the first's close";
    EXPECT_EQ(text(ok()->lbMessage), "second message");
    EXPECT_EQ(text(ok()->lbOK), "Fine");
    EXPECT_EQ(popupsAlive(), 1u);
    EXPECT_EQ(queue->pendingCount(), 2u);
    frames(1);

    tap(ok()->btOK);
    ASSERT_NE(yesNo(), nullptr);
    // Both yes/no templates carry the same component, so yesNo() finds either of them. The
    // template path of the current request is what tells the full-screen variant from the plain
    // one.
    EXPECT_EQ(queue->currentRequest()->notificationPrefab.path, "templates/NotificationFullScreenYesNo.json");
    EXPECT_EQ(text(yesNo()->lbTitle), "third");
    frames(1);
    tap(yesNo()->btNo);
    EXPECT_EQ(ran, (std::vector<std::string>{"first:yes", "third:no"}));
    EXPECT_EQ(queue->currentNotificationInstance.get(), nullptr);
    EXPECT_EQ(queue->pendingCount(), 0u);
    frames(1);
    EXPECT_EQ(popupsAlive(), 0u);
}

TEST_F(IngameNotificationsTest, ThePopupIsOnScreenInTheFrameOfItsRequestAndItsBackdropTakesTheTaps) {
    addManagers();
    // A button behind the pop-up, where the backdrop covers it.
    engine::Entity* behind = engine().createEntity("Behind", &ui::UiRoot::activeRoots(engine()).front()->transform());
    auto* sprite = behind->addComponent<ui::Sprite>();
    // The corner position puts the button beside the pop-up's window, where the backdrop alone can
    // stop the tap.
    sprite->place(ui::Anchor::BottomLeft, {60, 60}, {100, 100});
    int behindClicks = 0;
    behind->addComponent<ui::Button>()->onClicked.add([&] { ++behindClicks; });
    frames(1);
    // This tap is the control: without it, the unchanged count further down would also pass for a
    // button that did not work at all.
    tapAt(sprite->screenCenter());
    EXPECT_EQ(behindClicks, 1) << "the button works while no pop-up is up";

    manager->RequestOkIngameNotification("m", "OK");
    const std::int64_t requested = engine().frameCount();
    frames(1);  // the frame the request was made in has not been drawn yet; this one is
    ASSERT_NE(ok(), nullptr);
    // Existing is not enough here: the button's widget must be shown after the single frame run
    // since the request.
    EXPECT_TRUE(ok()->btOK->getComponent<ui::Widget>()->isShown());
    EXPECT_EQ(engine().frameCount() - requested, 1) << "visible in the first frame drawn after the request";
    tapAt(sprite->screenCenter());
    EXPECT_EQ(behindClicks, 1) << "the backdrop swallows the tap";
    EXPECT_NE(ok(), nullptr) << "and a tap beside the window does not close the pop-up";
}

TEST_F(IngameNotificationsTest, NoneTextsKeepTheTemplatesButtonsAndAnEmptyTitleEmptiesTheLabel) {
    addManagers();
    // An absent button text and an empty string mean different things: std::nullopt leaves the
    // template's label as it is, while "" is written over it. Title and message have no such
    // choice in this call, so "" empties both labels.
    manager->RequestYesNoIngameNotification("", "", std::nullopt, std::nullopt, nullptr, nullptr);
    frames(1);
    ASSERT_NE(yesNo(), nullptr);
    EXPECT_EQ(text(yesNo()->lbTitle), "");
    // ASSERT rather than EXPECT, because the next check dereferences the accent and a null
    // reference would crash the test instead of failing it.
    ASSERT_NE(yesNo()->titleAccent.get(), nullptr) << "the shipped template's rule under the title";
    EXPECT_FALSE(yesNo()->titleAccent->activeSelf()) << "no rule under an empty title";
    EXPECT_EQ(text(yesNo()->lbMessage), "");
    EXPECT_EQ(text(yesNo()->lbYes), "Yes") << "the template's localised text";
    EXPECT_EQ(text(yesNo()->lbNo), "No");

    // None callbacks: each button only closes the pop-up.
    tap(yesNo()->btNo);
    EXPECT_EQ(queue->pendingCount(), 0u);
    // The No text is now an optional that holds an empty string and the Yes text has no value, so
    // one pop-up shows both outcomes: an emptied label beside an untouched one.
    manager->RequestFullScreenYesNoIngameNotification("t", "m", std::string(""), std::nullopt, nullptr, nullptr);
    frames(1);
    EXPECT_EQ(text(yesNo()->lbNo), "") << "an empty text is a text";
    ASSERT_NE(yesNo()->titleAccent.get(), nullptr);
    EXPECT_TRUE(yesNo()->titleAccent->activeSelf()) << "a title keeps its rule";
    EXPECT_EQ(text(yesNo()->lbYes), "Yes");
    tap(yesNo()->btYes);
    EXPECT_EQ(queue->pendingCount(), 0u);
    EXPECT_EQ(log().count("", engine::LogLevel::Error), 0u);
}

TEST_F(IngameNotificationsTest, ARequestMadeInACallbackIsShownByTheClose) {
    addManagers();
    // The callback runs while "after" is already waiting, so its own request joins behind it. The
    // order on screen is therefore "Quit?", "after", then the OK pop-up.
    manager->RequestYesNoIngameNotification("Quit?", "m", std::nullopt, std::nullopt, nullptr, [this] {
        manager->RequestOkIngameNotification("queued from the callback", "OK");
        ran.push_back("asked again");
    });
    requestNoted("after");
    frames(1);
    tap(yesNo()->btYes);
    EXPECT_EQ(ran, std::vector<std::string>{"asked again"});
    ASSERT_NE(yesNo(), nullptr) << "the request made earlier comes first";
    EXPECT_EQ(text(yesNo()->lbTitle), "after");
    frames(1);
    tap(yesNo()->btYes);
    ASSERT_NE(ok(), nullptr);
    EXPECT_EQ(text(ok()->lbMessage), "queued from the callback");
    EXPECT_EQ(popupsAlive(), 1u);
}

TEST_F(IngameNotificationsTest, ACallbackThatThrowsIsLoggedAndThePopupStillCloses) {
    addManagers();
    // The No callback comes before the Yes callback in the argument list, so the throwing one
    // belongs to the No button tapped below. The exception's what() text ends the expected log
    // line.
    manager->RequestYesNoIngameNotification("t", "m", std::nullopt, std::nullopt, [] { throw std::runtime_error("no network"); },
                                            nullptr);
    requestNoted("next");
    frames(1);
    tap(yesNo()->btNo);
    EXPECT_EQ(log().count("The No callback of the pop-up \"NotificationYesNo\" failed: no network", engine::LogLevel::Error), 1u);
    ASSERT_NE(yesNo(), nullptr);
    EXPECT_EQ(text(yesNo()->lbTitle), "next") << "the queue goes on";
    // One pending request is "next" itself, which shows that the failed one left the queue despite
    // the exception.
    EXPECT_EQ(queue->pendingCount(), 1u);
}

TEST_F(IngameNotificationsTest, ACallbackThatClosesThePopupItselfDoesNotCloseTheNextOne) {
    addManagers();
    // The callback closes the pop-up before the button's own handling has finished. If that
    // handling then closed whatever is current, "next" would vanish unseen and the count below
    // would be 0 instead of 1.
    manager->RequestYesNoIngameNotification("t", "m", std::nullopt, std::nullopt, nullptr, [this] { queue->CloseCurrent(); });
    requestNoted("next");
    frames(1);
    tap(yesNo()->btYes);
    ASSERT_NE(yesNo(), nullptr);
    EXPECT_EQ(text(yesNo()->lbTitle), "next");
    EXPECT_EQ(queue->pendingCount(), 1u);
}

TEST_F(IngameNotificationsTest, WithoutAUiRootTheQueueWaitsForTheNextRequestOrSceneLoad) {
    // With no root there is nothing to hang a pop-up under, so both requests have to stay queued
    // while the frames pass.
    addManagers(/*withRoot=*/false);
    requestNoted("first");
    requestNoted("second");
    frames(2);
    EXPECT_EQ(popupsAlive(), 0u);
    EXPECT_EQ(queue->pendingCount(), 2u) << "nothing is lost";
    EXPECT_EQ(queue->uiRoot(), nullptr);

    // The next scene brings a root; one frame after it has loaded the head is shown.
    engine().scenes().loadScene("Menu");
    frames(1);
    // Adding a root does not show anything by itself, as the check right after it proves; the
    // frame that follows does.
    addRoot();
    EXPECT_EQ(popupsAlive(), 0u);
    frames(1);
    ASSERT_NE(yesNo(), nullptr);
    EXPECT_EQ(text(yesNo()->lbTitle), "first");
}

TEST_F(IngameNotificationsTest, APopupLostWithItsSceneIsMadeAgainUnderTheNextScenesRootOneFrameLater) {
    addManagers();
    requestNoted("survivor");
    requestNoted("behind it");
    frames(1);
    // This raw pointer serves the null check before the load and must not be used after it, since
    // the entity goes with its scene. The queue's own reference turns null at that point, which is
    // how the loss is detected below.
    engine::Entity* first = queue->currentNotificationInstance.get();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(queue->uiRoot()->entity().name(), "Canvas");

    engine().scenes().loadScene("Park_A");  // a scene without a screen of its own
    frames(1);  // the load: the old root and the pop-up go with the old scene
    EXPECT_EQ(queue->currentNotificationInstance.get(), nullptr);
    EXPECT_EQ(popupsAlive(), 0u);
    // Losing the pop-up does not use up its request: "survivor" is still counted together with
    // "behind it".
    EXPECT_EQ(queue->pendingCount(), 2u);
    ui::UiRoot* newRoot = addRoot("MenuCanvas");
    frames(1);
    ASSERT_NE(yesNo(), nullptr) << "shown again one frame after the load";
    // The parent is compared by address, so a pop-up made under some other root would fail even if
    // its texts were right.
    EXPECT_EQ(yesNo()->entity().transform().parent(), &newRoot->transform());
    EXPECT_EQ(queue->uiRoot()->entity().name(), "MenuCanvas");
    EXPECT_EQ(text(yesNo()->lbTitle), "survivor");
    EXPECT_EQ(text(yesNo()->lbNo), "No!");
    frames(1);
    tap(yesNo()->btYes);
    // Texts and callbacks come from the request, not from the lost pop-up, so the remade one still
    // notes its button.
    EXPECT_EQ(ran, std::vector<std::string>{"survivor:yes"});
    EXPECT_EQ(text(yesNo()->lbTitle), "behind it");
}

// Requests that cannot become a pop-up are dropped, with an error, and the next one is shown;
// nothing half-made stays on screen.
TEST_F(IngameNotificationsTest, RequestsWhoseTemplateIsNoPopupOfTheirKindAreDropped) {
    struct Case {
        const char* name;
        std::string templ;
        const char* error;
    };
    // The first two templates can be made but lack the OK component on their root, so a finished
    // screen has to be removed again. The last two yield nothing to remove. The error text tells
    // these two ways of failing apart.
    const Case cases[] = {
        {"a screen that is no pop-up", "templates/WaitScreen.json", "has no OKIngameNotificationObject on its root"},
        {"the other kind of pop-up", "templates/NotificationYesNo.json", "has no OKIngameNotificationObject on its root"},
        {"a missing file", "templates/NoSuchPopup.json", "could not be made"},
        {"no template at all", "", "could not be made"},
    };
    addManagers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the OK template is replaced. The yes/no template stays intact, so the "good"
        // request can prove that the queue moves on.
        queue->notificationOKPrefab = {c.templ};
        // Cases share error texts and the log is not cleared between them, so the count is
        // compared with its earlier value; the second case, for example, goes from 1 to 2.
        const std::size_t errorsBefore = log().count(c.error, engine::LogLevel::Error);
        manager->RequestOkIngameNotification("broken", "OK");
        requestNoted("good");
        // Checked before any frame is run: the broken request fails within the request call, not
        // at a later update.
        EXPECT_EQ(log().count(c.error, engine::LogLevel::Error), errorsBefore + 1);
        frames(1);
        ASSERT_NE(yesNo(), nullptr);
        EXPECT_EQ(text(yesNo()->lbTitle), "good");
        EXPECT_EQ(queue->pendingCount(), 1u);
        EXPECT_EQ(popupsAlive(), 1u);
        EXPECT_EQ(engine().find("WaitScreen"), nullptr) << "the screen made from the wrong template is gone again";
        tap(yesNo()->btYes);
        // The queue must be empty again before the next round, or the next broken request would
        // wait behind an open pop-up and its error would not be logged in time.
        EXPECT_EQ(queue->pendingCount(), 0u);
    }
}

TEST_F(IngameNotificationsTest, APopupWithoutItsButtonsOrADestroyedInstanceIsNotInitialised) {
    addManagers();
    // Initialize is called directly, without a queue, so that its result can be checked for each
    // unusable instance.
    YesNoIngameNotificationRequest request({"templates/NotificationYesNo.json"}, "t", "m", std::nullopt, std::nullopt, nullptr,
                                           nullptr);
    engine::Entity* gone = engine().createEntity("Gone");
    engine().destroyNow(gone);
    EXPECT_FALSE(request.Initialize(gone));
    EXPECT_FALSE(request.Initialize(nullptr));

    engine::Entity* bare = engine().createEntity("Bare");
    // The component is present, so the lookup succeeds and the missing button references are what
    // makes this call fail. The count of 1 also shows that the two calls above did not log this
    // error.
    bare->addComponent<YesNoIngameNotficationObject>();  // no button references
    EXPECT_FALSE(request.Initialize(bare));
    EXPECT_EQ(log().count("lacks its button references", engine::LogLevel::Error), 1u);
}

TEST_F(IngameNotificationsTest, TheManagerWithoutAQueueWarnsAndIgnoresRequests) {
    // The object is built by hand because addManagers() would supply the queue. The first warning
    // comes from start-up, within the frame run here, and needs no request.
    managers = engine().createEntity("Managers");
    manager = managers->addComponent<Manager_Notifications>();
    frames(1);
    EXPECT_EQ(log().count("LocalNotifications not found", engine::LogLevel::Warning), 1u);
    manager->RequestOkIngameNotification("m", "OK");
    EXPECT_EQ(log().count("IngameNotifications not found", engine::LogLevel::Warning), 1u);
}

// The shipped start-up scene: the managers object carries the notification components with every
// reference set, and each template's root carries its pop-up component with all its references,
// each pointing inside that pop-up.
TEST_F(IngameNotificationsTest, TheShippedStartSceneWiresTheQueueAndItsTemplates) {
    engine().scenes().loadScene(0);
    frames(1);
    Manager_Notifications* shipped = Manager_Notifications::instance();
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->entity().name(), "Managers");
    EXPECT_TRUE(shipped->entity().isKeptAcrossLoads());
    IngameNotifications* ingame = shipped->ingameNotifications();
    LocalNotifications* local = shipped->localNotifications();
    ASSERT_NE(ingame, nullptr);
    ASSERT_NE(local, nullptr);
    ASSERT_TRUE(local->configuration);
    EXPECT_EQ(&local->configuration->entity(), &shipped->entity());

    // Climbs from the referenced part through its parents until it meets the given root. An unset
    // reference gives false, and a part on the root itself gives true. The parameter is generic
    // because labels and buttons have different types.
    auto inside = [](const auto& ref, engine::Entity& root) {
        if (!ref) return false;
        for (engine::Transform* t = &ref->transform(); t; t = t->parent()) {
            if (&t->entity() == &root) return true;
        }
        return false;
    };
    ui::UiRoot* root = addRoot();
    struct Case {
        const char* name;
        engine::TemplateRef templ;
        // Picks the component expected on the template's root: true for the OK kind, false for
        // both yes/no kinds.
        bool ok;
    };
    const Case cases[] = {{"OK", ingame->notificationOKPrefab, true},
                          {"yes/no", ingame->notificationYesNoPrefab, false},
                          {"full-screen yes/no", ingame->notificationFullScreenYesNoPrefab, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.templ.empty());
        auto made = root->addChild(c.templ);
        ASSERT_TRUE(made) << made.error();
        engine::Entity& popup = **made;
        if (c.ok) {
            auto* object = popup.getComponent<OKIngameNotificationObject>();
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(inside(object->lbMessage, popup));
            EXPECT_TRUE(inside(object->btOK, popup));
            EXPECT_TRUE(inside(object->lbOK, popup));
            EXPECT_TRUE(inside(object->lbOK, object->btOK->entity())) << "the OK text is on the OK button";
        } else {
            auto* object = popup.getComponent<YesNoIngameNotficationObject>();
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(inside(object->lbTitle, popup));
            EXPECT_TRUE(inside(object->lbMessage, popup));
            EXPECT_TRUE(object->lbMessage->wrap) << "the message wraps";
            EXPECT_TRUE(inside(object->lbYes, object->btYes->entity()));
            EXPECT_TRUE(inside(object->lbNo, object->btNo->entity()));
            // Needed besides the checks above, which would all pass if both references pointed at
            // one button holding both labels.
            EXPECT_NE(object->btYes.get(), object->btNo.get());
            EXPECT_FALSE(object->btYes->pressedSprite.empty()) << "a pressed look";
            EXPECT_FALSE(object->btNo->pressedSprite.empty());
        }
        // The backdrop covers the screen and takes the taps.
        engine::Entity* backdrop = popup.transform().find("Backdrop") ? &popup.transform().find("Backdrop")->entity() : nullptr;
        ASSERT_NE(backdrop, nullptr);
        EXPECT_TRUE(backdrop->getComponent<ui::Sprite>()->raycastTarget);
        // Removed at once rather than at the end of a frame, so the next template is examined with
        // no earlier pop-up under the root.
        engine().destroyNow(&popup);
    }
    // (Without stores the settings manager logs its own error; none concerns the pop-ups.)
    EXPECT_EQ(log().count("pop-up", engine::LogLevel::Error) + log().count("emplate", engine::LogLevel::Error), 0u);
}

}  // namespace
