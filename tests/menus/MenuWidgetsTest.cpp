// The menu widgets on a real engine with a UI root: the carousel's timing and wrapping, pressing
// and dragging, auto-scrolling on real time and turning at the ends, mode switches, elements
// added and removed, the toggled objects, the radio group's colour fades, the hover colours, the
// texts and sprites put back after a language switch, and the fields scene files set.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/AutoScroll.h"
#include "menus/ButtonComponents.h"
#include "menus/ChangeTextColor.h"
#include "menus/MenuComponents.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "menus/SetLabelText.h"
#include "menus/SetSprite.h"
#include "menus/Slideshow.h"
#include "platform/ui/UiFixture.h"

namespace {

engine::Color rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

::testing::AssertionResult near(const engine::Color& a, const engine::Color& b) {
    // Compares by the largest difference among the four channels, so one channel that is off is
    // enough to fail. Below 0.0001 counts as equal, which leaves room for float rounding at the
    // end of a fade: 0.20005 passes for 0.2, 0.201 does not.
    const float d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    if (d < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") is not (" << b.r
                                         << ", " << b.g << ", " << b.b << ", " << b.a << ")";
}

}  // namespace

// Adds the menu components to the UI fixture's engine and builds a slideshow on request.
// slideshow() leaves the component disabled, so a test can change its fields or the time scale
// first and then start it with setEnabled(true).
class MenuWidgets : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        registerMenuComponents(engine().registry());
    }

    /// A horizontal scroll view 300 × 100 whose content is a grid of `count` cells 100 × 100 with a
    /// centre-on-child, and a slideshow on the view (added disabled, so a test sets it up first).
    Slideshow* slideshow(int count, Slideshow::AnimationMode mode = Slideshow::AnimationMode::Carousel) {
        // The view is three cells wide. With three elements there is nothing to scroll; six make
        // the content 600 wide and leave 300 of travel.
        view = add<ui::Panel>("View", ui::Anchor::BottomLeft, {100, 100}, {300, 100});
        view->clip = true;
        scroll = view->entity().addComponent<ui::ScrollView>();
        scroll->movement = ui::ScrollMovement::Horizontal;
        content = add<ui::Widget>("Content", ui::Anchor::TopLeft, {0, 0}, {0, 100}, &view->entity());
        // The pivot is the top left corner, so position.x is the offset of the content's left edge
        // from the view's: 0 at the start, negative once scrolled towards the far end.
        content->pivot = {0.0f, 1.0f};
        scroll->content = content;
        grid = content->entity().addComponent<ui::Grid>();
        grid->cellSize = {100, 100};
        centerer = content->entity().addComponent<ui::CenterOnChild>();
        for (int i = 0; i < count; ++i) add<ui::Widget>("Item " + std::to_string(i), ui::Anchor::TopLeft, {0, 0}, {100, 100}, &content->entity());
        // Each centring is noted by element name, and the tests read the slides from this list in
        // order.
        centerer->onCentered.add([this](engine::Entity* e) { centred.push_back(e->name()); });
        show = view->entity().addComponent<Slideshow>();
        // Disabled before any frame runs, so the carousel's clock cannot start while the test is
        // still preparing.
        show->setEnabled(false);
        show->SetAnimationMode(mode);
        // One frame lets the grid place its cells before a test uses their positions.
        frame();
        return show;
    }

    // These pointers are null until slideshow() fills them. The entities own the components, so
    // the fixture deletes none of them.
    ui::Panel* view = nullptr;
    ui::ScrollView* scroll = nullptr;
    ui::Widget* content = nullptr;
    ui::Grid* grid = nullptr;
    ui::CenterOnChild* centerer = nullptr;
    Slideshow* show = nullptr;
    // Only grows during a test, so its size tells how many slides there have been since the
    // beginning.
    std::vector<std::string> centred;
};

// ----- carousel -----

