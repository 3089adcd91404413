// Pointer events: press, release, click, drag, drag-over and drag-out, hover, the tracked
// pointers, the order handlers hear an event in, and finding widgets for scripts.

#include "UiFixture.h"

namespace {

using Lines = std::vector<std::string>;

class Events : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Recorder::lines().clear();
        left = button("Left", {200, 200});
        right = button("Right", {400, 200});
        left->entity().addComponent<Recorder>();
        right->entity().addComponent<Recorder>();
        frame();
    }
    Lines take() {
        Lines out = Recorder::lines();
        Recorder::lines().clear();
        return out;
    }
    ui::Button* left = nullptr;
    ui::Button* right = nullptr;
};

TEST_F(Events, PressReleaseAndClick) {
    int clicks = 0;
    left->onClicked.add([&] { ++clicks; });
    press({200, 200});
    EXPECT_EQ(take(), (Lines{"Left:press"}));
    EXPECT_EQ(left->state(), ui::SelectionState::Pressed);
    release({200, 200});
    EXPECT_EQ(take(), (Lines{"Left:release", "Left:click"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(left->state(), ui::SelectionState::Normal);

    // Released over something else: no click.
    press({200, 200});
    move({400, 200});
    release({400, 200});
    EXPECT_EQ(take(), (Lines{"Left:press", "Left:dragOut", "Right:dragOver", "Left:release"}));
    EXPECT_EQ(clicks, 1);

    // Down and up within one frame is a click too.
    engine().input().queuePointerDown(2, {400, 200});
    engine().input().queuePointerUp(2, {400, 200});
    frame();
    EXPECT_EQ(take(), (Lines{"Right:press", "Right:release", "Right:click"}));
    EXPECT_TRUE(events().pointers().empty());
}

TEST_F(Events, DragStartsPastTheThresholdAndCarriesDeltas) {
    left->getComponent<Recorder>()->setEnabled(false);
    auto* rec = left->entity().addComponent<DragRecorder>();
    press({200, 200});
    move({203, 200});  // within the threshold: no drag yet
    EXPECT_EQ(take(), (Lines{"Left:press"}));
    move({213, 205});
    move({223, 210});
    EXPECT_EQ(take(), (Lines{"Left:dragStart", "Left:drag", "Left:drag"}));
    EXPECT_FLOAT_EQ(rec->dragged.x, 20.0f);
    EXPECT_FLOAT_EQ(rec->dragged.y, 10.0f);
    release({223, 210});
    EXPECT_EQ(take(), (Lines{"Left:release", "Left:click", "Left:dragEnd"}));
    EXPECT_FLOAT_EQ(events().lastPointerPosition().x, 223.0f);
}

TEST_F(Events, DragOverAndOutAcrossTwoButtons) {
    press({200, 200});
    EXPECT_EQ(left->state(), ui::SelectionState::Pressed);
    move({400, 200});
    EXPECT_EQ(take(), (Lines{"Left:press", "Left:dragOut", "Right:dragOver"}));
    // The button that was left looks normal; the one under the finger is not pressed by it.
    EXPECT_EQ(left->state(), ui::SelectionState::Normal);
    EXPECT_EQ(right->state(), ui::SelectionState::Normal);
    move({600, 200});
    EXPECT_EQ(take(), (Lines{"Right:dragOut"}));
    move({200, 200});
    EXPECT_EQ(take(), (Lines{"Left:dragOver"}));
    EXPECT_EQ(left->state(), ui::SelectionState::Pressed) << "coming back shows pressed again";
    release({200, 200});
    EXPECT_EQ(take(), (Lines{"Left:release", "Left:click"}));
}

/// Takes the press over from the button a finger slides off, the way a HUD slide button does.
class SlideOver : public engine::Component, public ui::DragOverHandler {
public:
    void onDragOver() override {
        ui::PointerState* p = ui::EventSystem::current(engine())->currentPointer();
        engine::Entity* under = p->under.get();
        if (!under || under == p->pressed.get()) return;
        if (auto* b = p->pressed ? p->pressed->getComponent<ui::Button>() : nullptr) b->setState(ui::SelectionState::Normal);
        ui::EventSystem::sendPress(p->pressed.get(), false);
        p->pressed = under;
        if (auto* b = under->getComponent<ui::Button>()) b->setState(ui::SelectionState::Pressed);
        ui::EventSystem::sendPress(under, true);
    }
    void onDragOut() override {}
};

TEST_F(Events, AHandlerCanHandThePressOver) {
    right->entity().addComponent<SlideOver>();
    press({200, 200});
    move({400, 200});
    EXPECT_EQ(take(), (Lines{"Left:press", "Left:dragOut", "Right:dragOver", "Left:release", "Right:press"}));
    ASSERT_EQ(events().pointers().size(), 1u);
    EXPECT_EQ(events().pointers()[0].pressed, &right->entity());
    EXPECT_TRUE(right->isPressed());
    release({400, 200});
    EXPECT_EQ(take(), (Lines{"Right:release", "Right:click"}));
}

TEST_F(Events, HoverIsForTheMouseOnly) {
    events().setMousePosition(glm::vec2(200, 200));
    frame();
    EXPECT_EQ(take(), (Lines{"Left:enter"}));
    EXPECT_EQ(left->state(), ui::SelectionState::Hover);
    events().setMousePosition(glm::vec2(400, 200));
    frame();
    EXPECT_EQ(take(), (Lines{"Left:exit", "Right:enter"}));
    events().setMousePosition(std::nullopt);
    frame();
    EXPECT_EQ(take(), (Lines{"Right:exit"}));

    // A touch gives no hover; the mouse (pointer 0) held down does.
    press({200, 200}, 3);
    EXPECT_EQ(take(), (Lines{"Left:press"}));
    release({200, 200}, 3);
    take();
    press({400, 200}, 0);
    EXPECT_EQ(take(), (Lines{"Right:press", "Right:enter"}));
    release({400, 200}, 0);
}

TEST_F(Events, TrackedPointersHoldTheirPressedAndDraggedObjects) {
    auto* view = add<ui::Panel>("List", ui::Anchor::BottomLeft, {600, 100}, {200, 200});
    auto* scroll = view->entity().addComponent<ui::ScrollView>();
    auto* content = add<ui::Widget>("Content", ui::Anchor::TopLeft, {0, 0}, {200, 400}, &view->entity());
    scroll->content = content;
    auto* item = button("Item", {100, -50}, {100, 50}, &content->entity());
    item->getComponent<ui::Widget>()->anchorMin = item->getComponent<ui::Widget>()->anchorMax = {0, 1};
    frame();

    press({200, 200}, 1);
    press({700, 250}, 2);
    ASSERT_EQ(events().pointers().size(), 2u);
    const ui::PointerState* p1 = events().pointer(1);
    const ui::PointerState* p2 = events().pointer(2);
    EXPECT_EQ(p1->pressed, &left->entity());
    EXPECT_EQ(p1->dragged, nullptr) << "nothing above the button takes drags";
    EXPECT_EQ(p2->pressed, &item->entity());
    EXPECT_EQ(p2->dragged, &view->entity()) << "the drag bubbles to the scroll view";

    // Dragging hands the second pointer to the scroll view and cancels the item's press.
    move({700, 280}, 2);
    EXPECT_EQ(events().pointer(2)->pressed, nullptr);
    EXPECT_TRUE(events().pointer(2)->dragging);
    EXPECT_FALSE(item->isPressed());
    int itemClicks = 0;
    item->onClicked.add([&] { ++itemClicks; });
    release({700, 280}, 2);
    EXPECT_EQ(itemClicks, 0);
    ASSERT_EQ(events().pointers().size(), 1u);

    // Forcing the looks back to normal, as after an advert took the screen.
    for (const ui::PointerState& p : events().pointers()) {
        for (engine::Entity* e : {p.pressed.get(), p.dragged.get()}) {
            if (auto* b = e ? e->getComponent<ui::Button>() : nullptr) b->resetToNormal();
        }
    }
    EXPECT_EQ(left->state(), ui::SelectionState::Normal);
    release({200, 200}, 1);
    EXPECT_EQ(left->state(), ui::SelectionState::Normal);
}

/// Notes its toggle's value when a click reaches it.
class ToggleWatcher : public engine::Component, public ui::ClickHandler {
public:
    void onClick() override { seen.push_back(getComponent<ui::Toggle>()->value()); }
    std::vector<bool> seen;
};

TEST_F(Events, ControlsHearAnEventBeforeCallbacksAndOtherComponents) {
    auto* sprite = add<ui::Sprite>("Abs", ui::Anchor::BottomLeft, {600, 600}, {80, 80});
    auto* watcher = sprite->entity().addComponent<ToggleWatcher>();  // added before the toggle
    auto* toggle = sprite->entity().addComponent<ui::Toggle>();
    std::vector<bool> fromCallback;
    sprite->events().click.add([&] { fromCallback.push_back(toggle->value()); });
    frame();
    press({640, 640});
    release({640, 640});
    EXPECT_EQ(watcher->seen, (std::vector<bool>{true}));
    EXPECT_EQ(fromCallback, (std::vector<bool>{true}));
}

TEST_F(Events, WidgetsForScriptsByPathOrText) {
    auto* caption = add<ui::Label>("Caption", ui::Anchor::Center, {0, 0}, {100, 40}, &left->entity());
    caption->setText("Drive");
    frame();
    EXPECT_EQ(ui::findWidgetByPath(engine(), "Canvas/Right"), right->getComponent<ui::Widget>());
    EXPECT_EQ(ui::findWidget(engine(), "Drive"), left->getComponent<ui::Widget>()) << "the text names its button";
    EXPECT_EQ(ui::findWidget(engine(), "drive"), left->getComponent<ui::Widget>());
    EXPECT_EQ(ui::findWidget(engine(), "Nothing"), nullptr);
    left->entity().setActive(false);
    frame();
    EXPECT_EQ(ui::findWidget(engine(), "Drive"), nullptr) << "hidden widgets are not found";
}

}  // namespace

// A screen in front whose button hides the whole screen (a consent screen's Agree): its root's
// event system, the one driving the pass, goes with it in the middle of the click. The tap is
// that button's alone; the button of the screen behind, at the same place, is not clicked too.
TEST_F(Events, AClickThatHidesTheDrivingRootDoesNotReachTheScreenBehind) {
    root().sortOrder = 10;  // the fixture's root: in front, and its system drives
    int agreed = 0;
    left->onClicked.add([this, &agreed] {
        ++agreed;
        rootEntity_->setActive(false);
    });
    engine::Entity* behind = engine().createEntity("Behind");
    behind->addComponent<ui::UiRoot>();
    engine::Entity* under = engine().createEntity("Under", &behind->transform());
    auto* sprite = under->addComponent<ui::Sprite>();
    sprite->place(ui::Anchor::BottomLeft, {200, 200}, {100, 100});
    sprite->pivot = {0.5f, 0.5f};
    under->addComponent<ui::Button>();
    under->addComponent<Recorder>();
    frame();
    ASSERT_EQ(&ui::EventSystem::current(engine())->entity(), rootEntity_);

    engine().input().queuePointerDown(7, {200, 200});
    engine().input().queuePointerUp(7, {200, 200});
    frame();
    EXPECT_EQ(agreed, 1);
    // (The click hid the button before its other components heard it.)
    EXPECT_EQ(take(), (Lines{"Left:press", "Left:release"}));
    frame();
    EXPECT_EQ(take(), Lines{});
    // The next tap is the screen behind's.
    engine().input().queuePointerDown(8, {200, 200});
    engine().input().queuePointerUp(8, {200, 200});
    frame();
    EXPECT_EQ(take(), (Lines{"Under:press", "Under:release", "Under:click"}));
}

TEST_F(Events, TwoEnginesAliveAtOnceHaveTheirOwnRootsAndEventSystems) {
    // A second engine beside the fixture's, made later (so it is the process's current engine),
    // with a root and a button where the fixture's left button is.
    engine::Engine other;
    other.application().setScreenSize(1280, 720);
    other.provide<ui::UiResources>(std::make_shared<ui::UiResources>(DRIVESIM_CONTENT_DIR));
    engine::Entity* otherCanvas = other.createEntity("OtherCanvas");
    auto* otherRoot = otherCanvas->addComponent<ui::UiRoot>();
    engine::Entity* otherButton = other.createEntity("OtherLeft", &otherCanvas->transform());
    auto* sprite = otherButton->addComponent<ui::Sprite>();
    sprite->place(ui::Anchor::BottomLeft, {200, 200}, {100, 100});
    sprite->pivot = {0.5f, 0.5f};
    otherButton->addComponent<ui::Button>();
    otherButton->addComponent<Recorder>();
    other.frame(1.0 / 60.0);

    const auto mine = ui::UiRoot::activeRoots(engine());
    const auto theirs = ui::UiRoot::activeRoots(other);
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(mine.front(), &root());
    EXPECT_EQ(theirs.front(), otherRoot);
    EXPECT_EQ(ui::UiCamera::main(other), &otherRoot->camera());
    ui::EventSystem* myEvents = ui::EventSystem::current(engine());
    ui::EventSystem* theirEvents = ui::EventSystem::current(other);
    ASSERT_NE(myEvents, nullptr);
    ASSERT_NE(theirEvents, nullptr);
    EXPECT_EQ(&myEvents->entity(), rootEntity_);
    EXPECT_EQ(&theirEvents->entity(), otherCanvas);
    EXPECT_EQ(myEvents->raycast({200, 200}), &left->entity());
    EXPECT_EQ(theirEvents->raycast({200, 200}), otherButton);

    // A press goes to the engine it was fed to, and nowhere else.
    press({200, 200});
    other.frame(1.0 / 60.0);
    EXPECT_EQ(take(), (Lines{"Left:press"}));
    other.input().queuePointerDown(1, {200, 200});
    other.frame(1.0 / 60.0);
    frame();
    EXPECT_EQ(take(), (Lines{"OtherLeft:press"}));
    release({200, 200});
    EXPECT_EQ(take(), (Lines{"Left:release", "Left:click"}));

    // A control of the first engine follows its own engine's pointer, though the other engine
    // is the current one.
    auto* track = add<ui::Sprite>("Volume", ui::Anchor::BottomLeft, {100, 400}, {400, 40});
    auto* slider = track->entity().addComponent<ui::Slider>();
    slider->fadeDuration = 0.0f;
    frame();
    press({400, 420}, 2);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-5f);
    release({400, 420}, 2);

    // Disabling one engine's root leaves the other's list alone.
    otherCanvas->setActive(false);
    EXPECT_TRUE(ui::UiRoot::activeRoots(other).empty());
    EXPECT_EQ(ui::EventSystem::current(other), nullptr);
    EXPECT_EQ(ui::UiRoot::activeRoots(engine()).size(), 1u);
    EXPECT_EQ(ui::EventSystem::current(engine()), myEvents);
}
