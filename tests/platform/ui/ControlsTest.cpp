// Buttons' looks, toggles and groups, sliders, the colour picker and tweens.

#include "UiFixture.h"

namespace {

using ui::SelectionState;

// Drives real controls built on a UI fixture and checks what a user would see and what the
// listeners hear. The tests set up sprites and controls, run a frame so the controls start, then
// feed pointer presses, drags and releases at screen points worked out from the layout, with y
// growing upwards. Listeners push into local lists, so the order and number of events are checked
// along with the final state. Fades and tweens are advanced by hand in steps of 0.05 s, which
// makes their half-way values exact enough to compare.
class Controls : public UiFixture {};

TEST_F(Controls, ButtonLooksFollowThePointerAndCanBeForcedBack) {
    ui::Button* b = button("Pause", {300, 300});
    auto* sprite = b->getComponent<ui::Sprite>();
    sprite->setAtlas("Hud");
    sprite->setSpriteName("button");
    b->pressedSprite = "button_pressed";
    b->pressedColor = {0.5f, 0.5f, 0.5f, 1.0f};
    b->fadeDuration = 0.1f;
    frame();  // starts: the normal sprite is taken from the sprite
    EXPECT_EQ(b->normalSprite, "button");

    press({300, 300});
    EXPECT_EQ(b->state(), SelectionState::Pressed);
    EXPECT_EQ(sprite->spriteName(), "button_pressed");
    // Three steps make 0.15 s, past the 0.1 s fade, so the tint has reached its end value.
    frames(3, 0.05);  // the tint fades over 0.1 s of real time
    EXPECT_EQ(sprite->stateTint(), b->pressedColor);
    EXPECT_NEAR(quadsOf(*sprite)[0].color.r, 0.5f, 1e-6f);

    // The pointer is still down here. The reset has to win over the held press, and the later
    // release must not bring another look back.
    b->resetToNormal();
    EXPECT_EQ(b->state(), SelectionState::Normal);
    EXPECT_EQ(sprite->spriteName(), "button");
    EXPECT_EQ(sprite->stateTint(), engine::Color::white()) << "at once, no fade";
    release({300, 300});
    EXPECT_EQ(b->state(), SelectionState::Normal);

    int clicks = 0;
    b->onClicked.add([&] { ++clicks; });
    // A disabled button takes neither the click nor the state change of a press and release.
    b->setInteractable(false);
    EXPECT_EQ(b->state(), SelectionState::Disabled);
    press({300, 300});
    release({300, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->state(), SelectionState::Disabled);
}

TEST_F(Controls, ClickListsCanBeReplacedAndAppendedWhileRunning) {
    ui::Button* b = button("Yes", {300, 300});
    std::vector<std::string> calls;
    b->onClicked.add([&] { calls.push_back("template"); });
    // Replaces the whole list, so "template" is never called, while the add below appends after
    // "caller".
    b->onClicked.set([&] { calls.push_back("caller"); });
    // This handler grows the very list that is being run. The running click must not reach the new
    // entry, so "late" is missing from the expected calls.
    b->onClicked.add([&] {
        calls.push_back("close");
        b->onClicked.add([&] { calls.push_back("late"); });  // first runs at the next click
    });
    frame();
    press({300, 300});
    release({300, 300});
    EXPECT_EQ(calls, (std::vector<std::string>{"caller", "close"}));
}

TEST_F(Controls, TogglesInAGroupKeepOneOn) {
    auto* groupEntity = add<ui::Widget>("Controls", ui::Anchor::Stretch, {0, 0}, {0, 0});
    auto* group = groupEntity->entity().addComponent<ui::ToggleGroup>();
    std::vector<ui::Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        // The toggles start at x = 100, 250 and 400 and are 100 wide, so the presses at (420, 120)
        // land on the third.
        auto* sprite = add<ui::Sprite>("T" + std::to_string(i), ui::Anchor::BottomLeft, {100.0f + 150.0f * static_cast<float>(i), 100}, {100, 100},
                                       &groupEntity->entity());
        auto* mark = add<ui::Sprite>("Check", ui::Anchor::Center, {0, 0}, {50, 50}, &sprite->entity());
        auto* t = sprite->entity().addComponent<ui::Toggle>();
        t->checkmark = &mark->entity();
        t->setGroup(group);
        // The index is captured by value because the handler outlives the loop variable; the
        // shared list is captured by reference.
        t->onChanged.add([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    // The other two toggles were already off, so only "0+" is reported and no "-" events come from
    // them.
    toggles[0]->setValue(true);
    frame();
    EXPECT_EQ(changes, (std::vector<std::string>{"0+"}));
    EXPECT_TRUE(toggles[0]->checkmark->activeSelf());
    EXPECT_FALSE(toggles[1]->checkmark->activeSelf());

    press({420, 120});
    release({420, 120});  // the third toggle
    EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "2+"})) << "the others go off first";
    EXPECT_EQ(group->activeToggle(), toggles[2]);
    EXPECT_FALSE(toggles[0]->checkmark->activeSelf());

    press({420, 120});
    release({420, 120});  // clicking the one that is on keeps it on
    EXPECT_TRUE(toggles[2]->value());
    // With this set, the same click that was just ignored turns the toggle off and leaves the
    // group with no active one.
    group->allowSwitchOff = true;
    press({420, 120});
    release({420, 120});
    EXPECT_FALSE(toggles[2]->value());
    EXPECT_EQ(group->activeToggle(), nullptr);

    changes.clear();
    // Only the event is suppressed: the checkmark still follows the value, without a frame in
    // between.
    toggles[1]->setValueWithoutNotify(true);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(toggles[1]->checkmark->activeSelf());
}

TEST_F(Controls, SliderFollowsPressAndDragAndReportsChanges) {
    auto* track = add<ui::Sprite>("Volume", ui::Anchor::BottomLeft, {100, 100}, {400, 40});
    auto* fill = add<ui::Sprite>("Fill", ui::Anchor::Stretch, {0, 0}, {0, 0}, &track->entity());
    fill->type = ui::SpriteType::Filled;
    auto* handle = add<ui::Sprite>("Handle", ui::Anchor::Left, {0, 0}, {30, 50}, &track->entity());
    // With the pivot in the middle, the handle's centre sits at the value's point on the track:
    // 100 + 0.5 * 400 = 300.
    handle->pivot = {0.5f, 0.5f};
    auto* slider = track->entity().addComponent<ui::Slider>();
    slider->fill = fill;
    slider->handle = handle;
    slider->fadeDuration = 0.0f;
    std::vector<float> changes;
    slider->onChanged.add([&](float v) { changes.push_back(v); });
    slider->setValueWithoutNotify(0.5f);
    frame();
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
    EXPECT_NEAR(handle->screenCenter().x, 300.0f, 1e-3f);

    press({200, 120});  // a quarter of the way: on the fill, which bubbles to the slider
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes.back(), 0.25f, 1e-5f);
    // The value comes from x alone: (400 - 100) / 400 = 0.75. The end point y = 160 is above the
    // track's top edge at 140, so the drag also has to go on outside the track.
    dragTo({200, 120}, {400, 160}, 2);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-5f);
    // Unclamped this would be (700 - 100) / 400 = 1.5.
    move({700, 160});  // past the end
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    release({700, 160});
    frame();
    EXPECT_NEAR(handle->screenCenter().x, 500.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
    const std::size_t count = changes.size();
    slider->setValue(1.0f);
    EXPECT_EQ(changes.size(), count) << "no event without a change";
}