TEST_F(MenuWidgets, TheCarouselSlidesAtTwoThreeFourFiveSecondsAndWrapsToTheFirst) {
    slideshow(3);
    show->setEnabled(true);
    EXPECT_TRUE(show->isCarouselPlaying());
    EXPECT_EQ(show->gridElements.size(), 3u);
    // At 1/8 s a frame: each slide lands in the frame that reaches its time.
    std::vector<std::pair<int, std::string>> slides;  // eighths of a second, element
    // 44 frames of 1/8 s are 5.5 s, enough for four slides. An eighth is exact in binary, so the
    // summed time hits 2, 3, 4 and 5 s without rounding.
    for (int eighth = 1; eighth <= 44; ++eighth) {
        // The size before the frame shows whether this very frame made a slide, which ties each
        // slide to its time.
        const std::size_t before = centred.size();
        frame(0.125);
        if (centred.size() > before) slides.emplace_back(eighth, centred.back());
    }
    using Slides = std::vector<std::pair<int, std::string>>;
    // Frame 16 is 16/8 = 2 s, and the rest follow at 3, 4 and 5 s: the first wait is two
    // intervals, each later one a single interval. The slide at 4 s wraps from Item 2 to Item 0.
    EXPECT_EQ(slides, (Slides{{16, "Item 1"}, {24, "Item 2"}, {32, "Item 0"}, {40, "Item 1"}}));
    EXPECT_EQ(show->shownElementIndex, 1);
}

TEST_F(MenuWidgets, TheCarouselRunsOnGameTimeAndHoldsWhileTheGameIsStopped) {
    slideshow(3);
    engine().time().timeScale = 0.5;
    show->setEnabled(true);
    // 31 frames are 3.875 real seconds, or 1.9375 s of game time at half speed, just short of the
    // 2 s the first slide needs. One more frame reaches it exactly.
    frames(31, 0.125);
    EXPECT_TRUE(centred.empty()) << "two intervals of game time are four real seconds at half speed";
    frames(1, 0.125);
    EXPECT_EQ(centred, (std::vector<std::string>{"Item 1"}));
    engine().time().timeScale = 0.0;
    // Ten real seconds pass, but at a time scale of zero the game's clock stands still.
    frames(100, 0.1);
    EXPECT_EQ(centred.size(), 1u);
}

TEST_F(MenuWidgets, PressingStopsTheCarouselAndTheSequenceGoesOnFromTheElementDraggedTo) {
    slideshow(4);
    show->setEnabled(true);
    // 2.5 s in all: past the slide at 2 s and before the next one at 3 s.
    frames(20, 0.125);  // slid to Item 1 at 2 s
    ASSERT_EQ(show->shownElementIndex, 1);
    show->OnElementPress();
    EXPECT_FALSE(show->isCarouselPlaying());
    // Three seconds, in which a running carousel would have slid again.
    frames(24, 0.125);
    EXPECT_EQ(centred.size(), 1u) << "no slide while pressed";
    // Centring an element while it is pressed counts as the end of the drag: it takes over the
    // shown index and clears the pressed state, even before the release arrives.
    centerer->centerOn(grid->children()[3]->entity().transform());  // the drag ends nearest Item 3
    EXPECT_EQ(show->shownElementIndex, 3);
    EXPECT_FALSE(show->isPressingElement());
    show->OnElementRelease();
    EXPECT_TRUE(show->isCarouselPlaying());
    // 16 frames are 2 s, so the carousel begins again with its long first wait and continues from
    // index 3, which wraps to 0 among four elements.
    frames(16, 0.125);
    EXPECT_EQ(centred.back(), "Item 0") << "two intervals after the release, the one after Item 3";
}

TEST_F(MenuWidgets, PressingAnElementOnScreenReachesTheSlideshow) {
    slideshow(3);
    show->setEnabled(true);
    engine::Entity& first = grid->children()[0]->entity();
    EXPECT_TRUE(first.getComponent<ui::Widget>()->raycastTarget) << "elements take the pointer";
    // The press goes to a cell, while the slideshow sits two levels up on the view, so it has to
    // be passed on to get there.
    ui::EventSystem::sendPress(&first, true);
    EXPECT_TRUE(show->isPressingElement());
    EXPECT_FALSE(show->isCarouselPlaying());
    ui::EventSystem::sendPress(&first, false);
    // A release without any drag is enough to start the carousel again.
    EXPECT_TRUE(show->isCarouselPlaying());
}

