/*
 * Turns script lines into steps that act on the game through its input, as a player's fingers
 * would, and reports what the driving screen shows. Parsing and running are separate: a registered
 * lambda checks the word count and numbers when a line is parsed, while a target is looked up when
 * its step runs, so it is found where the UI has it at that moment. Steps that queue pointers
 * share one Fingers object, and a release depends on an earlier press with the same target text. A
 * drag spans several frames by returning Wait and keeping its progress in its own fields.
 */
#include "headless/HudCommands.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/GUI_Drive.h"
#include "drive/GUI_DriveButtons.h"
#include "drive/TripOdometer.h"
#include "menus/GUI_MainMenuButtons.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WidgetLookup.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarStatus.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// Pointer ids of the script's fingers; the mouse (0) is left to the front end.
constexpr int kFirstPointerId = 100;
// Counts the moves alone: with one run for the finger going down and one for it going up, a drag
// takes 12 runs.
constexpr int kDragFrames = 10;

/// The fingers `press` put down, by target, shared by the steps of the scripts parsed with one
/// set of commands.
struct Fingers {
    // Keyed by the unquoted target text, with the pointer's id and the point where it went down.
    // The text itself is the key, so a button pressed by its path cannot be released by its label.
    std::map<std::string, std::pair<int, glm::vec2>> down;
    // Only ever counts up, so a tap or drag made while another finger is held gets an id of its
    // own.
    int nextId = kFirstPointerId;
};
using FingersPtr = std::shared_ptr<Fingers>;

/// Nothing lays out an undrawn UI (headless) but for pointers: a value that depends on what
/// is shown lays it out first.
void layoutIfUndrawn(engine::Engine& engine) {
    // Without a registry nothing is laid out, and a drawn UI is left alone. Callers read screen
    // positions right after this, so it has to come before the lookup.
    const ui::UiRegistry* registry = ui::UiRegistry::find(engine);
    if (registry && !registry->drawn) ui::UiRoot::layoutActive(engine);
}

/// The shown main-menu button whose MainMenuButton value is named `target`, or null.
ui::Widget* findMenuButton(engine::Engine& engine, const std::string& target) {
    // Text that is no MainMenuButton name ends the search here, before any component is visited.
    auto value = engine::enumFromName<MainMenuButton>(target);
    if (!value) return nullptr;
    for (GUI_MainMenuButtons* button : engine.findComponents<GUI_MainMenuButtons>()) {
        // A hidden button with the right value does not end the search: the loop goes on to a
        // later one that is shown.
        if (button->mainMenuButton != *value) continue;
        ui::Widget* widget = button->getComponent<ui::Widget>();
        if (widget && widget->isShown()) return widget;
    }
    return nullptr;
}

/// The widget a target names: a shown widget by path or text, else a HUD button by feature, else
/// a main-menu button by its value's name.
ui::Widget* findTarget(engine::Engine& engine, const std::string& target) {
    layoutIfUndrawn(engine);  // where the target is shown now
    if (ui::Widget* widget = ui::findWidget(engine, target)) return widget;
    // The menu is tried before the car features, so a name found in both enums goes to the menu
    // button while one is shown. If none is, the search falls through to the features.
    if (ui::Widget* widget = findMenuButton(engine, target)) return widget;
    auto feature = engine::enumFromName<GUI_DriveButtons::CarFeature>(target);
    if (!feature) return nullptr;
    for (GUI_DriveButtons* button : engine.findComponents<GUI_DriveButtons>()) {
        if (button->carFeature != *feature) continue;
        ui::Widget* widget = button->getComponent<ui::Widget>();
        if (widget && widget->isShown()) return widget;
    }
    return nullptr;
}

// Shared by the steps that look up a target, so that a failed lookup reads the same in each of
// them.
Outcome noTarget(const std::string& target) {
    return {Status::Failed, "no shown UI element or HUD button is named \"" + target + "\""};
}

