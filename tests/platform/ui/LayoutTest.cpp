// Layout and scaling, draw order, hit testing, clipping and the UI root's list and templates.

#include "UiFixture.h"

namespace {

using ui::Anchor;

// Builds widgets under a UI root, gives the application a screen size, runs a frame and compares
// what comes out in screen pixels. A rectangle is worked out from anchor, position and size in UI
// units, then multiplied by the root's scale; y grows upwards and x, y is the bottom-left corner.
// The later tests read the draw list and the raycasts of the same widget tree to check order,
// clipping and input. Changes to widgets are read back after a frame or updateLayout() has run.
// Rectangles match within 0.01 pixel.
void expectRect(const ui::Rect& actual, const ui::Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

class Layout : public UiFixture {};

// A size is added to the span between the anchors, so a stretched side may be zero or negative:
// {-40, -40} on 1280 x 720 gives 1240 x 680 with 20 free on each side, and the bar's width of 0
// means the full width.
TEST_F(Layout, AnchorsFollowTheScreenAtTwoSizes) {
    auto* topLeft = add<ui::Widget>("TopLeft", Anchor::TopLeft, {20, -20}, {100, 50});
    auto* bottomRight = add<ui::Widget>("BottomRight", Anchor::BottomRight, {-20, 20}, {100, 50});
    auto* centre = add<ui::Widget>("Centre", Anchor::Center, {0, 0}, {100, 50});
    auto* stretch = add<ui::Widget>("Stretch", Anchor::Stretch, {0, 0}, {-40, -40});
    auto* bar = add<ui::Widget>("Bar", Anchor::StretchTop, {0, 0}, {0, 60});

    struct Case {
        int width, height;
        ui::Rect topLeft, bottomRight, centre, stretch, bar;
    };
    // Match height: 1280 × 720 is the reference; 2560 × 1080 scales by 1.5 and widens the layout.
    const Case cases[] = {
        {1280, 720, {20, 650, 100, 50}, {1160, 20, 100, 50}, {590, 335, 100, 50}, {20, 20, 1240, 680}, {0, 660, 1280, 60}},
        {2560, 1080, {30, 975, 150, 75}, {2380, 30, 150, 75}, {1205, 502.5f, 150, 75}, {30, 30, 2500, 1020}, {0, 990, 2560, 90}},
    };
    // At 2560 x 1080 offsets scale along with sizes. The top-left widget's bottom is at 720 - 20 -
    // 50 = 650 units, or 975 pixels, and the bottom-right one starts at 2560 - (20 + 100) * 1.5 =
    // 2380.
    for (const Case& c : cases) {
        engine().application().setScreenSize(c.width, c.height);
        frame();
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) + " ";
        expectRect(topLeft->screenRect(), c.topLeft, at + "top left");
        expectRect(bottomRight->screenRect(), c.bottomRight, at + "bottom right");
        expectRect(centre->screenRect(), c.centre, at + "centre");
        expectRect(stretch->screenRect(), c.stretch, at + "stretch");
        expectRect(bar->screenRect(), c.bar, at + "top bar");
    }
}

TEST_F(Layout, MaxSizeCapsAStretchedWidgetAboutItsPivot) {
    // A dialog: the full width less 16 on each side, but never wider than 640 or taller than 360.
    auto* dialog = add<ui::Widget>("Dialog", Anchor::Stretch, {0, 0}, {-32, -32});
    dialog->maxSize = {640, 360};
    auto* left = add<ui::Widget>("Left", Anchor::Stretch, {0, 0}, {-32, -32});
    // With pivot x at 0 the widget extends from the left end of its span, so its left edge is at 0
    // and has no margin. The y pivot of 0.5 still centres it: (720 - 688) / 2 = 16.
    left->pivot = {0.0f, 0.5f};
    left->maxSize = {640, 0};  // a side of 0 is not capped
    struct Case {
        int width, height;
        ui::Rect dialog, left;
    };
    const Case cases[] = {
        // Landscape: capped on both sides about the pivot: centred, or from the left edge of the
        // anchored span for the left-pivoted one.
        {1280, 720, {320, 180, 640, 360}, {0, 16, 640, 688}},
        // Portrait 720 x 1280 at match height: 405 UI units wide, so the margins decide the width.
        {720, 1280, {28.44f, 320, 663.11f, 640}, {0, 28.44f, 663.11f, 1223.11f}},
    };
    // The cap is in UI units and applies after stretching. In portrait the scale is 1280 / 720 =
    // 1.778, so the width is (405 - 32) * 1.778 = 663.11 pixels, under the cap. The dialog's 688
    // units of height are cut to 360, which is 640 pixels; the left one keeps its 688, or 1223.11
    // pixels.
    for (const Case& c : cases) {
        engine().application().setScreenSize(c.width, c.height);
        frame();
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) + " ";
        expectRect(dialog->screenRect(), c.dialog, at + "dialog");
        expectRect(left->screenRect(), c.left, at + "left-pivoted");
    }
}