TEST_F(MenuWidgets, SwitchingModes) {
    slideshow(3);
    show->setEnabled(true);
    // 1.5 s here and 0.6 s after the call make 2.1 s, just past the first slide at 2 s. Had
    // setting the same mode restarted the clock, that slide would not come until 3.5 s and the
    // list would be empty.
    frames(15, 0.1);
    show->SetAnimationMode(Slideshow::AnimationMode::Carousel);  // the current mode: nothing restarts
    frames(6, 0.1);
    EXPECT_EQ(centred, (std::vector<std::string>{"Item 1"}));

    show->SetAnimationMode(Slideshow::AnimationMode::AutoScroll);
    EXPECT_FALSE(show->isCarouselPlaying());
    // Centring is switched off in this mode, so nothing draws the content onto a cell while it
    // scrolls.
    EXPECT_FALSE(centerer->enabled());
    EXPECT_EQ(scroll->dragEffect, ui::DragEffect::Momentum) << "a springy view glides to a hard stop instead";
    EXPECT_EQ(show->direction(), glm::vec3(1, 0, 0));
    // Five seconds that would bring carousel slides; the count must stay at one.
    frames(50, 0.1);
    EXPECT_EQ(centred.size(), 1u);

    // Going back turns centring on again and restarts the carousel without another setEnabled.
    show->SetAnimationMode(Slideshow::AnimationMode::Carousel);
    EXPECT_TRUE(centerer->enabled());
    EXPECT_TRUE(show->isCarouselPlaying());
    show->setEnabled(false);
    EXPECT_FALSE(show->isCarouselPlaying());
}

TEST_F(MenuWidgets, AutoScrollMovesOnRealTimeAndTurnsAtEachEnd) {
    slideshow(6, Slideshow::AnimationMode::AutoScroll);  // 600 wide in a 300 view: 300 of travel
    show->scrollSpeed = 100.0f;                           // UI units per real second
    engine().time().timeScale = 0.0;                       // a paused game scrolls all the same
    show->setEnabled(true);
    float lowest = 0.0f, highest = 0.0f;
    // Holds the starting sign and then one entry for each change, so its size is the number of
    // turns plus one.
    std::vector<int> signs{show->signDirection()};
    // 10 s at 100 units a second cover about 1000 units. One crossing takes 300, so the content
    // turns near 0, 3, 6 and 9 s, which satisfies the four signs asked for below.
    for (int i = 0; i < 1000; ++i) {  // 10 s at 0.01 s a frame
        frame(0.01);
        lowest = std::min(lowest, content->position.x);
        highest = std::max(highest, content->position.x);
        if (show->signDirection() != signs.back()) signs.push_back(show->signDirection());
    }
    // Right from the start: past the left end at once, back, 300 to the right end, back ...
    EXPECT_GE(signs.size(), 4u);
    EXPECT_NEAR(lowest, -300.0f, 2.0f);
    EXPECT_NEAR(highest, 0.0f, 2.0f);
    // A step is 100 × 0.01 = 1 unit; the extra 0.01 is for rounding.
    EXPECT_LE(highest, 1.01f) << "the content overshoots an end by one step at most";
}

TEST_F(MenuWidgets, AutoScrollHoldsWhileAnElementIsPressed) {
    slideshow(6, Slideshow::AnimationMode::AutoScroll);
    show->scrollSpeed = 100.0f;
    show->setEnabled(true);
    // One second moves the content about 100 of its 300 units, so it is held in mid-travel, where
    // no end could be what stops it.
    frames(100, 0.01);
    show->OnElementPress();
    const float held = content->position.x;
    // Half a second, which would move it 50 units if the press did not hold it.
    frames(50, 0.01);
    EXPECT_FLOAT_EQ(content->position.x, held);
    show->OnElementRelease();
    frames(5, 0.01);
    EXPECT_NE(content->position.x, held);
}

