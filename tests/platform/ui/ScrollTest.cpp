// Grids and scroll views: reposition, momentum, the hard stop, spring-back and centring on a child.

#include "UiFixture.h"

namespace {

// Each test calls build first, since the pointers are null until then. The fixture only borrows
// these objects and never deletes them.
class Scroll : public UiFixture {
protected:
    /// A clipping viewport at (100, 100) of `viewSize` whose content is a grid of `count` cells.
    void build(ui::ScrollMovement movement, glm::vec2 viewSize, glm::vec2 cell, int count) {
        view = add<ui::Panel>("List", ui::Anchor::BottomLeft, {100, 100}, viewSize);
        view->clip = true;
        scroll = view->entity().addComponent<ui::ScrollView>();
        scroll->movement = movement;
        // Anchored to the viewport's top-left corner at offset zero, so content->position is the
        // scroll offset itself: y grows as a vertical list moves up, and x turns negative as a
        // horizontal one moves left.
        content = add<ui::Widget>("Content", ui::Anchor::TopLeft, {0, 0}, {0, 0}, &view->entity());
        scroll->content = content;
        for (int i = 0; i < count; ++i) {
            // The zero position is a placeholder, as the grid sets the real one in reposition.
            auto* item = add<ui::Sprite>("Item " + std::to_string(i), ui::Anchor::Center, {0, 0}, cell, &content->entity());
            items.push_back(item);
        }
        grid = content->entity().addComponent<ui::Grid>();
        grid->cellSize = cell;
        // One cell per line makes a single column. With 0 the cells are not broken into lines,
        // which gives the single row a horizontal view needs.
        grid->perLine = movement == ui::ScrollMovement::Vertical ? 1 : 0;
        // Has to come after the cells are added and the cell size is set, as both decide the
        // layout.
        grid->reposition();
        frame();
    }
    ui::Panel* view = nullptr;
    ui::ScrollView* scroll = nullptr;
    ui::Widget* content = nullptr;
    ui::Grid* grid = nullptr;
    std::vector<ui::Sprite*> items;
};

TEST_F(Scroll, GridPlacesCellsFromTheTopLeft) {
    build(ui::ScrollMovement::Vertical, {300, 200}, {100, 50}, 5);
    // Replaces the single column from build, so these changes take effect only with the second
    // reposition below.
    grid->perLine = 2;
    grid->sorting = ui::GridSorting::Alphabetic;
    items[0]->entity().setName("Zed");
    items[1]->entity().setName("Alpha");
    // An inactive cell takes no place: four children remain, and they fill two rows without a gap.
    items[4]->entity().setActive(false);
    grid->reposition();
    frame();
    // Cells of 100 × 50 from the viewport's top-left corner (100, 300), two per row, sorted by
    // name: Alpha, Item 2 / Item 3, Zed.
    EXPECT_EQ(items[1]->screenCenter(), glm::vec2(150, 275));
    // One cell width to the right of the first centre, which is (100 + 50, 300 − 25).
    EXPECT_EQ(items[2]->screenCenter(), glm::vec2(250, 275));
    EXPECT_EQ(items[3]->screenCenter(), glm::vec2(150, 225));
    EXPECT_EQ(items[0]->screenCenter(), glm::vec2(250, 225));
    EXPECT_EQ(grid->children().size(), 4u);
    // Two columns of 100 by two rows of 50.
    EXPECT_EQ(grid->contentSize(), glm::vec2(200, 100));
}

TEST_F(Scroll, MomentumGlidesOnAndStopsInside) {
    build(ui::ScrollMovement::Vertical, {300, 200}, {300, 100}, 6);  // 600 tall: scrolls 0…400
    press({250, 150});
    // Drags upwards by 100 in five steps. Within bounds the content follows the pointer one to
    // one, hence the 100 at release.
    dragTo({250, 150}, {250, 250}, 5);
    const float atRelease = content->position.y;
    EXPECT_NEAR(atRelease, 100.0f, 1e-3f);
    release({250, 250});
    frames(5);
    EXPECT_GT(content->position.y, atRelease + 30.0f) << "the content keeps gliding";
    frames(300);
    // By now the glide must have ended completely. An exact zero and the unchanged position ten
    // frames later rule out a slow drift that a tolerance would hide.
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
    EXPECT_FALSE(scroll->isSpringing());
    EXPECT_LE(content->position.y, 400.0f + 0.5f);
    const float rest = content->position.y;
    frames(10);
    EXPECT_EQ(content->position.y, rest);
    EXPECT_EQ(content->position.x, 0.0f) << "a vertical view never moves sideways";
}

TEST_F(Scroll, MomentumWithoutSpringStopsHardAtTheEnd) {
    build(ui::ScrollMovement::Vertical, {300, 200}, {300, 100}, 6);
    // Leaves out the spring that the default effect has, so the end of the list must stop the
    // glide by itself.
    scroll->dragEffect = ui::DragEffect::Momentum;
    press({250, 110});
    dragTo({250, 110}, {250, 290}, 3);  // fast: a long glide
    release({250, 290});
    // The highest offset is tracked frame by frame, because the final position alone would not
    // reveal an overshoot that was corrected later.
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        frame();
        highest = std::max(highest, content->position.y);
    }
    EXPECT_NEAR(highest, 400.0f, 1e-3f);
    EXPECT_NEAR(content->position.y, 400.0f, 1e-3f);
    // A false return means that there was nothing to pull back.
    EXPECT_FALSE(scroll->restrictWithinBounds(true)) << "it rests within bounds";
}

