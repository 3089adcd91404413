// The UI's per-frame work on a HUD-sized screen: 40 widgets (pedals, arrows, icon buttons with
// captions, three toggles, the speed, gear and unit labels, a radial rev gauge, a fuel bar and a
// checkpoint info box), a finger holding the gas pedal, and the speed and gauge changing every
// frame as the HUD does.
//
//   BM_HudPass     the event pass (layout, hit test, press tracking) and the draw-list build
//   BM_HudFrame    a whole engine frame with the same UI (what the game pays per frame)

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Ui.h"

namespace {

// The constructor builds the whole widget tree, runs two frames to lay it out and press the pedal,
// and leaves a HUD that is ready to measure; after that, update() makes the per-frame changes. The
// raw pointers refer to components living in the engine held here, so they are valid only as long
// as this object.
struct Hud {
    // The member shares its name with the engine namespace. Types such as engine::Entity still
    // resolve inside the struct, because a name before :: is looked up only among namespaces and
    // types, while engine->... finds this pointer.
    std::unique_ptr<engine::Engine> engine;
    ui::UiRoot* root = nullptr;
    ui::Label* speed = nullptr;
    ui::Sprite* revs = nullptr;
    ui::Sprite* fuel = nullptr;
    int widgets = 0;

    Hud() {
        engine = std::make_unique<engine::Engine>();
        engine->application().setScreenSize(2400, 1080);
        // The resources are registered before the first widget exists, so every sprite and label
        // below is set up with them already in place.
        engine->provide<ui::UiResources>(std::make_shared<ui::UiResources>(DRIVESIM_CONTENT_DIR));
        engine::Entity* canvas = engine->createEntity("Canvas");
        root = canvas->addComponent<ui::UiRoot>();
        engine::Entity* hud = &add<ui::Panel>("HUD", canvas, ui::Anchor::Stretch, {0, 0}, {0, 0})->entity();
        // Sprite and Button go on one entity, so the image and the press target share a rectangle.
        // The caption is a child entity with its own label; a null caption skips it, which is how
        // the pedals and arrows stay without text.
        auto button = [&](const std::string& name, ui::Anchor anchor, glm::vec2 at, glm::vec2 size, const char* sprite, const char* caption) {
            auto* s = add<ui::Sprite>(name, hud, anchor, at, size);
            s->setAtlas("Hud");
            s->setSpriteName(sprite);
            s->entity().addComponent<ui::Button>()->pressedSprite = "button_pressed";
            if (caption) {
                auto* l = add<ui::Label>(name + "Caption", &s->entity(), ui::Anchor::Bottom, {0, -18}, {120, 24});
                l->fontSize = 16;
                l->setText(caption);
            }
        };
        button("Gas", ui::Anchor::BottomRight, {-40, 40}, {96, 160}, "pedal_gas", nullptr);
        button("Brake", ui::Anchor::BottomRight, {-160, 40}, {112, 112}, "pedal_brake", nullptr);
        button("Left", ui::Anchor::BottomLeft, {40, 40}, {112, 112}, "arrow_left", nullptr);
        button("Right", ui::Anchor::BottomLeft, {180, 40}, {112, 112}, "arrow_right", nullptr);
        button("Handbrake", ui::Anchor::BottomRight, {-300, 40}, {80, 80}, "handbrake", "Handbrake");
        button("Camera", ui::Anchor::TopRight, {-40, -40}, {80, 80}, "icon_camera", "Camera");
        button("Reset", ui::Anchor::TopRight, {-140, -40}, {80, 80}, "icon_reset", "Reset");
        button("Repair", ui::Anchor::TopRight, {-240, -40}, {80, 80}, "icon_repair", "Repair");
        button("Pause", ui::Anchor::TopLeft, {40, -40}, {80, 80}, "icon_pause", "Pause");
        for (int i = 0; i < 3; ++i) {
            const char* names[] = {"ABS", "TC", "ESP"};
            // The three toggles stack down the left edge at y offsets 120, 50 and -20: a 70 step
            // for a height of 48 leaves a gap of 22.
            auto* t = add<ui::Sprite>(names[i], hud, ui::Anchor::Left, {40, 120.0f - 70.0f * static_cast<float>(i)}, {96, 48});
            t->setAtlas("Hud");
            t->setSpriteName("toggle_off");
            auto* on = add<ui::Sprite>("On", &t->entity(), ui::Anchor::Stretch, {0, 0}, {0, 0});
            on->setAtlas("Hud");
            on->setSpriteName("toggle_on");
            auto* toggle = t->entity().addComponent<ui::Toggle>();
            // The checkmark is the child sprite drawn over the off image, and it is assigned
            // before the value is set.
            toggle->checkmark = &on->entity();
            toggle->setValueWithoutNotify(true);
            auto* l = add<ui::Label>("Name", &t->entity(), ui::Anchor::Right, {60, 0}, {80, 30});
            l->setText(names[i]);
        }
        auto* gauge = add<ui::Sprite>("Gauge", hud, ui::Anchor::Bottom, {0, 20}, {220, 220});
        gauge->setAtlas("Hud");
        gauge->setSpriteName("rev_gauge");
        revs = add<ui::Sprite>("Revs", &gauge->entity(), ui::Anchor::Stretch, {0, 0}, {0, 0});
        revs->setAtlas("Hud");
        revs->setSpriteName("rev_gauge_fill");
        revs->type = ui::SpriteType::Filled;
        revs->fillMethod = ui::FillMethod::Radial360;
        revs->fillOrigin = ui::FillOrigin::Bottom;
        speed = add<ui::Label>("Speed", &gauge->entity(), ui::Anchor::Center, {0, 10}, {160, 60});
        speed->fontSize = 48;
        auto* unit = add<ui::Label>("Unit", &gauge->entity(), ui::Anchor::Center, {0, -30}, {100, 24});
        unit->setText("KMH");
        auto* gear = add<ui::Label>("Gear", &gauge->entity(), ui::Anchor::Center, {0, -60}, {60, 30});
        gear->setText("3");
        auto* bar = add<ui::Sprite>("FuelBack", hud, ui::Anchor::Top, {0, -30}, {300, 16});
        bar->setAtlas("Hud");
        bar->setSpriteName("white");
        bar->color = {0, 0, 0, 0.5f};
        fuel = add<ui::Sprite>("Fuel", &bar->entity(), ui::Anchor::Stretch, {0, 0}, {-4, -4});
        fuel->setAtlas("Hud");
        fuel->setSpriteName("white");
        fuel->type = ui::SpriteType::Filled;
        auto* odometer = add<ui::Label>("Odometer", hud, ui::Anchor::TopLeft, {140, -40}, {200, 30});
        odometer->setText("12345.6 KM");
        // The checkpoint run's info box: a sliced panel, four texts and three icons.
        auto* info = add<ui::Sprite>("Info", hud, ui::Anchor::Top, {0, -60}, {420, 90});
        info->setAtlas("Hud");
        info->setSpriteName("button");
        info->type = ui::SpriteType::Sliced;
        const char* texts[] = {"Checkpoint 3/12", "01:23.4", "Best 01:20.9", "350 m"};
        for (int i = 0; i < 4; ++i) {
            // Texts fill two columns row by row: i = 0 to 3 gives (70, -15), (240, -15), (70, -50)
            // and (240, -50). The 170 column step exceeds the 160 width, so neighbours do not
            // overlap.
            auto* l = add<ui::Label>("Text" + std::to_string(i), &info->entity(), ui::Anchor::TopLeft,
                                     {70.0f + 170.0f * static_cast<float>(i % 2), -15.0f - 35.0f * static_cast<float>(i / 2)}, {160, 30});
            l->alignment = ui::HAlign::Left;
            l->fontSize = 20;
            l->setText(texts[i]);
        }
        for (int i = 0; i < 3; ++i) {
            auto* icon = add<ui::Sprite>("Icon" + std::to_string(i), &info->entity(), ui::Anchor::Left, {10, 25.0f - 25.0f * static_cast<float>(i)}, {20, 20});
            icon->setAtlas("Hud");
            icon->setSpriteName("white");
            // Takes the icon out of hit testing, as it is decoration only.
            icon->raycastTarget = false;
        }
        auto* steer = add<ui::Sprite>("Wheel", hud, ui::Anchor::BottomLeft, {60, 200}, {200, 200});
        steer->setAtlas("Hud");
        steer->setSpriteName("steering_wheel");
        steer->entity().setActive(false);  // the arrows are shown instead
        // This frame has to come before the press: the pedal's screen centre is read next and
        // depends on the layout having run.
        engine->frame(1.0 / 60.0);
        // A finger on the gas pedal for the whole run.
        const ui::Widget* gas = engine->find("Canvas/HUD/Gas")->getComponent<ui::Widget>();
        engine->input().queuePointerDown(1, gas->screenCenter());
        // Delivers the queued press, so the timed loops start with the pedal already held. Nothing
        // here queues a release, so it stays held.
        engine->frame(1.0 / 60.0);
        // Counted after both frames and once the steering wheel is hidden, so the figure describes
        // the HUD as it is measured.
        widgets = static_cast<int>(root->shownWidgetCount());
    }