TEST_F(MenuWidgets, TheAutoScrollComponentStepsPerFrameWhateverTheFrameTime) {
    slideshow(6);
    // The slideshow on the same view stays disabled in this test, so only this component moves the
    // content.
    auto* auto_ = view->entity().addComponent<AutoScroll>();
    auto_->scrollSpeed = -2.0f;  // moves the content left (towards its far end) at first
    // The first frame starts the component, which sets its direction from the horizontal view and
    // changes the drag effect. The start position is read only after it.
    frame(0.5);
    EXPECT_EQ(auto_->scrollDirection, glm::vec3(1, 0, 0));
    EXPECT_EQ(scroll->dragEffect, ui::DragEffect::Momentum);
    const float start = content->position.x;
    frames(10, 0.5);
    frames(10, 0.01);
    // 20 frames of 2 units are 40, although ten lasted 0.5 s and ten 0.01 s: the speed is in units
    // per frame.
    EXPECT_NEAR(content->position.x, start - 40.0f, 1e-3f);
    // At 2 units a frame the 300 of travel take 150 frames. With the 20 already run, the turn
    // comes about 130 frames in, and the remaining 70 are too few to reach the near end and turn
    // back.
    frames(200, 0.01);  // past the far end: it turns round
    EXPECT_GT(auto_->scrollSpeed, 0.0f);
    auto_->InvertScrollDirection();
    EXPECT_LT(auto_->scrollSpeed, 0.0f);
}

TEST_F(MenuWidgets, ElementsAddedAndRemoved) {
    slideshow(3);
    show->setEnabled(true);
    engine::Entity* added = show->CreateEmptyElement();
    ASSERT_NE(added, nullptr);
    // The new name is numbered by the count after adding: three elements exist, so this is the
    // fourth.
    EXPECT_EQ(added->name(), "Element 4");
    EXPECT_NE(added->getComponent<ui::DragScroll>(), nullptr);
    EXPECT_TRUE(added->getComponent<ui::Widget>()->raycastTarget);
    EXPECT_EQ(show->GetElements().size(), 4u);
    // The new element must pass its presses on to the slideshow just like those that were there
    // when it started.
    ui::EventSystem::sendPress(added, true);
    EXPECT_TRUE(show->isPressingElement());
    ui::EventSystem::sendPress(added, false);

    // An unknown name removes nothing.
    show->RemoveElement("Nobody");
    EXPECT_EQ(show->GetElements().size(), 4u);
    show->RemoveElement("Item 1");
    EXPECT_EQ(show->GetElements().size(), 3u);
    EXPECT_EQ(show->gridElements.size(), 3u) << "the slideshow refreshed its list";
    EXPECT_TRUE(show->isCarouselPlaying());
}

// ----- toggled objects, radio group, colours -----

TEST_F(MenuWidgets, MultiToggledObjectsStepsOnWhenCreatedAndOnEachClick) {
    engine::Entity* holder = engine().createEntity("Language");
    // Kept inactive while the list is filled, because the component acts on its objects as soon as
    // it is created.
    holder->setActive(false);
    auto* toggled = holder->addComponent<MultiToggledObjects>();
    std::vector<engine::Entity*> objects;
    for (const char* name : {"English", "Spanish"}) {
        objects.push_back(engine().createEntity(name, &holder->transform()));
        toggled->objects.emplace_back(objects.back());
    }
    int changes = 0;
    toggled->onChangeValue.add([&] { ++changes; });
    holder->setActive(true);  // created with state 0
    // Creation moves one state on: from 0 to 1 of two objects, so the second is shown and the
    // first hidden.
    EXPECT_EQ(toggled->currentState(), 1);
    EXPECT_FALSE(objects[0]->activeSelf());
    EXPECT_TRUE(objects[1]->activeSelf());
    toggled->onClick();
    // From the last state a click wraps round to 0.
    EXPECT_EQ(toggled->currentState(), 0);
    EXPECT_TRUE(objects[0]->activeSelf());
    EXPECT_FALSE(objects[1]->activeSelf());
    // Only the click is counted; the step on creation ran no callback.
    EXPECT_EQ(changes, 1);
    toggled->setCurrentState(1);
    EXPECT_TRUE(objects[1]->activeSelf());
    EXPECT_EQ(changes, 1) << "setting the state from code runs no callback";

    auto* empty = engine().createEntity("Empty")->addComponent<MultiToggledObjects>();
    empty->onClick();  // no objects: nothing to cycle through
    EXPECT_EQ(empty->currentState(), 0);
}