TEST_F(Layout, ScaleModes) {
    struct Case {
        ui::ScaleMode mode;
        int width, height;
        float scale;
    };
    // Fit takes the smaller of the width and height ratios, so the whole reference area stays on
    // screen: 1000 x 1000 gives 1000 / 1280 rather than 1000 / 720, and 2000 x 720 gives 720 / 720
    // rather than 2000 / 1280.
    const Case cases[] = {
        {ui::ScaleMode::MatchHeight, 1920, 1080, 1.5f},   {ui::ScaleMode::MatchHeight, 1000, 1000, 1000.0f / 720.0f},
        {ui::ScaleMode::MatchWidth, 1000, 1000, 1000.0f / 1280.0f}, {ui::ScaleMode::Fit, 1000, 1000, 1000.0f / 1280.0f},
        {ui::ScaleMode::Fit, 2000, 720, 1.0f},            {ui::ScaleMode::ConstantPixels, 1920, 1080, 1.0f},
        // The short side against the reference's short side, whichever way the screen is held.
        {ui::ScaleMode::MatchShortSide, 2400, 1080, 1.5f}, {ui::ScaleMode::MatchShortSide, 1080, 2400, 1.5f},
        {ui::ScaleMode::MatchShortSide, 1024, 768, 768.0f / 720.0f},
    };
    for (const Case& c : cases) {
        root().scaleMode = c.mode;
        engine().application().setScreenSize(c.width, c.height);
        root().updateLayout();
        EXPECT_NEAR(root().camera().scale(), c.scale, 1e-5f) << engine::enumName(c.mode) << " " << c.width << "x" << c.height;
        // The root spans the full screen width at whatever scale results: 1920 pixels at 1.5 is a
        // root 1280 units wide.
        EXPECT_NEAR(root().computedSize().x * c.scale, static_cast<float>(c.width), 0.01f);
    }
}

TEST_F(Layout, PortraitScreensUseThePortraitPlacementAndTurningBackRestoresTheLandscapeOne) {
    auto* w = add<ui::Widget>("Pedal", Anchor::BottomRight, {-20, 20}, {100, 50});
    auto* portrait = w->entity().addComponent<ui::PortraitPlacement>();
    portrait->setAnchor(Anchor::TopLeft);
    portrait->setPosition({10, -10});
    portrait->setSize({60, 30});
    auto* plain = add<ui::Widget>("Plain", Anchor::Center, {0, 0}, {40, 40});

    root().scaleMode = ui::ScaleMode::ConstantPixels;
    struct Case {
        int width, height;
        ui::Rect pedal;
    };
    // The first size comes back as the third case because applying the portrait values must not
    // lose the landscape ones. In portrait the pedal hangs 10 below the top edge: 1280 - 10 - 30 =
    // 1240.
    const Case cases[] = {{1280, 720, {1160, 20, 100, 50}}, {720, 1280, {10, 1240, 60, 30}}, {1280, 720, {1160, 20, 100, 50}}};
    for (const Case& c : cases) {
        engine().application().setScreenSize(c.width, c.height);
        frame();
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(root().portrait(), c.height > c.width) << at;
        expectRect(w->screenRect(), c.pedal, at);
        expectRect(plain->screenRect(), {c.width / 2.0f - 20, c.height / 2.0f - 20, 40, 40}, at + " plain");
    }
    EXPECT_EQ(w->pivot, glm::vec2(1, 0));  // the landscape pivot is back
}