TEST_F(Scroll, PulledPastTheEndItSpringsBack) {
    build(ui::ScrollMovement::Vertical, {300, 200}, {300, 100}, 6);
    int arrived = 0;
    scroll->onSpringFinished.add([&] { ++arrived; });
    press({250, 250});
    dragTo({250, 250}, {250, 150}, 5);  // pulls the top of the list down
    // The first step of 20 starts within bounds and counts in full; the other four start past the
    // end and count half: 20 + 4 × 10 = 60.
    EXPECT_NEAR(content->position.y, -60.0f, 1e-3f) << "past the end it follows at half speed";
    release({250, 150});
    frames(30);
    EXPECT_GT(content->position.y, -10.0f);
    frames(60);
    EXPECT_NEAR(content->position.y, 0.0f, 1e-3f);
    // Exactly one call, although frames went on running after the content had arrived.
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(scroll->restrictWithinBounds(false));
}

TEST_F(Scroll, CentringOnAChildAfterADragAndOnRequest) {
    build(ui::ScrollMovement::Horizontal, {300, 100}, {100, 100}, 5);
    auto* centre = content->entity().addComponent<ui::CenterOnChild>();
    std::vector<std::string> centred;
    centre->onCentered.add([&](engine::Entity* e) { centred.push_back(e->name()); });
    frame();
    // Item i's centre is at x = 150 + 100 i + scroll; the viewport's centre is at 250.
    press({250, 150});
    // At −130 item 2 is at 220, which is 30 from the centre, while item 3 at 320 is 70 away.
    dragTo({250, 150}, {120, 150}, 5);  // −130: item 2 comes nearest the centre
    release({120, 150});
    // No frame runs after the release, so the callback reports the chosen child at once and not
    // when the movement ends.
    EXPECT_EQ(centred, (std::vector<std::string>{"Item 2"}));
    frames(90);
    EXPECT_NEAR(items[2]->screenCenter().x, 250.0f, 0.6f);
    EXPECT_EQ(centre->centeredObject(), &items[2]->entity());

    // Item 4 needs an offset of −300, but 500 of content in a 300 wide view normally scrolls only
    // to −200. A request to centre takes precedence over that limit.
    centre->centerOn(items[4]->transform());
    frames(90);
    EXPECT_EQ(centred.back(), "Item 4");
    EXPECT_NEAR(items[4]->screenCenter().x, 250.0f, 0.6f) << "centring may leave the content past its end";

    centre->setEnabled(false);
    press({250, 150});
    dragTo({250, 150}, {200, 150}, 2);
    release({200, 150});
    // The two entries are those from the drag and from the request; this last drag adds none.
    EXPECT_EQ(centred.size(), 2u) << "a disabled centerer does not centre";
}

}  // namespace