TEST_F(MenuWidgets, TheRadioGroupFadesToItsEndColoursAndReselectingStartsNoFade) {
    auto* group = engine().createEntity("Controls", &root().entity().transform())->addComponent<SelectionButtons>();
    std::vector<SelectableButton*> buttons;
    for (const char* name : {"Arrows", "Steer", "Accel"}) {
        auto* sprite = add<ui::Sprite>(name, ui::Anchor::Center, {0, 0}, {50, 50}, &group->entity());
        auto* b = sprite->entity().addComponent<SelectableButton>();
        b->defaultColor = rgb(1, 0.5f, 0);
        b->disableColor = rgb(0.2f, 0.2f, 0.2f);
        b->transitionDuration = 0.2f;
        buttons.push_back(b);
        group->buttons.emplace_back(b);
    }
    // The test never sets the button's own group reference, so the click has to find the group
    // through the parent entity.
    buttons[1]->onClick();  // finds its group among its parents
    EXPECT_EQ(group->currentButton.get(), buttons[1]);
    // 0.5 s is well past the 0.2 s transition, so the fades have reached their end colours.
    frames(5, 0.1);
    EXPECT_TRUE(near(buttons[1]->sprite->color, rgb(1, 0.5f, 0)));
    EXPECT_TRUE(near(buttons[0]->sprite->color, rgb(0.2f, 0.2f, 0.2f)));
    EXPECT_TRUE(near(buttons[2]->sprite->color, rgb(0.2f, 0.2f, 0.2f)));

    // This button is already the current one, so no fade may start on any of the three.
    group->SelectThisButton(buttons[1]);
    for (SelectableButton* b : buttons) EXPECT_FALSE(b->entity().getComponent<ui::TweenColor>()->isPlaying());

    buttons[0]->onClick();
    // 0.1 s is half of the 0.2 s transition, so red must lie strictly between 0.2, where it began,
    // and 1.
    frames(1, 0.1);
    const engine::Color halfway = buttons[0]->sprite->color;
    EXPECT_GT(halfway.r, 0.2f);
    EXPECT_LT(halfway.r, 1.0f) << "it fades over the transition, not at once";
    // Brings the total to 0.3 s, past the end of the fade.
    frames(2, 0.1);
    EXPECT_TRUE(near(buttons[0]->sprite->color, rgb(1, 0.5f, 0)));
    EXPECT_TRUE(near(buttons[1]->sprite->color, rgb(0.2f, 0.2f, 0.2f)));
}

TEST_F(MenuWidgets, ChangeTextColorFollowsHoverAndPress) {
    auto* button = add<ui::Sprite>("Drive", ui::Anchor::Center, {0, 0}, {200, 80});
    auto* text = add<ui::Label>("Text", ui::Anchor::Center, {0, 0}, {200, 80}, &button->entity());
    text->color = rgb(0, 0, 1);
    // Created at once on an active entity with empty arrays, so at this point it has nothing to
    // colour.
    auto* colours = button->entity().addComponent<ChangeTextColor>();
    // Created on an inactive entity so the scene's values are there when it is created.
    engine::Entity* holder = engine().createEntity("Holder");
    holder->setActive(false);
    auto* c = holder->addComponent<ChangeTextColor>();
    c->textArray.emplace_back(text);
    c->imageArray.emplace_back(button);
    c->NormalColor = rgb(1, 1, 1);
    c->PointEnterColor = rgb(1, 1, 0);
    c->PointDownColor = rgb(1, 0, 0);
    holder->setActive(true);
    EXPECT_EQ(text->color, rgb(1, 1, 1)) << "everything starts in the normal colour";
    EXPECT_EQ(button->color, rgb(1, 1, 1));
    std::vector<engine::Color> seen;
    // The text's colour is noted after each event. The release goes straight to the normal colour
    // and not back to the hover colour, though the pointer is still over the button.
    c->OnPointerEnter();
    seen.push_back(text->color);
    c->OnPointerDown();
    seen.push_back(text->color);
    c->OnPointerUp();
    seen.push_back(text->color);
    button->color = rgb(0, 1, 0);  // somebody else's colour: exit in the normal state leaves it
    c->OnPointerExit();
    EXPECT_EQ(seen, (std::vector<engine::Color>{rgb(1, 1, 0), rgb(1, 0, 0), rgb(1, 1, 1)}));
    EXPECT_EQ(button->color, rgb(0, 1, 0));
    EXPECT_EQ(c->currentState(), ChangeTextColor::TextState::Normal);

    // Pointer events reach it as hover and press handlers.
    colours->textArray.emplace_back(text);
    // The text was added and this colour set after creation, and both must still take effect at
    // the next press.
    colours->PointDownColor = rgb(0, 1, 1);
    colours->onPress(true);
    EXPECT_EQ(text->color, rgb(0, 1, 1));
}