    // W must be a component that has place(). A null parent makes a root entity; otherwise the new
    // entity hangs under the parent's transform, and the anchor and offset are relative to it.
    template <class W>
    W* add(const std::string& name, engine::Entity* parent, ui::Anchor anchor, glm::vec2 at, glm::vec2 size) {
        engine::Entity* e = engine->createEntity(name, parent ? &parent->transform() : nullptr);
        W* w = e->addComponent<W>();
        w->place(anchor, at, size);
        return w;
    }

    /// What the HUD changes every frame.
    void update(int frame) {
        static const char* speeds[] = {"118", "119", "120", "121"};
        // Masking with 3 cycles through the four texts, so each call sets a different text from
        // the one before and the label never gets to repeat itself.
        speed->setText(speeds[frame & 3]);
        // The fill climbs from 0.3 at frame 0 to 0.4 at frame 7 in steps of about 0.014, then
        // drops back; frame 8 gives 0.3 again.
        revs->setFillAmount(0.3f + 0.1f * static_cast<float>(frame & 7) / 7.0f);
        // The same value each time, so the gauge and the speed are the widgets that really change.
        fuel->setFillAmount(0.8f);
    }
};

// Calls the event pass and the rebuild by hand instead of running an engine frame, which keeps the
// rest of the engine out of the figure. The Hud is built before the loop, so its set-up is not
// timed.
void BM_HudPass(benchmark::State& state) {
    engine::Log::get().setMinimumLevel(engine::LogLevel::Error);
    Hud hud;
    ui::EventSystem* events = ui::EventSystem::current(*hud.engine);
    int frame = 0;
    for (auto _ : state) {
        hud.update(frame++);
        // Same order for each iteration: change the widgets, process events, then rebuild, so the
        // draw list read below reflects this iteration's changes.
        events->process();
        hud.root->rebuild();
        benchmark::DoNotOptimize(hud.root->drawList().items().data());
    }
    state.counters["widgets"] = hud.widgets;
    state.counters["items"] = static_cast<double>(hud.root->drawList().items().size());
}
BENCHMARK(BM_HudPass)->Unit(benchmark::kMicrosecond);

void BM_HudFrame(benchmark::State& state) {
    engine::Log::get().setMinimumLevel(engine::LogLevel::Error);
    Hud hud;
    int frame = 0;
    for (auto _ : state) {
        hud.update(frame++);
        // The engine runs the UI itself here, so there are no direct calls to process() or
        // rebuild().
        hud.engine->frame(1.0 / 60.0);
        benchmark::DoNotOptimize(hud.root->drawList().items().data());
    }
    state.counters["widgets"] = hud.widgets;
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