// Queues both events in one run under a fresh id. Nothing is recorded in `down`, so a later
// release of the same target does not find this finger.
class Tap final : public ScriptStep {
public:
    Tap(std::string target, FingersPtr fingers) : target_(std::move(target)), fingers_(std::move(fingers)) {}
    Outcome run(ScriptContext& ctx) override {
        ui::Widget* widget = findTarget(ctx.engine, target_);
        if (!widget) return noTarget(target_);
        const int id = fingers_->nextId++;
        const glm::vec2 at = widget->screenCenter();
        ctx.engine.input().queuePointerDown(id, at);
        ctx.engine.input().queuePointerUp(id, at);
        return {};
    }

private:
    std::string target_;
    FingersPtr fingers_;
};

// Serves both press and release, told apart by `down_`. The two are separate step objects, so the
// held finger is passed between them through the shared map and not through a field.
class Press final : public ScriptStep {
public:
    Press(std::string target, bool down, FingersPtr fingers)
        : target_(std::move(target)), down_(down), fingers_(std::move(fingers)) {}
    Outcome run(ScriptContext& ctx) override {
        auto& held = fingers_->down;
        if (!down_) {
            auto it = held.find(target_);
            if (it == held.end()) return {Status::Failed, "nothing pressed \"" + target_ + "\""};
            // Uses the stored id and point and does not look the widget up, so a finger can be
            // lifted even after its target has moved or been hidden. The entry is read here and
            // must be erased only afterwards.
            ctx.engine.input().queuePointerUp(it->second.first, it->second.second);
            held.erase(it);
            return {};
        }
        // A second press would overwrite the map entry, and the first finger's id would be lost
        // with no way to lift it.
        if (held.contains(target_)) return {Status::Failed, "\"" + target_ + "\" is already pressed"};
        ui::Widget* widget = findTarget(ctx.engine, target_);
        if (!widget) return noTarget(target_);
        const int id = fingers_->nextId++;
        const glm::vec2 at = widget->screenCenter();
        ctx.engine.input().queuePointerDown(id, at);
        // Recorded only once the target was found and the pointer queued, so a failed press leaves
        // nothing to release.
        held[target_] = {id, at};
        return {};
    }

private:
    std::string target_;
    bool down_;
    FingersPtr fingers_;
};

// A small state machine over `frame_`: 0 puts the finger down, 1 to 10 move it, 11 lifts it. Every
// run but the last returns Wait to be run again.
class Drag final : public ScriptStep {
public:
    Drag(std::string target, glm::vec2 by, FingersPtr fingers)
        : target_(std::move(target)), by_(by), fingers_(std::move(fingers)) {}
    Outcome run(ScriptContext& ctx) override {
        engine::Input& input = ctx.engine.input();
        // The target is looked up on this first run only. Later runs work from `start_`, so the
        // path stays straight even if the dragged widget follows the finger.
        if (frame_ == 0) {
            ui::Widget* widget = findTarget(ctx.engine, target_);
            if (!widget) return noTarget(target_);
            id_ = fingers_->nextId++;
            start_ = widget->screenCenter();
            input.queuePointerDown(id_, start_);
        } else if (frame_ <= kDragFrames) {
            // The offset is taken from the start and not added up, so no rounding error builds up.
            // With DX = 200, frame 3 is at start + 60 and frame 10 at start + 200. The cast keeps
            // the division in floats; in integers it would give 0 until frame 10.
            input.queuePointerMove(id_, start_ + by_ * (static_cast<float>(frame_) / kDragFrames));
        } else {
            // Lifts at the point the tenth move reached, so the release adds no movement of its
            // own.
            input.queuePointerUp(id_, start_ + by_);
            return {};
        }
        ++frame_;
        return {Status::Wait, {}};
    }

private:
    std::string target_;
    glm::vec2 by_;
    FingersPtr fingers_;
    glm::vec2 start_{0.0f};
    int id_ = 0;
    int frame_ = 0;
};

// Takes no finger and sets the acceleration directly, where the pointer steps queue events.
class Tilt final : public ScriptStep {
public:
    explicit Tilt(glm::vec3 acceleration) : acceleration_(acceleration) {}
    Outcome run(ScriptContext& ctx) override {
        ctx.engine.input().setAcceleration(acceleration_);
        return {};
    }

private:
    glm::vec3 acceleration_;
};