TEST_F(Controls, ColorPickerPicksHueSaturationAndValue) {
    auto* pickerWidget = add<ui::Widget>("Picker", ui::Anchor::BottomLeft, {100, 100}, {300, 200});
    auto* area = add<ui::Sprite>("Area", ui::Anchor::BottomLeft, {0, 0}, {200, 200}, &pickerWidget->entity());
    auto* hue = add<ui::Sprite>("Hue", ui::Anchor::BottomLeft, {250, 0}, {40, 200}, &pickerWidget->entity());
    auto* preview = add<ui::Sprite>("Preview", ui::Anchor::TopRight, {0, 0}, {10, 10}, &pickerWidget->entity());
    preview->raycastTarget = false;
    auto* picker = pickerWidget->entity().addComponent<ui::ColorPicker>();
    picker->saturationValueArea = area;
    picker->hueBar = hue;
    picker->preview = preview;
    std::vector<engine::Color> changes;
    picker->onChanged.add([&](engine::Color c) { changes.push_back(c); });
    picker->setValueWithoutNotify({1, 0, 0, 1});
    frame();

    // The bar covers x 350 to 390 and y 100 to 300, so this is hue 1/3. Saturation and value stay
    // at 1 from the red set above, which gives pure green.
    press({370, 100 + 200.0f / 3.0f});  // a third up the hue bar: green
    release({370, 100 + 200.0f / 3.0f});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].g, 1.0f, 1e-4f);
    EXPECT_NEAR(changes[0].r, 0.0f, 1e-4f);
    EXPECT_NEAR(area->color.g, 1.0f, 1e-4f) << "the area shows the pure hue";

    // The area spans 100 to 300 both ways, with saturation along x and value along y. At 0.5 each,
    // green is the value, 0.5, and red is 0.5 * (1 - 0.5) = 0.25.
    press({200, 200});  // half saturation, half value
    const engine::Color c = picker->value();
    EXPECT_NEAR(c.g, 0.5f, 1e-4f);
    EXPECT_NEAR(c.r, 0.25f, 1e-4f);
    EXPECT_EQ(preview->color, c);
    // White has saturation 0, so its RGB carries no hue. The picker must keep its own HSV rather
    // than derive it from the colour.
    dragTo({200, 200}, {100, 300}, 2);  // top-left corner: white
    release({100, 300});
    EXPECT_NEAR(picker->value().r, 1.0f, 1e-4f);
    EXPECT_NEAR(picker->value().b, 1.0f, 1e-4f);
    EXPECT_NEAR(picker->hsv().h, 1.0f / 3.0f, 1e-4f) << "a grey keeps the hue";

    // Hue runs from 0 to 1 like the other two. Saturation and value are above zero here, since
    // otherwise the hue could not be recovered from RGB.
    const ui::Hsv back = ui::rgbToHsv(ui::hsvToRgb({0.8f, 0.6f, 0.4f}));
    EXPECT_NEAR(back.h, 0.8f, 1e-5f);
    EXPECT_NEAR(back.s, 0.6f, 1e-5f);
    EXPECT_NEAR(back.v, 0.4f, 1e-5f);
}