TEST_F(MenuWidgets, TextsAndSpritesComeBackAfterALanguageSwitch) {
    auto loc = std::make_shared<ui::Localization>();
    // Both tables hold the same key with different texts, so a label that followed its key would
    // visibly change on a switch.
    ASSERT_TRUE(loc->loadTable("English", R"({"Title": "Drive"})", "English.json"));
    ASSERT_TRUE(loc->loadTable("Spanish", R"({"Title": "Conducir"})", "Spanish.json"));
    engine().provide(loc);
    auto* label = add<ui::Label>("Title", ui::Anchor::Center, {0, 0}, {200, 50});
    // Inactive while the content is set, so the component finds it when the entity is activated.
    label->entity().setActive(false);
    label->entity().addComponent<SetLabelText>()->content = "drivesim";
    label->entity().setActive(true);
    EXPECT_EQ(label->text(), "drivesim");
    // With this key the label alone would read "Conducir" after the switch; the component has to
    // put its fixed content back over the translation.
    label->setKey("Title");
    ASSERT_TRUE(loc->setLanguage("Spanish"));
    EXPECT_EQ(label->text(), "drivesim");

    auto* sprite = add<ui::Sprite>("Flag", ui::Anchor::Center, {0, 0}, {50, 50});
    sprite->setAtlas("Menu");
    sprite->entity().setActive(false);
    auto* set = sprite->entity().addComponent<SetSprite>();
    // An index into the atlas's list of sprites, so creation must choose the entry at position 1.
    set->current = 1;
    sprite->entity().setActive(true);
    const auto& names = sprite->resolvedAtlas()->sprites();
    EXPECT_EQ(sprite->spriteName(), names[1].name);
    // Steps to the next sprite, from 1 to 2. The language switch that follows must show that one
    // again and not step further.
    set->OnLocalize1();
    EXPECT_EQ(set->current, 2);
    ASSERT_TRUE(loc->setLanguage("English"));
    EXPECT_EQ(sprite->spriteName(), names[2].name);
    set->current = 100000;  // past the atlas's list: the sprite stays
    ASSERT_TRUE(loc->setLanguage("Spanish"));
    EXPECT_EQ(sprite->spriteName(), names[2].name);
}

// ----- scene files -----

