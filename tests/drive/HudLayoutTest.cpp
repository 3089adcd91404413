// The real HUD template laid out by the UI toolkit at the screen shapes of phones and desktops,
// held either way: every button inside the screen and clear of every other, touch targets of at
// least 9 mm on a 6-inch screen, the gauge clear of the buttons and of the middle of the screen
// (where the chase camera shows the car), the gear beside the rev arc, the odometer's figure
// beside its unit, the F3 overlay's spot clear of every button, and the safe area honoured.

#include <cmath>
#include <vector>

#include "drive/CarSteeringWheel.h"
#include "drive/GUI_DriveButtons.h"
#include "drive/HudFixture.h"
#include "drive/TripOdometer.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"

namespace {

struct Shape {
    int width, height;
    const char* name;
};
const Shape kShapes[] = {
    {1280, 720, "16:9"},         {1920, 1080, "16:9 full HD"}, {2400, 1080, "20:9"},  {1024, 768, "4:3"},
    {2048, 1536, "4:3 tablet"},  {1080, 2400, "20:9 portrait"}, {720, 1280, "16:9 portrait"}, {768, 1024, "4:3 portrait"},
};

bool overlaps(const ui::Rect& a, const ui::Rect& b) { return !a.intersect(b).empty(); }
bool inside(const ui::Rect& r, const ui::Rect& area) {
    constexpr float e = 0.01f;
    return r.x >= area.x - e && r.y >= area.y - e && r.x + r.width <= area.x + area.width + e &&
           r.y + r.height <= area.y + area.height + e;
}
std::string describe(const ui::Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " + std::to_string(r.height) +
           ")";
}

}  // namespace

class HudLayoutTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        addManagers();
    }

    struct Placed {
        std::string name;
        ui::Rect rect;
    };
    /// The shown HUD buttons (each entity with a GUI_DriveButtons, and the steering wheel) and
    /// their screen rectangles.
    std::vector<Placed> buttons() {
        std::vector<Placed> out;
        for (GUI_DriveButtons* b : engine().findComponents<GUI_DriveButtons>()) {
            auto* w = b->getComponent<ui::Widget>();
            if (w && w->isShown()) out.push_back({b->entity().name(), w->screenRect()});
        }
        for (CarSteeringWheel* wheel : engine().findComponents<CarSteeringWheel>()) {
            auto* w = wheel->getComponent<ui::Widget>();
            if (w && w->isShown()) out.push_back({wheel->entity().name(), w->screenRect()});
        }
        return out;
    }
    ui::Rect rectOf(const std::string& path) {
        ui::Widget* w = widget(path);
        EXPECT_NE(w, nullptr) << path;
        return w ? w->screenRect() : ui::Rect{};
    }
    void layOut(const Shape& s) {
        engine().application().setScreenSize(s.width, s.height);
        frames(1);
    }

    /// Every check at one screen shape, for the control type whose buttons are shown.
    void checkShape(const Shape& s, const std::string& controls) {
        layOut(s);
        const std::string at = std::string(s.name) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " + controls + ": ";
        const ui::Rect screen{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
        const auto shown = buttons();
        ASSERT_GE(shown.size(), 11u) << at << "camera, reset, repair, pause, three aids, three pedals and the steering";
        // A 6-inch diagonal: pixels per millimetre.
        const float perMm = std::hypot(static_cast<float>(s.width), static_cast<float>(s.height)) / (6.0f * 25.4f);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Placed& b = shown[i];
            EXPECT_TRUE(inside(b.rect, screen)) << at << b.name << " leaves the screen: " << describe(b.rect);
            EXPECT_GE(std::min(b.rect.width, b.rect.height) / perMm, 9.0f) << at << b.name << " is too small to touch";
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                EXPECT_FALSE(overlaps(b.rect, shown[j].rect))
                    << at << b.name << " " << describe(b.rect) << " overlaps " << shown[j].name << " " << describe(shown[j].rect);
            }
        }
        // The speedometer with its gear badge and odometer strip: on screen, under no button, and
        // out of the middle fifth of the width, where the chase camera puts the car.
        const char* gaugeParts[] = {"HUD/pnHUD/Speedometer", "HUD/pnHUD/Speedometer/GearBadge", "HUD/pnHUD/Speedometer/OdometerBadge"};
        for (const char* part : gaugeParts) {
            const ui::Rect r = rectOf(part);
            EXPECT_TRUE(inside(r, screen)) << at << part << " leaves the screen: " << describe(r);
            for (const Placed& b : shown) EXPECT_FALSE(overlaps(r, b.rect)) << at << part << " " << describe(r) << " is under " << b.name;
            const ui::Rect middle{s.width * 0.4f, 0, s.width * 0.2f, static_cast<float>(s.height)};
            EXPECT_FALSE(overlaps(r, middle)) << at << part << " covers the middle of the screen: " << describe(r);
        }
        // The gear is beside the rev gauge, not on its arc.
        EXPECT_FALSE(overlaps(rectOf("HUD/pnHUD/Speedometer/GearBadge/Gear"), rectOf("HUD/pnHUD/Speedometer"))) << at;
        // The odometer's figure and its unit side by side in their strip.
        const ui::Rect strip = rectOf("HUD/pnHUD/Speedometer/OdometerBadge");
        const ui::Rect figure = rectOf("HUD/pnHUD/Speedometer/OdometerBadge/Odometer");
        const ui::Rect unit = rectOf("HUD/pnHUD/Speedometer/OdometerBadge/OdometerUnit");
        EXPECT_TRUE(inside(figure, strip) && inside(unit, strip)) << at;
        EXPECT_FALSE(overlaps(figure, unit)) << at;
        EXPECT_LT(figure.x, unit.x) << at << "the figure comes first";
        // The F3 overlay (about the size its six lines take) finds a spot clear of every button.
        std::vector<ui::Rect> targets;
        for (const ui::UiRoot* root : ui::UiRoot::activeRoots(engine())) root->appendTargetRects(targets);
        const ui::Rect area{8, 8, s.width - 16.0f, s.height - 16.0f};
        const ui::Rect overlay = ui::placeClear(glm::vec2(520, 122), area, targets);
        for (const ui::Rect& t : targets) EXPECT_FALSE(overlaps(overlay, t)) << at << "the overlay " << describe(overlay) << " covers a button";
    }
};