/// Says where a target is: for a player outside the game (a browser's synthetic touches) to put
/// a finger on it. Screen pixels from the bottom left, as the engine's pointers have them.
class Locate final : public ScriptStep {
public:
    explicit Locate(std::string target) : target_(std::move(target)) {}
    Outcome run(ScriptContext& ctx) override {
        ui::Widget* widget = findTarget(ctx.engine, target_);
        if (!widget) return noTarget(target_);
        const glm::vec2 at = widget->screenCenter();
        const engine::Application& app = ctx.engine.application();
        // Coordinates are rounded to whole pixels, so 412.6 is logged as 413. The screen size goes
        // with them so that a reader whose view is scaled differently can convert the point.
        engine::logInfo("Script: " + target_ + " is at " + std::to_string(std::lround(at.x)) + " " +
                        std::to_string(std::lround(at.y)) + " of " + std::to_string(app.screenWidth()) + "x" +
                        std::to_string(app.screenHeight()));
        return {};
    }

private:
    std::string target_;
};

/// A line in the log for a player outside the game to act on (the browser check's cue).
class Say final : public ScriptStep {
public:
    explicit Say(std::string text) : text_(std::move(text)) {}
    Outcome run(ScriptContext&) override {
        engine::logInfo("Script: " + text_);
        return {};
    }

private:
    std::string text_;
};

/// A finite number that a float holds.
std::optional<float> number(const std::string& word) {
    // The check comes before the cast because converting a double beyond the float range is
    // undefined: 1e39 is refused, being above the float limit of about 3.4e38.
    auto value = parseScriptNumber(word);
    if (!value || std::abs(*value) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

// Shared by the commands that take a single target. `words[0]` is the command itself, so the line
// must not be empty, and a bare `tap` gives "expected tap TARGET".
Result<std::string> oneTarget(const ScriptLine& line) {
    if (line.words.size() != 2) return makeError("expected " + line.words[0] + " TARGET");
    return unquoteScriptWord(line.words[1]);
}

// Null means there is no label, which keeps it distinct from a label that shows an empty text.
nlohmann::json labelText(const engine::Ref<ui::Label>& label) {
    const ui::Label* l = label.get();
    return l ? nlohmann::json(l->text()) : nlohmann::json(nullptr);
}

// Null for a missing toggle, so that it is not mistaken for one that is off.
nlohmann::json toggleValue(const engine::Ref<ui::Toggle>& toggle) {
    const ui::Toggle* t = toggle.get();
    return t ? nlohmann::json(t->value()) : nlohmann::json(nullptr);
}

// Needs the whole chain of parents to be active, not just the widget's own entity. An empty
// reference counts as not shown.
bool shown(const engine::Ref<ui::Widget>& widget) {
    const ui::Widget* w = widget.get();
    return w && w->entity().activeInHierarchy();
}

}  // namespace

// The lambdas and the steps they make each hold a copy of the shared pointer, so the finger record
// outlives this function and lasts as long as any of them.
void registerHudCommands(ScriptCommands& commands) {
    auto fingers = std::make_shared<Fingers>();
    commands.add("tap", [fingers](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        auto target = oneTarget(line);
        if (!target) return makeError(target.error());
        return std::unique_ptr<ScriptStep>(new Tap(*target, fingers));
    });
    // One lambda body serves both names and reads `words[0]` to learn which was written, so a
    // further name added to this list would act as a release.
    for (const char* name : {"press", "release"}) {
        commands.add(name, [fingers](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
            auto target = oneTarget(line);
            if (!target) return makeError(target.error());
            return std::unique_ptr<ScriptStep>(new Press(*target, line.words[0] == "press", fingers));
        });
    }
    commands.add("drag", [fingers](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 4) return makeError("expected drag TARGET DX DY (screen pixels)");
        auto dx = number(line.words[2]);
        auto dy = number(line.words[3]);
        // A missing or out-of-range number is caught at parse time, before any finger goes down.
        if (!dx || !dy) return makeError("expected drag TARGET DX DY with numbers for DX and DY");
        return std::unique_ptr<ScriptStep>(new Drag(unquoteScriptWord(line.words[1]), {*dx, *dy}, fingers));
    });
    commands.add("locate", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        auto target = oneTarget(line);
        if (!target) return makeError(target.error());
        return std::unique_ptr<ScriptStep>(new Locate(*target));
    });
    commands.add("say", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() < 2) return makeError("expected say TEXT");
        std::string text;
        // Each word is unquoted on its own and joined to the last by one space, with none in front
        // of the first: `say car ready` logs "car ready".
        for (std::size_t i = 1; i < line.words.size(); ++i) text += (i > 1 ? " " : "") + unquoteScriptWord(line.words[i]);
        return std::unique_ptr<ScriptStep>(new Say(text));
    });
    commands.add("tilt", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 4) return makeError("expected tilt X Y Z (device acceleration, g)");
        auto x = number(line.words[1]);
        auto y = number(line.words[2]);
        auto z = number(line.words[3]);
        if (!x || !y || !z) return makeError("expected tilt X Y Z with three numbers");
        return std::unique_ptr<ScriptStep>(new Tilt({*x, *y, *z}));
    });
}