TEST_F(MenuWidgets, SceneFilesSetEveryWidgetsFields) {
    // A ref can name an entity or a component by its id. Ids 5 and 6 are entities, from which the
    // field takes the component of its own type; 7, 9 and 10 are components named directly.
    const engine::TemplateRef screen = withTemplate(R"({
      "name": "Screen",
      "components": [{"type": "Widget"}],
      "children": [
        {"id": 1, "name": "Slides", "components": [
          {"type": "Widget"}, {"type": "ScrollView"},
          {"type": "Slideshow", "fields": {"animationMode": "AutoScroll", "slideTime": 2.5, "scrollSpeed": 40, "shownElementIndex": 2}},
          {"type": "AutoScroll", "fields": {"scrollSpeed": -3}}]},
        {"id": 2, "name": "Languages", "components": [
          {"type": "MultiToggledObjects", "fields": {"objects": [{"ref": 3}, {"ref": 4}], "currentState": 1}}],
         "children": [{"id": 3, "name": "English"}, {"id": 4, "name": "Spanish"}]},
        {"id": 5, "name": "Controls", "components": [
          {"type": "SelectionButtons", "fields": {"buttons": [{"ref": 6}]}}],
         "children": [{"id": 6, "name": "Arrows", "components": [
           {"type": "Sprite", "id": 7},
           {"type": "SelectableButton", "fields": {"selectionButtons": {"ref": 5}, "sprite": {"ref": 7},
             "defaultColor": "#FF8000", "disableColor": [0.2, 0.2, 0.2], "transitionDuration": 0.5}}]}]},
        {"id": 8, "name": "Drive", "components": [
          {"type": "Sprite", "id": 9}, {"type": "Label", "id": 10},
          {"type": "SetLabelText", "fields": {"content": "GO"}},
          {"type": "SetSprite", "fields": {"current": 3}},
          {"type": "ButtonComponents", "fields": {"label": {"ref": 10}, "sprite": {"ref": 9}, "widget": {"ref": 9}}},
          {"type": "ChangeTextColor", "fields": {"textArray": [{"ref": 10}], "imageArray": [{"ref": 9}],
            "NormalColor": "#FFFFFF", "PointEnterColor": "#FFFF00", "PointDownColor": [1, 0, 0]}}]}
      ]})");
    // The component types must be registered before the template is instantiated, since the file
    // refers to them by name.
    registerMenuComponents(engine().registry());
    auto made = engine().instantiate(screen, &root().entity().transform());
    ASSERT_TRUE(made) << made.error();
    engine::Transform& t = (*made)->transform();
    // Children keep the order they have in the file, so index 0 is Slides, 1 Languages, 2 Controls
    // and 3 Drive.
    auto* slides = t.child(0)->entity().getComponent<Slideshow>();
    EXPECT_EQ(slides->GetAnimationMode(), Slideshow::AnimationMode::AutoScroll);
    EXPECT_FLOAT_EQ(slides->slideTime, 2.5f);
    EXPECT_FLOAT_EQ(slides->scrollSpeed, 40.0f);
    EXPECT_EQ(slides->shownElementIndex, 2);
    EXPECT_FLOAT_EQ(t.child(0)->entity().getComponent<AutoScroll>()->scrollSpeed, -3.0f);
    auto* languages = t.child(1)->entity().getComponent<MultiToggledObjects>();
    ASSERT_EQ(languages->objects.size(), 2u);
    EXPECT_EQ(languages->currentState(), 0) << "state 1 from the file, one step on when created";
    EXPECT_TRUE(languages->objects[0]->activeSelf());
    auto* group = t.child(2)->entity().getComponent<SelectionButtons>();
    ASSERT_EQ(group->buttons.size(), 1u);
    SelectableButton* arrows = group->buttons[0].get();
    EXPECT_EQ(arrows->selectionButtons.get(), group);
    EXPECT_NE(arrows->sprite.get(), nullptr);
    // Hex 80 is 128, so green is 128/255. Six digits carry no alpha, and it comes out as 1.
    EXPECT_EQ(arrows->defaultColor, (engine::Color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    // A list of three numbers is taken as red, green and blue, again with alpha 1.
    EXPECT_EQ(arrows->disableColor, rgb(0.2f, 0.2f, 0.2f));
    EXPECT_FLOAT_EQ(arrows->transitionDuration, 0.5f);
    engine::Entity& drive = t.child(3)->entity();
    EXPECT_EQ(drive.getComponent<SetLabelText>()->content, "GO");
    // The content from the file must have reached the label beside it as well, not only the
    // component's field.
    EXPECT_EQ(drive.getComponent<ui::Label>()->text(), "GO");
    EXPECT_EQ(drive.getComponent<SetSprite>()->current, 3);
    auto* parts = drive.getComponent<ButtonComponents>();
    EXPECT_EQ(parts->label.get(), drive.getComponent<ui::Label>());
    EXPECT_EQ(parts->sprite.get(), drive.getComponent<ui::Sprite>());
    // The widget field points to the sprite, id 9: a sprite is a widget, so one component can fill
    // both fields.
    EXPECT_EQ(parts->widget.get(), drive.getComponent<ui::Sprite>());
    auto* colours = drive.getComponent<ChangeTextColor>();
    EXPECT_EQ(colours->PointEnterColor, rgb(1, 1, 0));
    EXPECT_EQ(colours->PointDownColor, rgb(1, 0, 0));
    ASSERT_EQ(colours->textArray.size(), 1u);
    ASSERT_EQ(colours->imageArray.size(), 1u);
}
