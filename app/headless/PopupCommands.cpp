/*
 * Lets a script press the back key and ask for in-game pop-ups, and reports which pop-up is up,
 * how many are pending and how many back actions are stacked. A popup step only hands its request
 * to the notifications manager and ends; the player's answer arrives later through a callback that
 * writes to the log. The report finds the pop-up through the queue's current request, so it
 * describes the live instance and not what the script asked for.
 */
#include "headless/PopupCommands.h"

#include <optional>
#include <string>

#include "notify/AndroidBackButton.h"
#include "notify/IngameNotificationObject.h"
#include "notify/IngameNotifications.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// The back key: down before one frame, up before the next, so the release is a frame of its own.
class Back final : public ScriptStep {
public:
    Outcome run(ScriptContext& ctx) override {
        // Queues the opposite of `down_`: the first run sends the key down and waits, the second
        // sends it up and finishes. Both in one run would leave no frame between them.
        ctx.engine.input().queueKey(engine::kBackKey, !down_);
        if (down_) return {};
        down_ = true;
        return {Status::Wait, {}};
    }

private:
    bool down_ = false;
};

enum class PopupKind { Ok, YesNo, FullScreen };

// Holds the parsed texts until the step runs. An absent button text stays an empty optional, which
// the two-button requests receive as it is.
class RequestPopup final : public ScriptStep {
public:
    RequestPopup(PopupKind kind, std::string title, std::string message, std::optional<std::string> no,
                 std::optional<std::string> yes)
        : kind_(kind), title_(std::move(title)), message_(std::move(message)), no_(std::move(no)), yes_(std::move(yes)) {}
    Outcome run(ScriptContext&) override {
        Manager_Notifications* manager = Manager_Notifications::instance();
        if (!manager) return {Status::Failed, "there is no notifications manager"};
        // Builds a callback that outlives this step: it captures only a pointer to a string
        // literal, which lasts for the whole program, and nothing of `this`.
        auto answered = [](const char* which) {
            return [which] { engine::logInfo(std::string("Script pop-up answered: ") + which); };
        };
        switch (kind_) {
            // Here the button text falls back to "OK". The title is not used, and no callback is
            // given, so closing this pop-up logs no answer from here.
            case PopupKind::Ok: manager->RequestOkIngameNotification(message_, yes_.value_or("OK")); break;
            case PopupKind::YesNo:
                manager->RequestYesNoIngameNotification(title_, message_, no_, yes_, answered("no"), answered("yes"));
                break;
            case PopupKind::FullScreen:
                manager->RequestFullScreenYesNoIngameNotification(title_, message_, no_, yes_, answered("no"), answered("yes"));
                break;
        }
        return {};
    }

private:
    PopupKind kind_;
    std::string title_, message_;
    std::optional<std::string> no_, yes_;
};

// Checks the number of words by kind, counting `popup` and the kind themselves: 3 or 4 for ok, 4
// or 6 for the others.
Result<std::unique_ptr<ScriptStep>> parsePopup(const ScriptLine& line) {
    const auto& w = line.words;
    const char* usage = "expected popup ok MESSAGE [OK], popup yesno TITLE MESSAGE [NO YES] or popup fullscreen TITLE MESSAGE [NO YES]";
    if (w.size() < 2) return makeError(usage);
    if (w[1] == "ok") {
        if (w.size() != 3 && w.size() != 4) return makeError(usage);
        std::optional<std::string> ok;
        if (w.size() == 4) ok = unquoteScriptWord(w[3]);
        // The single button's text travels in the `yes` slot, which is where the Ok case reads it.
        return std::unique_ptr<ScriptStep>(new RequestPopup(PopupKind::Ok, {}, unquoteScriptWord(w[2]), std::nullopt, ok));
    }
    if (w[1] != "yesno" && w[1] != "fullscreen") return makeError(usage);
    // Five words are refused because NO and YES come as a pair; one alone would leave it unclear
    // which button it names.
    if (w.size() != 4 && w.size() != 6) return makeError(usage);
    std::optional<std::string> no, yes;
    if (w.size() == 6) {
        no = unquoteScriptWord(w[4]);
        yes = unquoteScriptWord(w[5]);
    }
    return std::unique_ptr<ScriptStep>(new RequestPopup(w[1] == "yesno" ? PopupKind::YesNo : PopupKind::FullScreen,
                                                        unquoteScriptWord(w[2]), unquoteScriptWord(w[3]), no, yes));
}

// Null tells a missing label from one with an empty text.
nlohmann::json labelText(const engine::Ref<ui::Label>& label) {
    const ui::Label* l = label.get();
    return l ? nlohmann::json(l->text()) : nlohmann::json(nullptr);
}

// Follows queue, current request and instance, and gives null if any is absent, so a request whose
// pop-up object does not exist is not reported as on screen.
nlohmann::json popupOnScreen(engine::Engine& engine) {
    IngameNotifications* queue = engine.findComponent<IngameNotifications>();
    const IngameNotificationRequest* request = queue ? queue->currentRequest() : nullptr;
    engine::Entity* instance = request ? request->notificationInstance.get() : nullptr;
    if (!instance) return nullptr;
    if (auto* ok = instance->getComponent<OKIngameNotificationObject>()) {
        return {{"kind", "ok"}, {"title", nullptr}, {"message", labelText(ok->lbMessage)}, {"buttons", {labelText(ok->lbOK)}}};
    }
    if (auto* yesNo = instance->getComponent<YesNoIngameNotficationObject>()) {
        // Both two-button kinds carry the same component, so only the prefab tells them apart.
        // `queue` cannot be null here, as `request` came from it.
        const bool fullScreen = request->notificationPrefab == queue->notificationFullScreenYesNoPrefab;
        return {{"kind", fullScreen ? "fullscreen" : "yesno"},
                {"title", labelText(yesNo->lbTitle)},
                {"message", labelText(yesNo->lbMessage)},
                {"buttons", {labelText(yesNo->lbNo), labelText(yesNo->lbYes)}}};
    }
    return nullptr;
}

}  // namespace

void registerPopupCommands(ScriptCommands& commands) {
    commands.add("back", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 1) return makeError("expected back (no arguments)");
        return std::unique_ptr<ScriptStep>(new Back());
    });
    commands.add("popup", parsePopup);
}

// `popup` is null when nothing is up, but `popupQueue` is 0 without a queue, so it stays a number
// in both cases.
void addPopupReport(Report& report, engine::Engine& engine) {
    report.addSection("popup", [&engine] { return popupOnScreen(engine); });
    report.addSection("popupQueue", [&engine]() -> nlohmann::json {
        IngameNotifications* queue = engine.findComponent<IngameNotifications>();
        return queue ? nlohmann::json(queue->pendingCount()) : nlohmann::json(0);
    });
    // Needs no engine, as the count is a static of AndroidBackButton.
    report.addSection("backStack", [] { return nlohmann::json(AndroidBackButton::pendingActions()); });
}