TEST_F(Layout, UnsetPortraitFieldsKeepTheLandscapeOnesAndSafeAreaWidgetsKeepOutOfTheInsets) {
    auto* w = add<ui::Widget>("Gauge", Anchor::BottomRight, {-20, 20}, {100, 50});
    // Position is the one portrait field set, so anchor and size still come from the landscape
    // values: x = 720 - 20 - 100 = 600, while y = 300 is the new position's.
    w->entity().addComponent<ui::PortraitPlacement>()->setPosition({-20, 300});
    root().scaleMode = ui::ScaleMode::ConstantPixels;
    engine().application().setScreenSize(720, 1280);
    frame();
    expectRect(w->screenRect(), {600, 300, 100, 50}, "portrait, landscape size and anchors");

    auto* panel = add<ui::Widget>("Panel", Anchor::Stretch, {0, 0}, {0, 0});
    panel->safeArea = true;
    // The corner does not set safeArea itself and keeps clear of the insets through its parent.
    // The panel's top is at 40 + 1150 = 1190, so the corner's bottom is at 1190 - 50 = 1140.
    auto* corner = add<ui::Widget>("Corner", Anchor::TopLeft, {0, 0}, {50, 50}, &panel->entity());
    engine().application().setSafeAreaInsets({30, 40, 10, 90});  // left, bottom, right, top
    frame();
    expectRect(panel->screenRect(), {30, 40, 680, 1150}, "safe panel");
    expectRect(corner->screenRect(), {30, 1140, 50, 50}, "corner under the notch");
}

TEST_F(Layout, RotationAndScaleTurnChildrenAboutThePivot) {
    engine().application().setScreenSize(1920, 1080);  // scale 1.5
    auto* parent = add<ui::Sprite>("Wheel", Anchor::Center, {0, 0}, {200, 100});
    auto* child = add<ui::Sprite>("Knob", Anchor::TopRight, {0, 0}, {20, 20}, &parent->entity());
    // World positions are in UI units, with the root's centre at (640, 360); screen positions are
    // 1.5 times as large. A quarter turn maps (x, y) to (-y, x), so the knob's offset (90, 40)
    // becomes (-40, 90) and its world centre is (600, 450).
    parent->transform().setLocalEulerAngles({0, 0, 90});
    frame();
    // The knob's centre, (90, 40) from the wheel's centre, turns a quarter counter-clockwise.
    const glm::vec3 centre = child->worldCenter();
    EXPECT_NEAR(centre.x, 640.0f - 40.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 360.0f + 90.0f, 1e-3f);
    const glm::vec3 screen = root().camera().worldToScreen(centre);
    EXPECT_NEAR(screen.x, child->screenCenter().x, 1e-3f);
    EXPECT_NEAR(screen.x, 1.5f * 600.0f, 1e-3f);
    // The wheel's own quad is turned: its bottom-left corner is now at the bottom-right.
    const auto quads = quadsOf(*parent);
    ASSERT_EQ(quads.size(), 1u);
    // Corner 0 stays the wheel's own bottom-left whatever the rotation: (-100, -50) from the
    // centre turns into (50, -100).
    EXPECT_NEAR(quads[0].corners[0].x, 1.5f * (640 + 50), 1e-2f);
    EXPECT_NEAR(quads[0].corners[0].y, 1.5f * (360 - 100), 1e-2f);

    parent->transform().setLocalEulerAngles({0, 0, 0});
    // The parent's scale multiplies the child's offset as well as its size: 90 becomes 180, and
    // the knob is 40 units, or 60 pixels, wide.
    parent->transform().setLocalScale({2, 2, 1});
    frame();
    EXPECT_NEAR(child->worldCenter().x, 640.0f + 180.0f, 1e-3f);
    EXPECT_NEAR(child->screenRect().width, 1.5f * 40.0f, 1e-3f);
}

