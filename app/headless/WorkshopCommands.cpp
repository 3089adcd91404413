/*
 * Lets a script choose a paint colour in the workshop and reports the state of the workshop as
 * JSON. The command line is parsed into a step that holds only the colour; the step looks up the
 * workshop's screen when it runs and sets its picker. The report is a callback that reads the
 * engine, the stores and the loaded components afresh each time it is called, so it shows the
 * state at that moment.
 */
#include "headless/WorkshopCommands.h"

#include <array>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Stores.h"
#include "platform/ui/ColorPicker.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Manager_CarLoader.h"
#include "workshop/GUI_Workshop.h"
#include "workshop/Manager_Workshop.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

// The workshop is looked up in run, not while parsing, so the same script can open it first. No
// pointer to the screen is kept.
class PickColor final : public ScriptStep {
public:
    explicit PickColor(engine::Color color) : color_(color) {}
    Outcome run(ScriptContext& ctx) override {
        GUI_Workshop* gui = ctx.engine.findComponent<GUI_Workshop>();
        if (!gui) return {Status::Failed, "pick-color: the workshop is not loaded"};
        ui::ColorPicker* picker = gui->colorPicker.get();
        if (!picker) return {Status::Failed, "pick-color: the workshop has no colour picker"};
        picker->setValue(color_);
        return {};
    }

private:
    engine::Color color_;
};

Result<std::unique_ptr<ScriptStep>> parsePickColor(const ScriptLine& line) {
    if (line.words.size() != 4) return makeError("expected pick-color R G B (each 0 to 1)");
    std::array<float, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Word 0 is the command's own name, so channel i is word i + 1. The first bad channel ends
        // the parse, and its error quotes the word as typed.
        auto value = parseScriptNumber(line.words[i + 1]);
        if (!value) return makeError("pick-color: " + value.error().message);
        if (*value < 0.0 || *value > 1.0) return makeError("pick-color: " + line.words[i + 1] + " is not within 0 to 1");
        rgb[i] = static_cast<float>(*value);
    }
    // The command takes no alpha; the colour is always opaque.
    return std::unique_ptr<ScriptStep>(new PickColor({rgb[0], rgb[1], rgb[2], 1.0f}));
}

nlohmann::json rgba(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

nlohmann::json storedColor(engine::Engine& engine) {
    auto* stores = engine.service<services::Stores>();
    if (!stores) return nullptr;
    const services::KeyValueStore& prefs = stores->protectedPrefs();
    // The red key alone decides whether a colour counts as stored: without it the answer is null,
    // not black. Green and blue read as 0 if their keys are absent.
    if (!prefs.hasKey(CarStatus::KEY_CAR_CURRENT_COLOR_R)) return nullptr;
    return {prefs.getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_R, 0.0f), prefs.getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_G, 0.0f),
            prefs.getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_B, 0.0f)};
}

}  // namespace

void registerWorkshopCommands(ScriptCommands& commands) { commands.add("pick-color", parsePickColor); }

void addWorkshopReport(Report& report, engine::Engine& engine) {
    // The callback holds the engine by reference, so the engine must outlive every use of the
    // report's section.
    report.addSection("workshop", [&engine]() -> nlohmann::json {
        // Every key is present from the start, as null or false, so a reader of the report finds
        // the same keys whether or not the workshop is loaded.
        nlohmann::json out = {{"loaded", false}, {"chosen", nullptr}, {"previous", nullptr}, {"picker", nullptr},
                              {"question", nullptr}, {"stored", storedColor(engine)}, {"returnPlace", nullptr},
                              {"playerCarPaint", nullptr}};
        // The car's paint and the return place do not depend on the workshop's screen, so they are
        // filled in before the early return below.
        if (const auto loaders = engine.findComponents<Manager_CarLoader>(); !loaders.empty()) {
            engine::Entity* car = loaders.front()->playerCar();
            if (const CarStatus* status = car ? car->getComponent<CarStatus>() : nullptr) {
                const engine::Color paint = status->GetCarMaterialColor();
                out["playerCarPaint"] = {paint.r, paint.g, paint.b};
            }
        }
        if (const auto managers = engine.findComponents<Manager_Workshop>(); !managers.empty()) {
            const glm::vec3& p = managers.front()->carSpawnPoint2GamePosition;
            const glm::vec3& e = managers.front()->carSpawnPoint2GameRotation;
            out["returnPlace"] = {{"position", {p.x, p.y, p.z}}, {"euler", {e.x, e.y, e.z}}};
        }
        GUI_Workshop* gui = engine.findComponent<GUI_Workshop>();
        if (!gui) return out;
        out["loaded"] = true;
        out["chosen"] = rgba(gui->colorselected);
        out["previous"] = rgba(gui->PreviousColor());
        if (const ui::ColorPicker* picker = gui->colorPicker.get()) {
            const engine::Color v = picker->value();
            out["picker"] = {v.r, v.g, v.b};
        }
        // A null pointer means no question is open, and the key keeps its null.
        if (const char* question = gui->QuestionAsked()) out["question"] = question;
        return out;
    });
}