// The section holds the engine by reference, so the engine must outlive every call of it. The HUD
// is searched for on each call, which lets the answer follow scene changes.
void addHudReport(Report& report, engine::Engine& engine) {
    report.addSection("hud", [&engine]() -> nlohmann::json {
        GUI_Drive* gui = engine.findComponent<GUI_Drive>();
        if (!gui) return nullptr;
        nlohmann::json hud;
        hud["speed"] = labelText(gui->lbSpeed);
        hud["speedUnit"] = labelText(gui->lbSpeedUnit);
        hud["odometerUnit"] = labelText(gui->lbOdometerUnit);
        // The odometer's number is held by a component beside GUI_Drive on the same entity, while
        // its unit label belongs to GUI_Drive itself.
        const auto* trip = gui->getComponent<TripOdometer>();
        hud["odometer"] = trip ? labelText(trip->lbOdometer) : nlohmann::json(nullptr);
        hud["gear"] = labelText(gui->lbGear);
        const ui::Sprite* revs = gui->spRevs.get();
        hud["revs"] = revs ? nlohmann::json(revs->fillAmount()) : nlohmann::json(nullptr);
        // The wheel is tested first, so "steer" is given if both sets were shown at once.
        hud["controls"] = shown(gui->steer) ? "steer" : shown(gui->arrows) ? "arrows" : "none";
        hud["abs"] = toggleValue(gui->tgABS);
        hud["tc"] = toggleValue(gui->tgTC);
        hud["esp"] = toggleValue(gui->tgESP);
        const CarStatus* status = gui->carStatus.get();
        // Each link may be empty: without a car status, or with no camera position applied yet,
        // the entry is null.
        const CarCameraPosition* camera = status ? status->currentCameraPosition.get() : nullptr;
        hud["camera"] = camera ? nlohmann::json(camera->entity().name()) : nlohmann::json(nullptr);
        hud["visible"] = shown(gui->pnHUD);
        return hud;
    });
    // Reads the settings manager and not the widgets, so these values can be compared with the
    // toggles in `hud`.
    report.addSection("settings", []() -> nlohmann::json {
        Manager_PlayerSettings* s = Manager_PlayerSettings::instance();
        if (!s) return nullptr;
        return {{Data_PlayerSettings::kTypeControl, engine::enumName(s->GetTypeControl())},
                {Data_PlayerSettings::kUnits, engine::enumName(s->GetUnits())},
                {Data_PlayerSettings::kAbs, s->GetAbs()},
                {Data_PlayerSettings::kTc, s->GetTc()},
                {Data_PlayerSettings::kEsp, s->GetEsp()},
                {Data_PlayerSettings::kLanguage, engine::enumName(s->GetLanguage())},
                {Data_PlayerSettings::kVolume, s->GetSoundVolume()},
                {Data_PlayerSettings::kRateUsCounter, s->GetRateUsCounter()},
                {Data_PlayerSettings::kRateUs, s->GetRateUs()}};
    });
}