TEST_F(Layout, DrawOrderIsParentsFirstThenSiblingsByDepth) {
    auto* a = add<ui::Sprite>("A", Anchor::Center, {0, 0}, {10, 10});
    auto* a1 = add<ui::Sprite>("A1", Anchor::Center, {0, 0}, {10, 10}, &a->entity());
    auto* a0 = add<ui::Sprite>("A0", Anchor::Center, {0, 0}, {10, 10}, &a->entity());
    auto* b = add<ui::Sprite>("B", Anchor::Center, {0, 0}, {10, 10});
    auto* c = add<ui::Sprite>("C", Anchor::Center, {0, 0}, {10, 10});
    // Depth ranks siblings under one parent. A1 goes after A0 despite being created first, yet it
    // is still drawn before C at depth 0, because A's subtree is finished before the next sibling
    // starts.
    a1->depth = 1;
    b->depth = -1;
    c->depth = 0;  // same depth as A: child order decides
    auto* hidden = add<ui::Sprite>("Hidden", Anchor::Center, {0, 0}, {10, 10});
    hidden->entity().setActive(false);
    auto* off = add<ui::Sprite>("Off", Anchor::Center, {0, 0}, {10, 10});
    // Disabling the component removes this one widget from drawing and leaves its children shown,
    // unlike deactivating the entity as for Hidden.
    off->setEnabled(false);
    auto* underOff = add<ui::Sprite>("UnderOff", Anchor::Center, {0, 0}, {10, 10}, &off->entity());
    frame();

    std::vector<engine::InstanceId> order;
    for (const auto& item : drawList().items()) order.push_back(drawList().quad(item).widget);
    const std::vector<engine::InstanceId> expected = {b->instanceId(), a->instanceId(), a0->instanceId(), a1->instanceId(),
                                                      c->instanceId(), underOff->instanceId()};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(hidden->isShown());
    EXPECT_FALSE(off->isShown());
    EXPECT_TRUE(underOff->isShown());
}

TEST_F(Layout, HitTestTakesTheTopmostWidgetThatTakesInput) {
    auto* low = add<ui::Sprite>("Low", Anchor::BottomLeft, {100, 100}, {200, 200});
    auto* high = add<ui::Sprite>("High", Anchor::BottomLeft, {150, 150}, {200, 200});
    auto* glass = add<ui::Sprite>("Glass", Anchor::BottomLeft, {0, 0}, {1280, 720});
    auto* label = add<ui::Label>("Caption", Anchor::BottomLeft, {100, 100}, {400, 400});
    label->setText("Over everything");
    // Low covers 100 to 300 and High 150 to 350 on both axes. Depth therefore decides at (200,
    // 200), while (320, 320) is in High alone. At (50, 50) there is just Glass, which lets the ray
    // through, so the result is null.
    low->depth = 5;   // above High despite coming first
    glass->raycastTarget = false;
    label->depth = 10;  // labels take no input by default
    frame();
    EXPECT_EQ(events().raycast({200, 200}), &low->entity());
    EXPECT_EQ(events().raycast({320, 320}), &high->entity());
    EXPECT_EQ(events().raycast({50, 50}), nullptr);

    low->entity().setActive(false);
    frame();
    EXPECT_EQ(events().raycast({200, 200}), &high->entity());

    // A second root with a higher sort order is hit first.
    engine::Entity* overlay = engine().createEntity("Overlay");
    auto* overlayRoot = overlay->addComponent<ui::UiRoot>();
    overlayRoot->sortOrder = 1;
    auto* popup = add<ui::Sprite>("Popup", Anchor::Center, {0, 0}, {1280, 720}, overlay);
    frame();
    EXPECT_EQ(events().raycast({200, 200}), &popup->entity());
}