TEST_F(Controls, TweensPlayForwardsAndBackwards) {
    auto* sprite = add<ui::Sprite>("Button", ui::Anchor::Center, {0, 0}, {100, 100});
    sprite->color = {0, 0, 0, 1};
    int finished = 0;
    // Starts from the sprite's present colour, black, so the red channel equals the tween's
    // factor.
    ui::TweenColor* tween = ui::TweenColor::begin(*sprite, 0.5f, {1, 1, 1, 1});
    tween->onFinished.add([&] { ++finished; });
    frames(5, 0.05);  // 0.25 s of 0.5
    EXPECT_NEAR(sprite->color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(tween->factor(), 0.5f, 1e-4f);
    // The total is now 0.55 s of 0.5, so the tween must stop at the end colour and report its
    // finish once.
    frames(6, 0.05);
    EXPECT_FLOAT_EQ(sprite->color.r, 1.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween->isPlaying());

    // 0.15 s back is 0.3 of the way, from 1 to 0.7; the 0.1 s forwards below then adds 0.2.
    tween->playReverse();
    frames(3, 0.05);
    EXPECT_NEAR(sprite->color.r, 0.7f, 1e-4f);
    tween->playForward();  // turns round where it is
    frames(2, 0.05);
    EXPECT_NEAR(sprite->color.r, 0.9f, 1e-4f);

    // Real time by default: a paused game does not stop it; game time does.
    auto* rotation = ui::TweenRotation::begin(sprite->entity(), 1.0f, {0, 0, 90});
    // Ten frames are 0.5 s of real time, half of the one-second turn, so 45 degrees even with game
    // time stopped.
    engine().time().timeScale = 0.0;
    frames(10, 0.05);
    EXPECT_NEAR(sprite->transform().localEulerAngles().z, 45.0f, 1e-3f);
    rotation->ignoreTimeScale = false;
    frames(10, 0.05);
    EXPECT_NEAR(sprite->transform().localEulerAngles().z, 45.0f, 1e-3f);
    // The rotation now follows game time, so it needs the clock running again to cover its second
    // half.
    engine().time().timeScale = 1.0;
    frames(10, 0.05);
    EXPECT_NEAR(sprite->transform().localEulerAngles().z, 90.0f, 1e-3f);

    auto* position = ui::TweenPosition::begin(*sprite, 0.2f, {100, 0});
    position->style = ui::TweenStyle::PingPong;
    // 0.3 / 0.2 = 1.5 passes: one out to x = 100, then half of the return, which leaves x = 50.
    // Ping-pong keeps going, so the tween is still playing.
    frames(6, 0.05);  // 0.3 s: out and half way back
    EXPECT_NEAR(sprite->position.x, 50.0f, 1e-3f);
    EXPECT_TRUE(position->isPlaying());
}

}  // namespace