TEST_F(HudLayoutTest, EveryScreenShapeWithArrowsOrTheSteeringWheel) {
    addHud();
    for (const auto controls : {Manager_PlayerSettings::TypeControl::ARROWS, Manager_PlayerSettings::TypeControl::STEER}) {
        settings->SetTypeControl(controls);
        hud->ResetControl();
        for (const Shape& s : kShapes) checkShape(s, engine::enumName(controls));
    }
}

TEST_F(HudLayoutTest, ButtonsKeepOutOfTheSafeAreaInsets) {
    addHud();
    // A notch along the top of a portrait phone, then along the left of the same phone turned.
    struct Case {
        Shape shape;
        glm::vec4 insets;  // left, bottom, right, top
    };
    const Case cases[] = {{{1080, 2400, "portrait"}, {0, 48, 0, 130}}, {{2400, 1080, "landscape"}, {130, 48, 0, 0}}};
    for (const Case& c : cases) {
        engine().application().setSafeAreaInsets(c.insets);
        layOut(c.shape);
        const ui::Rect safe = ui::Rect::fromMinMax({c.insets.x, c.insets.y},
                                                   {c.shape.width - c.insets.z, c.shape.height - c.insets.w});
        for (const auto& b : buttons()) EXPECT_TRUE(inside(b.rect, safe)) << c.shape.name << " " << b.name << " " << describe(b.rect);
    }
}

TEST_F(HudLayoutTest, TheOdometerCountsTheDistanceDrivenInTheShownUnit) {
    EXPECT_EQ(TripOdometer::format(0, false), "0.0");
    EXPECT_EQ(TripOdometer::format(12345, false), "12.3");
    EXPECT_EQ(TripOdometer::format(1609.344 * 2.5, true), "2.5");
    EXPECT_EQ(TripOdometer::format(-5, false), "0.0");
    EXPECT_EQ(TripOdometer::format(1e300, false), "99999.9");

    settings->SetUnits(Manager_PlayerSettings::Units::MPH);
    addHud();
    auto* trip = hud->getComponent<TripOdometer>();
    ASSERT_NE(trip, nullptr) << "the HUD template carries the odometer";
    ASSERT_TRUE(trip->lbOdometer) << "its label is wired";
    EXPECT_EQ(trip->lbOdometer->text(), "0.0");
    engine::Entity* car = addCar();
    ASSERT_NE(car, nullptr);
    trip->metres = 1609.344 * 3.0;
    frames(1);
    EXPECT_EQ(trip->lbOdometer->text(), "3.0");
    EXPECT_EQ(hud->lbOdometerUnit->text(), "MPH");
    // The car standing still adds nothing.
    frames(30);
    EXPECT_EQ(trip->lbOdometer->text(), "3.0");
}