TEST_F(Layout, ClippingPanelsClipDrawingAndHits) {
    auto* panel = add<ui::Panel>("Viewport", Anchor::BottomLeft, {100, 100}, {200, 100});
    panel->pivot = {0, 0};
    panel->clip = true;
    panel->color = {1, 1, 1, 0.5f};
    auto* inner = add<ui::Panel>("Inner", Anchor::BottomLeft, {150, 0}, {200, 200}, &panel->entity());
    inner->pivot = {0, 0};
    // Inner covers x 250 to 450 and y 100 to 300, past the viewport's x 100 to 300 and y 100 to
    // 200. Its children are clipped to the overlap, which is the {250, 100, 50, 100} expected for
    // Deep.
    inner->clip = true;
    auto* item = add<ui::Sprite>("Item", Anchor::BottomLeft, {0, 0}, {100, 50}, &panel->entity());
    item->pivot = {0, 0};
    item->color = {1, 0, 0, 0.8f};
    auto* deep = add<ui::Sprite>("Deep", Anchor::BottomLeft, {0, 0}, {100, 100}, &inner->entity());
    deep->pivot = {0, 0};
    auto* outside = add<ui::Sprite>("Outside", Anchor::BottomLeft, {500, 0}, {50, 50}, &panel->entity());
    frame();

    const auto itemQuads = quadsOf(*item);
    ASSERT_EQ(itemQuads.size(), 1u);
    EXPECT_TRUE(itemQuads[0].clipped);
    expectRect(itemQuads[0].clip, {100, 100, 200, 100}, "item clip");
    EXPECT_NEAR(itemQuads[0].color.a, 0.4f, 1e-6f);  // the panel's alpha times the sprite's
    const auto deepQuads = quadsOf(*deep);
    ASSERT_EQ(deepQuads.size(), 1u);
    expectRect(deepQuads[0].clip, {250, 100, 50, 100}, "nested clips intersect");
    EXPECT_TRUE(quadsOf(*outside).empty()) << "a quad wholly outside its clip is left out";

    EXPECT_EQ(events().raycast({120, 120}), &item->entity());
    EXPECT_EQ(events().raycast({260, 150}), &deep->entity());
    // Deep's own rectangle runs on to x = 350, but the clip ends at 300, so hits follow what is
    // visible and not the bare rectangle.
    EXPECT_EQ(events().raycast({320, 150}), nullptr) << "the deep sprite is clipped there";
}

TEST_F(Layout, RootsListAndChildrenFromTemplates) {
    const engine::TemplateRef popup = withTemplate(R"({"name": "Popup", "components": [{"type": "Sprite", "fields": {"anchor": "Center", "size": [300, 200],
        "atlas": "Menu", "spriteName": "panel", "spriteType": "Sliced"}}],
      "children": [{"name": "Title", "components": [{"type": "Label", "fields": {"anchor": "StretchTop", "size": [0, 40], "text": "Hello"}}]}]})");
    ASSERT_EQ(ui::UiRoot::activeRoots(engine()).size(), 1u);
    EXPECT_EQ(ui::UiRoot::activeRoots(engine()).front(), &root());
    auto created = root().addChild(popup);
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_EQ((*created)->transform().parent(), &root().transform());
    frame();
    // The path starts at the root's entity and goes on with the names given in the template.
    auto* title = engine().find("Canvas/Popup/Title")->getComponent<ui::Label>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isShown());
    // StretchTop with a width of 0 takes the parent's full 300.
    EXPECT_NEAR(title->screenRect().width, 300.0f, 1e-3f);
    EXPECT_EQ(quadsOf(*(*created)->getComponent<ui::Sprite>()).size(), 9u) << "a sliced panel is nine quads";

    // Deactivating the entity is enough to take the root off the list; nothing is destroyed.
    rootEntity_->setActive(false);
    EXPECT_TRUE(ui::UiRoot::activeRoots(engine()).empty());
}

}  // namespace
